/*
 * Maps drive letters to Linux folders and answers the Windows drive queries from that table. The
 * table comes from an environment variable or from the mounts of the process, and is cached behind
 * a mutex in DriveTable. Callers get copies, so a reload never disturbs a loop in progress. The
 * Windows-style functions turn a root path into a letter, look the letter up and then ask the file
 * system about its folder.
 */
#include "platform/base/Drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Folders.h"
#include "platform/base/MountFields.h"
#include "platform/base/Text.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Entries that are too short, lack the "=" or do not start with a letter are skipped. If none is
// usable the table is empty, with no fallback to the real mounts.
std::vector<platform::Drive> ParseInjectedTable(const std::string& spec) {
    std::vector<platform::Drive> drives;
    std::stringstream entries(spec);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        if (entry.size() < 3 || entry[1] != '=' || !std::isalpha(static_cast<unsigned char>(entry[0])))
            continue;
        std::string root = entry.substr(2);
        UINT type = DRIVE_FIXED;
        // The marker counts only at the very end: in "/tmp/c|removable" the bar is at 6, and 6 +
        // 10 is the full length of 16.
        if (const auto bar = root.rfind("|removable"); bar != std::string::npos && bar + 10 == root.size()) {
            root.erase(bar);
            type = DRIVE_REMOVABLE;
        }
        drives.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0]))),
                          WithoutTrailingSlash(root), type});
    }
    return drives;
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A block device is removable when its disk says so, or when it hangs off a USB bus.
bool IsRemovableDevice(const std::string& devicePath) {
    char resolved[PATH_MAX];
    // Resolves links such as those under /dev/disk, because sysfs knows the device only by its
    // kernel name.
    if (!realpath(devicePath.c_str(), resolved)) return false;
    const std::string name = std::strrchr(resolved, '/') + 1;
    char sysPath[PATH_MAX];
    if (!realpath(("/sys/class/block/" + name).c_str(), sysPath)) return false;
    const std::string sys = sysPath;
    // USB hard disks often report themselves as not removable, so the bus in the device's sysfs
    // path is checked first.
    if (sys.find("/usb") != std::string::npos) return true;
    if (ReadFirstLine(sys + "/removable") == "1") return true;
    return ReadFirstLine(sys + "/../removable") == "1";  // a partition: ask its disk
}

bool IsSystemMount(const std::string& mountPoint) {
    static constexpr const char* kSystemPrefixes[] = {"/boot", "/proc", "/sys", "/dev", "/snap",
                                                      "/var",  "/usr",  "/etc", "/efi"};
    for (const char* prefix : kSystemPrefixes) {
        const std::size_t n = std::strlen(prefix);
        // The prefix must end at a folder boundary: "/dev/shm" matches "/dev", "/development" does
        // not.
        if (mountPoint.compare(0, n, prefix) == 0 && (mountPoint.size() == n || mountPoint[n] == '/'))
            return true;
    }
    return false;
}

std::vector<platform::Drive> DiscoverDrives() {
    std::vector<platform::Drive> drives;
    const std::string home = platform::HomeFolder();
    drives.push_back({'C', home, DRIVE_FIXED});
    struct stat homeStat {};
    const bool haveHome = stat(home.c_str(), &homeStat) == 0;
    std::vector<dev_t> seen;
    // The home folder's device counts as seen, so the file system that holds drive C does not show
    // up again under another letter.
    if (haveHome) seen.push_back(homeStat.st_dev);

    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    char letter = 'D';
    // Letters are used up only by accepted mounts, and the scan ends once Z is taken.
    while (letter <= 'Z' && std::getline(mounts, line)) {
        // id parent major:minor root mountpoint options ... - fstype source superoptions
        std::istringstream fields(line);
        std::string id, parent, majorMinor, root, mountPoint, options;
        fields >> id >> parent >> majorMinor >> root >> mountPoint >> options;
        // The number of optional fields before the dash varies, so the file system type and source
        // can be found only from the separator.
        const auto dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string fsType, source;
        tail >> fsType >> source;
        mountPoint = platform::UnescapeMountField(mountPoint);
        // Keeps mounts of whole block devices; a root other than "/" means that only a subfolder
        // is mounted there, as with a bind mount.
        if (source.rfind("/dev/", 0) != 0 || root != "/" || IsSystemMount(mountPoint)) continue;
        // The mount must be writable as such and also for this user.
        if (options.rfind("rw", 0) != 0 || access(mountPoint.c_str(), W_OK) != 0) continue;
        struct stat st {};
        if (stat(mountPoint.c_str(), &st) != 0) continue;
        bool duplicate = false;
        // One device mounted in several places gets a single letter, that of its first accepted
        // mount.
        for (const dev_t dev : seen)
            duplicate = duplicate || dev == st.st_dev;
        if (duplicate) continue;
        seen.push_back(st.st_dev);
        drives.push_back({letter++, WithoutTrailingSlash(mountPoint),
                          static_cast<UINT>(IsRemovableDevice(source) ? DRIVE_REMOVABLE : DRIVE_FIXED)});
    }
    return drives;
}

// The table is cached and rebuilt when the variables that shape it change (tests switch them freely).
class DriveTable {
  public:
    std::vector<platform::Drive> Get() {
        std::lock_guard lock(mutex_);
        // Newlines keep the three values apart, so text moving from one variable to its neighbour
        // still changes the key.
        const std::string key = Env("VISTRELLE_DRIVES") + '\n' + Env("VISTRELLE_HOME") + '\n' + Env("HOME");
        if (!loaded_ || key != key_) {
            const std::string injected = Env("VISTRELLE_DRIVES");
            drives_ = injected.empty() ? DiscoverDrives() : ParseInjectedTable(injected);
            key_ = key;
            loaded_ = true;
        }
        return drives_;
    }

    // A new mount does not change the key, so without this call it would go unnoticed. The rebuild
    // happens at the next Get.
    void Invalidate() {
        std::lock_guard lock(mutex_);
        loaded_ = false;
    }

  private:
    std::mutex mutex_;
    bool loaded_ = false;
    std::string key_;
    std::vector<platform::Drive> drives_;
};

// The table is never destroyed, so it can still be used while the process shuts down.
DriveTable& Table() {
    static auto* table = new DriveTable;
    return *table;
}

// The drive letter a root path names: "C:\", "C:/", "C:", "C", or a Linux drive root; 0 when none.
char LetterOfRootPath(LPCSTR rootPath) {
    if (!rootPath) return 'C';
    const std::string root = rootPath;
    // The letter is returned without a check that such a drive exists; callers find that out when
    // they look it up.
    if (!root.empty() && std::isalpha(static_cast<unsigned char>(root[0])) &&
        (root.size() == 1 ||
         (root[1] == ':' &&
          (root.size() == 2 || (root.size() == 3 && (root[2] == '\\' || root[2] == '/')))))) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    }
    if (!root.empty() && root[0] == '/') {
        const std::string native = WithoutTrailingSlash(root);
        for (const auto& drive : platform::GetDrives()) {
            if (drive.root == native) return drive.letter;
        }
    }
    return 0;
}

// The result points into the given vector, so the caller must keep that vector alive and unchanged
// while using it.
const platform::Drive* FindDrive(const std::vector<platform::Drive>& drives, char letter) {
    for (const auto& drive : drives) {
        if (drive.letter == letter) return &drive;
    }
    return nullptr;
}

// The 32-bit FNV-1a hash, with multiplication wrapping on overflow. It depends on the text alone,
// so a root has the same value in every run.
std::uint32_t HashText(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::string FileSystemOf(const std::string& path) {
    std::ifstream mounts("/proc/self/mounts");
    std::string source, mountPoint, fsType, rest, best, bestType;
    while (mounts >> source >> mountPoint >> fsType && std::getline(mounts, rest)) {
        mountPoint = platform::UnescapeMountField(mountPoint);
        // For the path "/mnt/a", the mount "/mnt" contains it because a slash follows the match.
        // "/" needs its own case, since the character after it is already part of a name.
        const bool contains =
            path.compare(0, mountPoint.size(), mountPoint) == 0 &&
            (path.size() == mountPoint.size() || path[mountPoint.size()] == '/' || mountPoint == "/");
        // The longest mount point wins; on equal length the later line does, because a later mount
        // covers an earlier one in the same place.
        if (contains && mountPoint.size() >= best.size()) best = mountPoint, bestType = fsType;
    }
    return bestType;
}

// A null buffer or zero size means the caller does not want the text, which counts as success. The
// size includes the final null, so four characters need five bytes.
bool CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return true;
    if (text.size() + 1 > size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

namespace platform {

std::vector<Drive> GetDrives() {
    return Table().Get();
}

void ReloadDrives() {
    Table().Invalidate();
}

std::string DriveRoot(char letter) {
    const auto drives = GetDrives();
    const Drive* drive =
        FindDrive(drives, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return drive ? drive->root : std::string();
}

char DriveLetterOfPath(const std::string& nativePath) {
    char best = 0;
    std::size_t bestLength = 0;
    for (const auto& drive : GetDrives()) {
        const std::string& root = drive.root;
        const bool contains =
            nativePath.compare(0, root.size(), root) == 0 &&
            (nativePath.size() == root.size() || nativePath[root.size()] == '/' || root == "/");
        // Nested roots resolve to the inner one: with C at /home/u and D at /home/u/usb, the path
        // /home/u/usb/x belongs to D. On a tie the earlier drive stays.
        if (contains && (best == 0 || root.size() > bestLength))
            best = drive.letter, bestLength = root.size();
    }
    return best;
}

}  // namespace platform

DWORD GetLogicalDrives() {
    // Drives C and D give bits 2 and 3, so the mask is 12.
    DWORD mask = 0;
    for (const auto& drive : platform::GetDrives())
        mask |= 1u << (drive.letter - 'A');
    return mask;
}

DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer) {
    std::string list;
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (drives & (1u << (letter - 'A'))) {
            list += letter;
            list += ":\\";
            list += '\0';
        }
    }
    // Each drive takes four bytes. For C and D the list has 8 bytes and 9 are needed: a buffer of
    // 9 returns 8, a smaller one is left untouched and returns 9.
    const auto needed = static_cast<DWORD>(list.size() + 1);
    if (!buffer || bufferLength < needed) return needed;
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
}

UINT GetDriveTypeA(LPCSTR rootPath) {
    const char letter = LetterOfRootPath(rootPath);
    const auto drives = platform::GetDrives();
    const platform::Drive* drive = letter ? FindDrive(drives, letter) : nullptr;
    return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes) {
    const auto native = platform::ToNativePath(directory ? directory : "C:\\");
    if (!native) return FALSE;
    struct statvfs vfs {};
    if (statvfs(native->c_str(), &vfs) != 0) return platform::FailWithErrno(errno);
    // Block counts are in units of f_frsize; f_bsize stands in when that is zero. The 64-bit unit
    // keeps the products from overflowing: 4096 * 2000000 is already 8192000000.
    const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out blocks reserved for privileged users, while f_bfree below includes them,
    // so the caller's figure can be smaller.
    if (freeToCaller) freeToCaller->QuadPart = unit * vfs.f_bavail;
    if (totalBytes) totalBytes->QuadPart = unit * vfs.f_blocks;
    if (totalFreeBytes) totalFreeBytes->QuadPart = unit * vfs.f_bfree;
    return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                           LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize) {
    const char letter = LetterOfRootPath(rootPath);
    const std::string root = letter ? platform::DriveRoot(letter) : std::string();
    struct stat st {};
    // Covers an unrecognised root path, a letter without a drive and a folder that is gone.
    if (root.empty() || stat(root.c_str(), &st) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string label = root == "/" ? std::string() : root.substr(root.rfind('/') + 1);
    // The label is copied first, so it may already be written when the file system name turns out
    // not to fit.
    if (!CopyOut(label, volumeName, volumeNameSize) ||
        !CopyOut(FileSystemOf(root), fileSystemName, fileSystemNameSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (serialNumber) *serialNumber = HashText(root);
    if (maxComponentLength) *maxComponentLength = 255;
    if (fileSystemFlags) *fileSystemFlags = 0x3;  // case-sensitive search, case-preserved names
    return TRUE;
}
