#include "import/entry/ImportCommands.h"

#include <atomic>

#include "import/dialogs/ImportFileDialog.h"
#include "import/entry/ImportEntry.h"
#include "import/folders/FolderSelectionStore.h"
#include "import/window/ImportProgressWnd.h"

namespace {
std::atomic<DeviceImportRunner> g_deviceImport{nullptr};
std::atomic<FolderDialogRunner> g_folderDialog{nullptr};

void ImportChosenFiles(CWnd* frame) {
    CImportFileDialog dialog(frame);
    if (dialog.DoModal() != IDOK) return;
    auto files = dialog.TakeFiles();
    auto folders = dialog.TakeFolders();
    if ((!files || files->empty()) && (!folders || folders->Empty())) return;
    StartFileImportWindow(frame, kImportFilesCommand, std::move(files), std::move(folders));
}

void ImportChosenFolders(CWnd* frame) {
    const FolderDialogRunner runDialog = g_folderDialog.load();
    if (!runDialog) return;
    CFolderSelectionStore store;
    if (runDialog(frame, store) != IDOK) return;
    auto folders = BuildFolderSet(store);
    if (!folders || folders->Empty()) return;
    StartFileImportWindow(frame, kImportFoldersCommand, nullptr, std::move(folders));
}

}  // namespace

void SetDeviceImportRunner(DeviceImportRunner runner) {
    g_deviceImport.store(runner);
}

void SetFolderDialogRunner(FolderDialogRunner runner) {
    g_folderDialog.store(runner);
}

void OnImportCommand(int commandId, std::unique_ptr<std::string> deviceData, CWnd* frame) {
    switch (commandId) {
        case kImportFromDeviceCommand:
            if (const DeviceImportRunner runDevice = g_deviceImport.load())
                runDevice(frame, std::move(deviceData));
            break;
        case kImportFilesCommand:
            ImportChosenFiles(frame);
            break;
        case kImportFoldersCommand:
            ImportChosenFolders(frame);
            break;
        default:
            break;
    }
}
