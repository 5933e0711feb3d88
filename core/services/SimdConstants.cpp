/*
 * Builds the constant vectors at compile time; constinit rejects a run-time initialiser, so other
 * static initialisers can read them in any order.
 */
#include "core/services/SimdConstants.h"

namespace {
constexpr SimdLanes16 Splat(uint16_t value) {
    return {{value, value, value, value, value, value, value, value}};
}
}  // namespace

constinit const SimdLanes16 g_simdLanesZero = Splat(0);
constinit const SimdLanes16 g_simdLanes188 = Splat(188);
constinit const SimdLanes16 g_simdLanes69 = Splat(69);
constinit const SimdLanes16 g_simdLanes118 = Splat(118);
constinit const SimdLanes16 g_simdLanes99 = Splat(99);
