#include "import/device/DriveAgent.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "import/device/DeviceImportMessages.h"
#include "import/device/UniqueFileName.h"
#include "media/files/MediaFileType.h"
#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/ui/Messaging.h"

DeviceSource MakeDriveSource(const platform::devices::RemovableVolume& volume) {
    DeviceSource source;
    source.root = volume.root;
    source.flags = kSourceDrive | (volume.writable ? kSourceWritable : 0) | (volume.cdrom ? kSourceCdrom : 0);
    source.label = LimitSourceLabel(volume.root + (volume.cdrom ? " (CD Drive)" : " (Removable Drive)"));
    return source;
}

int GetRemovableDriveInfo(const std::string& root, DeviceSource& source) {
    source.flags = 0;
    for (const auto& volume : platform::devices::ListRemovableVolumes()) {
        if (volume.root != root) continue;
        source = MakeDriveSource(volume);
        return 1;
    }
    return 0;
}

HRESULT CDriveAgent::EnumDrives() {
    drives_.clear();
    for (const auto& volume : platform::devices::ListRemovableVolumes())
        drives_.push_back(MakeDriveSource(volume));
    return S_OK;
}

bool IsDriveStillThere(const std::string& root) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(root.c_str()), closedir);
    if (!dir) return false;
    const auto volumes = platform::devices::ListRemovableVolumes();
    return std::any_of(volumes.begin(), volumes.end(),
                       [&](const auto& volume) { return volume.root == root; });
}

void DriveCopy::CopyFromDrive(const DeviceSource& source, TransferControl& control, HWND window,
                              const std::string& folder, int option) {
    // A drive that cannot be written keeps its files whatever the option says.
    DriveCopy copy(control, window, source.root, folder, option != 0 && source.Writable());
    copy.CopyFolder(source.root);
    if (control.state.load() == kTransferStop) return;
    if (control.CutShortByRemoval()) PostSourceGone(window, source);
    PostMessage(window, WM_IMPORT_DEVICE_DONE, 0, kSourceDrive);
}

bool DriveCopy::DriveWent() {
    if (IsDriveStillThere(root_)) return false;
    control_.EndedByRemoval();
    return true;
}

bool DriveCopy::CopyFolder(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return !DriveWent();
    std::vector<std::pair<std::string, bool>> entries;  // name, is a directory
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
        if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) entries.emplace_back(name, S_ISDIR(st.st_mode));
    }
    // The order a camera's folders were written in, whatever order the file system keeps.
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, isDirectory] : entries) {
        if (!control_.MayContinue()) return false;
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        if (isDirectory) {
            if (path != folder_ && !CopyFolder(path)) return false;  // never walk into our own copies
        } else if (MediaTypeFromExtension(path.c_str()) >= 0 || VideoTypeFromExtension(path.c_str()) >= 0) {
            if (!CopyOneFile(path)) return false;
        }
    }
    return true;
}

bool DriveCopy::CopyOneFile(const std::string& file) {
    control_.ItemStarting(file);
    const std::string destination = MakeUniqueFileName(folder_, FileNameOf(file));
    // Both write the copy under another name and rename it into place: a failed copy leaves nothing.
    const BOOL copied = move_ ? MoveFile(file.c_str(), destination.c_str())
                              : CopyFile(file.c_str(), destination.c_str(), FALSE);
    // A move whose copy arrived but whose original could not be deleted still brought the file.
    if (!copied && !PathFileExistsA(destination.c_str()) && DriveWent()) return false;
    // A file that could not be copied is still announced; its import then fails quietly.
    auto record = std::make_unique<DeviceFileRecord>();
    record->path = destination;
    platform::ui::PostOwned(window_, WM_IMPORT_DEVICE_FILE, kSourceDrive, std::move(record));
    return true;
}
