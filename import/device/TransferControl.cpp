#include "import/device/TransferControl.h"

#include <chrono>
#include <thread>

bool TransferControl::MayContinue() const {
    while (state.load() == kTransferPause)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return state.load() == kTransferRun;
}
