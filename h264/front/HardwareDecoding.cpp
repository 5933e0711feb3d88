/*
 * Holds one process-wide maker, null until set; being atomic, it can be swapped and read without
 * locks.
 */
#include "h264/front/HardwareDecoding.h"

#include <atomic>

namespace {

std::atomic<HardwareDecodingMaker> installedMaker{nullptr};

}  // namespace

void SetHardwareDecodingMaker(HardwareDecodingMaker maker) {
    installedMaker.store(maker);
}

HardwareDecodingMaker CurrentHardwareDecodingMaker() {
    return installedMaker.load();
}
