/*
 * Lets a transfer wait out a pause and learn whether it was stopped or lost its device.
 */
#include "import/device/TransferControl.h"

#include <chrono>
#include <thread>

bool TransferControl::MayContinue() {
    while (state.load() == kTransferPause && !sourceGone.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (state.load() == kTransferStop) return false;  // the user's stop, whatever else happened
    if (sourceGone.load()) {
        cutShortByRemoval = true;
        return false;
    }
    return state.load() == kTransferRun;
}

void TransferControl::BeginTransferFrom(std::string name) {
    const std::lock_guard lock(sourceLock);
    source = std::move(name);
    sourceGone = false;
    cutShortByRemoval = false;
}

bool TransferControl::NoticeDeviceGone(const std::string& name) {
    // Comparing the name and setting the flag under one lock keeps a late notice for the previous
    // device from ending a transfer just begun from another.
    const std::lock_guard lock(sourceLock);
    if (name.empty() || name != source) return false;
    sourceGone = true;
    return true;
}
