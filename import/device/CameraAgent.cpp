/*
 * Lists connected cameras as device sources and copies one camera's pictures and videos into a
 * folder. A listed source carries the model and port with which the transfer opens the camera
 * again. Items are first filtered by the MIME table; then each is downloaded, named, written and
 * synced, deleted from the camera if asked, and announced to the window, in that order. The first
 * failure ends the transfer, and copies already written stay.
 */
#include "import/device/CameraAgent.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "import/device/DeviceImportMessages.h"
#include "import/device/UniqueFileName.h"
#include "platform/base/Errors.h"
#include "platform/devices/Cameras.h"
#include "platform/devices/DeviceArrivals.h"
#include "platform/ui/Messaging.h"

namespace {

struct FormatExtension {
    const char* mimeType;
    const char* extension;
};

// Decides both which items are transferred and how their copies are named. The match is exact, so
// another spelling or letter case of a type needs its own row.
constexpr FormatExtension kFormats[] = {
    {"image/jpeg", ".jpg"},     {"video/x-msvideo", ".avi"}, {"video/avi", ".avi"},
    {"video/mpeg", ".mpg"},     {"video/x-ms-asf", ".asf"},  {"image/bmp", ".bmp"},
    {"image/x-ms-bmp", ".bmp"}, {"image/png", ".png"},       {"image/tiff", ".tif"},
};

// "IMG_1.JPG" gives "IMG_1"; a name whose only dot comes first, such as ".jpg", stays whole rather
// than becoming empty.
std::string WithoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

const char* CameraFileExtension(const std::string& mimeType) {
    for (const FormatExtension& format : kFormats)
        if (mimeType == format.mimeType) return format.extension;
    return nullptr;
}

bool WriteFileSynced(const std::string& path, const void* data, std::size_t size) {
    // O_EXCL makes an existing file an error, and the early return leaves that file untouched.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, bytes + written, size - written);
        // A write may be interrupted or take only part of the data; the loop goes on from the
        // bytes already written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = written == size && fsync(fd) == 0;
    // close comes first in the condition, so the descriptor is released even when the write or
    // sync failed.
    if (close(fd) != 0 || !ok) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

HRESULT CCameraAgent::EnumDevices() {
    devices_.clear();
    for (const platform::devices::CameraInfo& camera : platform::devices::ListCameras()) {
        DeviceSource source;
        source.label = LimitSourceLabel(camera.model);
        source.flags = kSourceCamera | kSourceWritable;
        source.deviceId = camera.port;
        source.model = camera.model;
        devices_.push_back(std::move(source));
    }
    return S_OK;
}

HRESULT CCameraAgent::Transfer(TransferControl& control, const DeviceSource& camera, HWND window,
                               const std::string& folder, bool deleteAfter) {
    // Reset first, so a camera that cannot be opened or listed leaves a count of 0.
    control.itemCount = 0;
    const auto connection = platform::devices::CameraConnection::Open({camera.model, camera.deviceId});
    if (!connection) return E_FAIL;
    std::vector<platform::devices::CameraItem> items;
    if (!connection->ListItems(items)) return E_FAIL;
    // Filtering before counting keeps index and count to transferable items, and ensures the
    // extension below is not null.
    std::erase_if(items, [](const auto& item) { return !CameraFileExtension(item.mimeType); });
    if (items.empty()) return E_FAIL;
    const int count = static_cast<int>(items.size());
    control.itemCount = count;
    for (int index = 0; index < count; ++index) {
        const platform::devices::CameraItem& item = items[static_cast<std::size_t>(index)];
        if (!IsWindow(window)) return E_FAIL;
        // A stop asked for through the control is not a failure: the result is S_OK with fewer
        // files copied.
        if (!control.MayContinue()) return S_OK;
        control.ItemStarting(item.folder + "/" + item.name);
        std::vector<std::uint8_t> data;
        if (!connection->Download(item, data)) {
            // A camera unplugged during the transfer is no longer listed on its port.
            if (!platform::devices::IsCameraOnPort(camera.deviceId)) control.EndedByRemoval();
            return E_FAIL;
        }
        // The extension comes from the MIME type, not the camera's name: "IMG_1.JPEG" of type
        // image/jpeg asks for "IMG_1.jpg".
        const std::string path =
            MakeUniqueFileName(folder, WithoutExtension(item.name) + CameraFileExtension(item.mimeType));
        if (!WriteFileSynced(path, data.data(), data.size())) return E_FAIL;
        // Only a copy that is wholly on disk lets the camera's file go.
        if (deleteAfter) connection->Delete(item);
        auto record = std::make_unique<DeviceFileRecord>();
        record->path = path;
        record->index = index;
        record->count = count;
        // The record's ownership goes with the message, so it must not be used here afterwards.
        platform::ui::PostOwned(window, WM_IMPORT_DEVICE_FILE, kSourceCamera, std::move(record));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return S_OK;
}
