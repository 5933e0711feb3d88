/*
 * Turns an import command or a command-line path into a running import. Each route gathers files,
 * folders or a device name and passes ownership of them to an import window or to the host's
 * device import. A cancelled or empty choice ends before this code opens an import window. A path
 * that is a removable drive's root goes back through OnImportCommand and so takes the same route
 * as the device command.
 */
#include "import/entry/ImportCommands.h"

#include <filesystem>
#include <system_error>

#include "import/dialogs/ImportFileDialog.h"
#include "import/entry/ImportEntry.h"
#include "import/folders/FolderSelectionStore.h"
#include "import/window/ImportHost.h"
#include "import/window/ImportProgressWnd.h"
#include "platform/base/Drives.h"
#include "platform/base/MessageBox.h"

namespace {
void ImportChosenFiles(IImportHost& host) {
    CImportFileDialog dialog(host.FrameWindow(), host.MediaObjects());
    if (dialog.DoModal() != IDOK) return;
    auto files = dialog.TakeFiles();
    auto folders = dialog.TakeFolders();
    // Either list may be null or empty; one with content is enough to go on.
    if ((!files || files->empty()) && (!folders || folders->Empty())) return;
    StartFileImportWindow(host, kImportFilesCommand, std::move(files), std::move(folders));
}

void ImportChosenFolders(IImportHost& host) {
    CFolderSelectionStore store;
    if (host.RunFolderDialog(store) != IDOK) return;
    auto folders = BuildFolderSet(store);
    if (!folders || folders->Empty()) return;
    StartFileImportWindow(host, kImportFoldersCommand, nullptr, std::move(folders));
}

// Matches the exact text, so a folder inside a removable drive is not taken for the drive.
bool IsRemovableDriveRoot(const std::string& folder) {
    for (const platform::Drive& drive : platform::GetDrives())
        if (drive.type == DRIVE_REMOVABLE && drive.root == folder) return true;
    return false;
}

}  // namespace

// Only the device command uses deviceData; for the others it is freed on return. Unknown ids are
// ignored.
void OnImportCommand(int commandId, std::unique_ptr<std::string> deviceData, IImportHost& host) {
    switch (commandId) {
        case kImportFromDeviceCommand:
            host.RunDeviceImport(std::move(deviceData));
            break;
        case kImportFilesCommand:
            ImportChosenFiles(host);
            break;
        case kImportFoldersCommand:
            ImportChosenFolders(host);
            break;
        default:
            break;
    }
}

void ImportCommandLinePath(IImportHost& host, const std::string& path) {
    namespace fs = std::filesystem;
    // With an error_code these filesystem calls report failure instead of throwing; a path that
    // can't be made absolute is used as given.
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    std::string native = absolute.lexically_normal().string();
    // Normalizing keeps a trailing slash, which would spoil the comparison with a drive root:
    // "/media/card/" becomes "/media/card". The size test leaves "/" itself whole.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    const fs::file_status status = fs::status(native, error);
    if (fs::is_directory(status)) {
        if (IsRemovableDriveRoot(native)) {
            OnImportCommand(kImportFromDeviceCommand, std::make_unique<std::string>(native), host);
            return;
        }
        auto folders = std::make_unique<CFolderSet>();
        folders->Insert({native, 1});
        StartFileImportWindow(host, kImportFoldersCommand, nullptr, std::move(folders));
        return;
    }
    // Whatever exists and is not a folder is imported as a list of one file.
    if (fs::exists(status)) {
        StartFileImportWindow(host, kImportFilesCommand,
                              std::make_unique<ImportFileList>(ImportFileList{native}), nullptr);
        return;
    }
    const std::string text = "\"" + path + "\" cannot be found, so nothing was imported.";
    // Without a frame window the message box is shown with no owner.
    CWnd* frame = host.FrameWindow();
    MessageBoxA(frame ? frame->GetSafeHwnd() : nullptr, text.c_str(), "Vistrelle", MB_OK | MB_ICONWARNING);
}
