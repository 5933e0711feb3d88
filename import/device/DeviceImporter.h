// The device importer: lists the sources (removable drives, cameras and, when a scanner agent was given to
// it, scanners) and runs the transfer of one source, a drive or a camera on a thread of its own, a scanner
// on the UI thread through its messages. One lives for the whole run (TheDeviceImporter).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "import/device/CameraAgent.h"
#include "import/device/DeviceSource.h"
#include "import/device/DriveAgent.h"
#include "import/device/ScannerAgent.h"
#include "import/device/TransferControl.h"
#include "platform/base/Types.h"

inline constexpr int kModeCameras = 1;
inline constexpr int kModeScanners = 2;
inline constexpr int kModeDrives = 4;

// How long a stop waits for the transfer thread before giving it up.
inline constexpr std::chrono::milliseconds kTransferStopLimit{80000};

class CDeviceImporter {
  public:
    CDeviceImporter() = default;
    ~CDeviceImporter();
    CDeviceImporter(const CDeviceImporter&) = delete;
    CDeviceImporter& operator=(const CDeviceImporter&) = delete;

    // Makes the camera and drive agents (mode bits 1 and 4). Always S_OK.
    HRESULT CreateAgents(HWND window);
    // Drives first, then cameras, each in the order found, then scanners; E_FAIL when the agents do not exist
    // yet or neither drives nor cameras were listed.
    HRESULT EnumSources(HWND window, std::vector<DeviceSource>* list);
    // Creates the folder with its parents when missing, then starts the transfer: a scanner's acquisition, or
    // the thread that copies a drive or a camera. E_FAIL when it cannot start.
    HRESULT StartTransfer(HWND window, const DeviceSource& source, const std::string& folder, int option);
    // Asks the running transfer to stop and waits for its thread at most `limit`: TRUE when the thread
    // ended by itself, FALSE when there was none or it was given up (left to end on its own).
    BOOL WaitForTransfer(std::chrono::milliseconds limit = kTransferStopLimit);
    // The platform's notice that a drive (its mount point) or a camera (its port) went, from any thread: the
    // running transfer from that device ends after the item it is copying and tells the user why.
    void OnDeviceGone(const std::string& name);
    // Called for every message of the frame's loop: S_OK when the scanner agent consumed it, else E_FAIL.
    HRESULT ProcessTwainMessage(const MSG* message);

    // Called on the transfer thread as each file's copy begins (for tests, which pull a device out there).
    void SetItemObserver(std::function<void(const std::string& item)> observer) {
        itemObserver_ = std::move(observer);
    }

    // Enters scanner mode with this agent (mode bit 2). Nothing in the import does this.
    void SetScannerAgent(std::unique_ptr<CScannerAgent> agent);

    int ModeFlags() const { return mode_; }
    long State() const { return control_->state.load(); }
    void SetState(long state) { control_->state.exchange(state); }
    int ItemCount() const { return control_->itemCount.load(); }

  private:
    std::unique_ptr<CCameraAgent> cameras_;
    std::unique_ptr<CScannerAgent> scanner_;
    std::unique_ptr<CDriveAgent> drives_;
    std::shared_ptr<TransferControl> control_ = std::make_shared<TransferControl>();
    // Guards control_ against its replacement while a device notice (another thread) reads it.
    std::mutex controlLock_;
    std::thread thread_;
    std::function<void(const std::string& item)> itemObserver_;
    int mode_ = 0;
};

// The application's importer, made on first use and deleted at exit.
CDeviceImporter& TheDeviceImporter();

// Makes the UI thread's loops hand every message to the application's importer before dispatching it (a
// scanner's acquisition runs on those messages). Once per run; later calls do nothing.
void HandMessagesToDeviceImporter();
