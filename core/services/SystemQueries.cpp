/*
 * Answers both queries with fixed constants, so no call depends on the machine it runs on.
 */
#include "core/services/SystemQueries.h"

namespace {
constexpr int kNewestVersionClass = 9;
constexpr int kScreenBitsPerPixel = 32;
}  // namespace

int GetWindowsVersionClass() {
    return kNewestVersionClass;
}

int g_windowsVersionClass = GetWindowsVersionClass();

int GetScreenBitDepth() {
    return kScreenBitsPerPixel;
}
