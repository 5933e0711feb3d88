// One run of the update worker's thread: the HEAD request or the downloads, with their retries, and the
// message to the notify window at the end. Shared between the worker object and its thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/base/Types.h"
#include "update/UpdateChecker.h"
#include "update/UpdateEndpoint.h"
#include "update/UpdateMessages.h"

struct CUpdateChecker::Job {
    UpdateEndpoint endpoint;
    int mode = kModeCheck;
    HWND notify = nullptr;
    int attempts = 1;
    std::string packagePath;    // download mode
    std::string signaturePath;  // download mode
    std::atomic<bool> stop{false};

    // Results, written by the thread before its message.
    int status = 0;
    UpdateCheckResult result;
    std::atomic<std::uint64_t> packageSize{0};

    // The thread's work from start to message.
    void Run();
};
