// Cameras and other still-picture devices, reached through libgphoto2. A camera is named by its model and
// its port ("usb:001,007"); the port is its device id. VISTRELLE_CAMERA_DIRS="/a;/b" replaces, for tests, the
// detected cameras by one camera per folder served by libgphoto2's directory driver (a folder that is
// gone is a camera unplugged).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::devices {

struct CameraInfo {
    std::string model;
    std::string port;
};

// The cameras connected now; empty when libgphoto2 finds none.
std::vector<CameraInfo> ListCameras();

// One file stored on a camera.
struct CameraItem {
    std::string folder;  // "/store_00010001/DCIM/100CANON"
    std::string name;    // "IMG_0001.JPG"
    std::string mimeType;
};

// An open connection to one camera; closes it on destruction. Used by one thread at a time.
class CameraConnection {
  public:
    // Null when the model is unknown or the camera cannot be opened (the reason in `error` when given).
    static std::unique_ptr<CameraConnection> Open(const CameraInfo& camera, std::string* error = nullptr);
    ~CameraConnection();
    CameraConnection(const CameraConnection&) = delete;
    CameraConnection& operator=(const CameraConnection&) = delete;

    // Every file below the camera's root, folder by folder in the camera's order. False when a folder
    // cannot be listed (the items found so far stay in `items`).
    bool ListItems(std::vector<CameraItem>& items);
    // The whole file; false when the camera does not hand it over.
    bool Download(const CameraItem& item, std::vector<std::uint8_t>& data);
    bool Delete(const CameraItem& item);

  private:
    struct Session;
    explicit CameraConnection(std::unique_ptr<Session> session);
    bool ListFolder(const std::string& folder, std::vector<CameraItem>& items);
    std::unique_ptr<Session> session_;
};

}  // namespace platform::devices
