/*
 * Turns a mount list into the volumes a user can pick: each line is split into fields, its source
 * reduced to a block device name, that device probed under sysfs, and the facts found there decide
 * whether the mount is listed. ListRemovableVolumes and IsUsbVolume read the mount list afresh on
 * each call, so no state is kept between them. With VISTRELLE_DRIVES set, ListRemovableVolumes
 * takes the removable entries of GetDrives instead, while IsUsbVolume still goes by the mount
 * list.
 */
#include "platform/devices/RemovableVolumes.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/Drives.h"
#include "platform/base/MountFields.h"

namespace platform::devices {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithoutTrailingSlash(std::string path) {
    // The size check spares the root: "/media/card//" becomes "/media/card", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Compares whole entries between commas, so "errors=remount-ro" does not count as "ro".
bool HasOption(const std::string& options, const std::string& wanted) {
    std::stringstream list(options);
    std::string option;
    while (std::getline(list, option, ','))
        if (option == wanted) return true;
    return false;
}

struct MountLine {
    std::string source, mountPoint, fsType, options;
};

std::vector<MountLine> ParseMountList(const std::string& mountList) {
    std::vector<MountLine> lines;
    std::stringstream text(mountList);
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        MountLine entry;
        // A line with fewer than four fields is skipped; whatever follows the options is not read.
        if (!(fields >> entry.source >> entry.mountPoint >> entry.fsType >> entry.options)) continue;
        // Unescaping has to follow the split: the list writes a space in a path as \040, and
        // decoding it earlier would cut the path in two.
        entry.source = platform::UnescapeMountField(entry.source);
        entry.mountPoint = WithoutTrailingSlash(platform::UnescapeMountField(entry.mountPoint));
        lines.push_back(std::move(entry));
    }
    return lines;
}

// "/dev/sdb1" -> "sdb1"; a link such as /dev/disk/by-label/CARD resolves to its device first.
std::string DeviceNameOf(const std::string& source) {
    // Sources such as "tmpfs" or "proc" yield an empty name, which ProbeBlockDevice answers with
    // `found` still false.
    if (source.rfind("/dev/", 0) != 0) return {};
    std::string path = source;
    char resolved[PATH_MAX];
    if (realpath(source.c_str(), resolved)) path = resolved;
    return path.substr(path.rfind('/') + 1);
}

bool IsListedVolume(const BlockDeviceFacts& facts) {
    if (!facts.found) return false;
    // Optical drives are decided before the USB rule, so a USB one without a disc stays out.
    if (facts.cdrom) return facts.hasMedia;
    if (facts.usb) return true;  // a USB disk, even one that calls itself fixed
    return facts.removable && facts.hasMedia;
}

std::string MountListPath() {
    const std::string injected = Env("VISTRELLE_MOUNTS");
    return injected.empty() ? "/proc/self/mounts" : injected;
}

std::string SysRoot() {
    const std::string injected = Env("VISTRELLE_SYSFS");
    return injected.empty() ? "/sys" : injected;
}

}  // namespace

BlockDeviceFacts ProbeBlockDevice(const std::string& deviceName, const std::string& sysRoot) {
    BlockDeviceFacts facts;
    if (deviceName.empty() || deviceName.find('/') != std::string::npos) return facts;
    char resolved[PATH_MAX];
    // The class entry is a link into the device tree, and its target shows the bus: a path like
    // ".../usb1/1-2/.../block/sdb/sdb1" contains "/usb".
    if (!realpath((sysRoot + "/class/block/" + deviceName).c_str(), resolved)) return facts;
    const std::string entry = resolved;
    facts.found = true;
    facts.usb = entry.find("/usb") != std::string::npos;
    // A partition has no "removable" of its own: its disk, one level up, answers.
    const std::string ownRemovable = ReadFirstLine(entry + "/removable");
    facts.removable =
        ownRemovable.empty() ? ReadFirstLine(entry + "/../removable") == "1" : ownRemovable == "1";
    const std::string size = ReadFirstLine(entry + "/size");
    // A size file that is missing, holds 0 or does not start with a number counts as no media.
    facts.hasMedia = !size.empty() && std::strtoull(size.c_str(), nullptr, 10) > 0;
    facts.cdrom = deviceName.rfind("sr", 0) == 0;
    return facts;
}

std::vector<RemovableVolume> ParseRemovableVolumes(const std::string& mountList, const std::string& sysRoot) {
    std::vector<RemovableVolume> volumes;
    for (const MountLine& mount : ParseMountList(mountList)) {
        const BlockDeviceFacts facts = ProbeBlockDevice(DeviceNameOf(mount.source), sysRoot);
        if (!IsListedVolume(facts)) continue;
        bool known = false;
        // A mount point can occur more than once in the list; the first line that passes the
        // checks above is kept.
        for (const RemovableVolume& volume : volumes)
            known = known || volume.root == mount.mountPoint;
        if (known) continue;
        RemovableVolume volume;
        volume.root = mount.mountPoint;
        // The file system type counts as well, so a USB stick carrying an ISO 9660 image is marked
        // `cdrom` and therefore not writable.
        volume.cdrom = facts.cdrom || mount.fsType == "iso9660" || mount.fsType == "udf";
        volume.writable =
            !volume.cdrom && !HasOption(mount.options, "ro") && access(mount.mountPoint.c_str(), W_OK) == 0;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::vector<RemovableVolume> ListRemovableVolumes() {
    if (!Env("VISTRELLE_DRIVES").empty()) {
        std::vector<RemovableVolume> volumes;
        for (const platform::Drive& drive : platform::GetDrives()) {
            if (drive.type != DRIVE_REMOVABLE) continue;
            // These drives are not probed, so `cdrom` is false for each of them.
            volumes.push_back({drive.root, access(drive.root.c_str(), W_OK) == 0, false});
        }
        return volumes;
    }
    return ParseRemovableVolumes(ReadWholeFile(MountListPath()), SysRoot());
}

bool IsUsbVolume(const std::string& root) {
    const std::string wanted = WithoutTrailingSlash(root);
    for (const MountLine& mount : ParseMountList(ReadWholeFile(MountListPath())))
        if (mount.mountPoint == wanted) return ProbeBlockDevice(DeviceNameOf(mount.source), SysRoot()).usb;
    return false;
}

}  // namespace platform::devices
