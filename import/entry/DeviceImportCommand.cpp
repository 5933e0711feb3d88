/*
 * Takes a device import from opening its window to starting the transfer, or ends it when none
 * starts. The import manager's worker links the steps: it supplies the sources the modal dialog
 * lists and then transfers from the chosen one. Once acquired, the manager is released whatever
 * the outcome.
 */
#include "import/entry/DeviceImportCommand.h"

#include "import/ImportMessages.h"
#include "import/device/DeviceImportThread.h"
#include "import/device/ImportFromDeviceDlg.h"
#include "import/entry/ImportEntry.h"
#include "import/manager/ImportManager.h"
#include "import/window/ImportHost.h"
#include "import/window/ImportProgressWnd.h"
#include "shell/app/LibraryMode.h"

void RunDeviceImport(IImportHost& host, std::unique_ptr<std::string> deviceData) {
    CImportProgressWnd* window = OpenImportWindow(host, kImportFromDeviceCommand);
    if (!window) return;
    // The handle can still be tested at the end, whereas the pointer may be stale if the window
    // was destroyed while the dialog ran its message loop.
    const HWND windowHandle = window->m_hWnd;
    CImportManager* manager = CImportManager::Acquire();
    bool started = false;
    if (StartDeviceImport(*manager, windowHandle, host.MediaObjects())) {
        auto* worker = dynamic_cast<CDeviceImportThread*>(manager->Worker());
        DeviceEventData event;
        if (deviceData) event.text = *deviceData;
        CIptFromDeviceDlg dialog(host.FrameWindow(), worker->Sources(), event);
        dialog.cloudMode = IsCloudLibraryShown();
        if (dialog.DoModal() == IDOK && dialog.m_sourceIndex >= 0) {
            const DeviceSource& source = worker->Sources()[static_cast<std::size_t>(dialog.m_sourceIndex)];
            started = worker->StartTransfer(&source, dialog.m_destinationPath, dialog.m_moveOption) != 0;
        }
        // Covers a cancelled dialog, no chosen source and a transfer that didn't start.
        if (!started) manager->StopAndDeleteWorker();
    }
    CImportManager::Release();
    // Nothing to wait for: the window ends the import at once.
    if (!started && ::IsWindow(windowHandle)) ::SendMessageA(windowHandle, WM_IMPORT_FINISHED, 0, 0);
}
