/*
 * Runs at most one transfer thread and shares a TransferControl record with it. The UI side asks
 * for a stop through the record's state and watches threadRunning to learn when the thread is
 * done, and a device notice from another thread reaches the transfer through the same record.
 * Because the record is held by shared pointer, a thread that outlasts the wait keeps its own copy
 * while the importer goes on with a new one.
 */
#include "import/device/DeviceImporter.h"

#include <filesystem>

#include "core/services/PathUtils.h"
#include "import/device/DeviceImportMessages.h"
#include "platform/base/Errors.h"
#include "shell/popups/PreDispatch.h"

namespace {

// The transfer thread: copies a camera or a drive, then marks the transfer stopped.
void DeviceTransferThreadProc(std::shared_ptr<TransferControl> control, DeviceSource source, HWND window,
                              std::string folder, int option) {
    if (source.flags & kSourceCamera) {
        const HRESULT result = CCameraAgent::Transfer(*control, source, window, folder, option != 0);
        // A camera transfer that succeeds but was told to stop posts nothing here; a failed one
        // reports its item count even then. The drive branch has no such step because
        // CopyFromDrive posts its own end message.
        if (FAILED(result) || control->state.load() != kTransferStop) {
            if (control->CutShortByRemoval()) PostSourceGone(window, source);
            PostMessage(window, WM_IMPORT_DEVICE_DONE, static_cast<WPARAM>(control->itemCount.load()),
                        kSourceCamera);
        }
    } else if (source.flags & kSourceDrive) {
        DriveCopy::CopyFromDrive(source, *control, window, folder, option);
    }
    // Stopped before the flag clears, so a transfer started the moment after keeps its "run".
    control->state.exchange(kTransferStop);
    // Cleared last: once it is false, StartTransfer may reuse the record and WaitForTransfer joins
    // the thread.
    control->threadRunning.store(false);
}

}  // namespace

CDeviceImporter::~CDeviceImporter() {
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined or
    // detached first.
    WaitForTransfer();
}

HRESULT CDeviceImporter::CreateAgents(HWND /*window*/) {
    cameras_ = std::make_unique<CCameraAgent>();
    drives_ = std::make_unique<CDriveAgent>();
    mode_ |= kModeCameras | kModeDrives;
    return S_OK;
}

HRESULT CDeviceImporter::EnumSources(HWND /*window*/, std::vector<DeviceSource>* list) {
    if (mode_ == 0 || !list) return E_FAIL;
    list->clear();
    // Records that an agent could be listed, not that it found something: S_OK with an empty list
    // is possible, so callers check the list as well.
    bool listed = false;
    if ((mode_ & kModeDrives) && drives_ && SUCCEEDED(drives_->EnumDrives())) {
        list->insert(list->end(), drives_->Drives().begin(), drives_->Drives().end());
        listed = true;
    }
    if ((mode_ & kModeCameras) && cameras_ && SUCCEEDED(cameras_->EnumDevices())) {
        list->insert(list->end(), cameras_->Devices().begin(), cameras_->Devices().end());
        listed = true;
    }
    if ((mode_ & kModeScanners) && scanner_ && SUCCEEDED(scanner_->EnumSources()))
        list->insert(list->end(), scanner_->Sources().begin(), scanner_->Sources().end());
    return listed ? S_OK : E_FAIL;
}

HRESULT CDeviceImporter::StartTransfer(HWND window, const DeviceSource& source, const std::string& folder,
                                       int option) {
    // The flag is tested rather than the thread object, which stays joinable after its work has
    // ended.
    if (control_->threadRunning.load()) return E_FAIL;  // one transfer at a time
    control_->state.exchange(kTransferRun);
    // These are the names a device notice carries: the mount point for a drive, the port for a
    // camera.
    control_->BeginTransferFrom((source.flags & kSourceDrive) ? source.root : source.deviceId);
    std::error_code ignored;
    if (folder.empty()) return E_FAIL;
    if (!std::filesystem::is_directory(folder, ignored)) CreateDirectoryChain(folder.c_str());
    if (source.flags & kSourceScanner) {
        if (!scanner_) return E_FAIL;
        return scanner_->StartAcquire(window, folder, source);
    }
    // Needed before the assignment below, because assigning to a joinable std::thread ends the
    // program.
    if (thread_.joinable()) thread_.join();  // the previous transfer has ended: its flag is clear
    control_->itemStarting = itemObserver_;
    // Set before the thread exists. Set afterwards, it could overwrite the clear made by a very
    // short transfer and block later ones.
    control_->threadRunning.store(true);
    try {
        thread_ = std::thread(DeviceTransferThreadProc, control_, source, window, folder, option);
    } catch (const std::system_error&) {
        // No thread will clear the flag in this case, and leaving it set would refuse every later
        // start.
        control_->threadRunning.store(false);
        return E_FAIL;
    }
    return S_OK;
}

BOOL CDeviceImporter::WaitForTransfer(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) return FALSE;
    // A transfer that has already ended only needs joining, and counts as none running: the answer
    // is FALSE.
    if (!control_->threadRunning.load()) {
        thread_.join();
        return FALSE;
    }
    // Only a request: a drive copy looks at the record between entries, so a large file is
    // finished first. The loop below polls every 10 ms until the limit.
    control_->state.exchange(kTransferStop);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (control_->threadRunning.load()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // A thread cannot be ended from outside: it is let go and finds the transfer stopped. It holds
            // its own share of the control record, and the next transfer gets a new one.
            thread_.detach();
            const std::lock_guard lock(controlLock_);
            control_ = std::make_shared<TransferControl>();
            return FALSE;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    thread_.join();
    return TRUE;
}

void CDeviceImporter::OnDeviceGone(const std::string& name) {
    // The lock is held just long enough to copy the pointer. The copy keeps the record alive if
    // WaitForTransfer replaces it before the notice is delivered.
    std::shared_ptr<TransferControl> control;
    {
        const std::lock_guard lock(controlLock_);
        control = control_;
    }
    control->NoticeDeviceGone(name);
}

HRESULT CDeviceImporter::ProcessTwainMessage(const MSG* message) {
    if (!(mode_ & kModeScanners) || !scanner_ || !message) return E_FAIL;
    return scanner_->ProcessEvent(*message);
}

void CDeviceImporter::SetScannerAgent(std::unique_ptr<CScannerAgent> agent) {
    // A null agent is accepted and leaves scanner mode, so the mode bit and the pointer change
    // together.
    scanner_ = std::move(agent);
    if (scanner_)
        mode_ |= kModeScanners;
    else
        mode_ &= ~kModeScanners;
}

CDeviceImporter& TheDeviceImporter() {
    static CDeviceImporter importer;
    return importer;
}

void HandMessagesToDeviceImporter() {
    // The static's initializer runs once, which keeps repeated calls from adding a second
    // observer. Only S_OK counts as consumed; without a scanner agent the answer is E_FAIL.
    static const int observer = AddPreDispatchObserver(
        [](const MSG& msg) { return TheDeviceImporter().ProcessTwainMessage(&msg) == S_OK; });
    (void)observer;
}
