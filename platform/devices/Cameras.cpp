/*
 * Finds cameras through libgphoto2, opens one, and lists, reads and deletes its files. The driver
 * and port lists are loaded once per process and shared, so Open holds their mutex while it looks
 * up or adds entries. Opening has a fixed order: camera object, model, port, then the connection
 * itself. Later calls work on that connection's session, which releases the camera and context
 * when it is destroyed.
 */
#include "platform/devices/Cameras.h"

#include <dlfcn.h>
#include <gphoto2/gphoto2.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace platform::devices {
namespace {

constexpr const char* kDirectoryModel = "Directory Browse";

// Splits the variable at semicolons and drops empty parts and whatever is not a folder now:
// "/a;;/gone;/b" gives disk:/a and disk:/b when /gone does not exist.
std::vector<CameraInfo> TestCameras() {
    std::vector<CameraInfo> cameras;
    const char* dirs = std::getenv("VISTRELLE_CAMERA_DIRS");
    if (!dirs) return cameras;
    std::stringstream list(dirs);
    std::string dir;
    std::error_code error;
    while (std::getline(list, dir, ';'))
        if (!dir.empty() && std::filesystem::is_directory(dir, error))
            cameras.push_back({kDirectoryModel, "disk:" + dir});
    return cameras;
}

struct ListDeleter {
    void operator()(CameraList* list) const { gp_list_free(list); }
};
using ListPtr = std::unique_ptr<CameraList, ListDeleter>;

ListPtr NewList() {
    CameraList* list = nullptr;
    if (gp_list_new(&list) < GP_OK) return nullptr;
    return ListPtr(list);
}

// The root already ends in a slash: "/" and "DCIM" give "/DCIM", while "/DCIM" and "100CANON" need
// one added.
std::string JoinFolder(const std::string& folder, const char* name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A disk port that libgphoto2 did not list (any folder serves the directory driver) is added to the list.
int LookupPort(GPPortInfoList* ports, const std::string& path) {
    // Call this with the lists' mutex held, since it may extend the shared port list. The negative
    // index comes back unchanged for an unlisted port without the disk: prefix, or when the
    // addition fails.
    int index = gp_port_info_list_lookup_path(ports, path.c_str());
    if (index >= GP_OK || path.rfind("disk:", 0) != 0) return index;
    GPPortInfo info;
    if (gp_port_info_new(&info) < GP_OK) return index;
    gp_port_info_set_type(info, GP_PORT_DISK);
    gp_port_info_set_name(info, path.c_str());
    gp_port_info_set_path(info, path.c_str());
    if (gp_port_info_list_append(ports, info) < GP_OK) return index;
    return gp_port_info_list_lookup_path(ports, path.c_str());
}

// Opens every driver library of a folder for good: libgphoto2 opens and closes each driver whenever it
// lists them, and some drivers' libraries set up state at load that would be dropped (and made again) each
// time.
void KeepDriversLoaded(const char* variable, const char* defaultFolder) {
    const char* folder = std::getenv(variable);
    std::error_code error;
    // The variable overrides the built-in folder. A folder that cannot be opened gives an end
    // iterator through the error code, so the loop does nothing.
    for (const auto& entry : std::filesystem::directory_iterator(folder ? folder : defaultFolder, error)) {
        if (entry.path().extension() != ".so") continue;
        // RTLD_NODELETE keeps the library mapped after dlclose, so the handle can be given back at
        // once while the library's state stays.
        if (void* library = dlopen(entry.path().c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE))
            dlclose(library);
    }
}

// libgphoto2's driver and port lists. Loading them opens every camera driver and port library, so they are
// loaded once, by the first caller, and kept for the life of the process (listing the cameras on the UI
// thread loads them there, before a transfer thread opens a camera).
struct DriverLists {
    std::mutex mutex;
    // Null when loading failed; Open then reports the model as unknown.
    CameraAbilitiesList* abilities = nullptr;
    GPPortInfoList* ports = nullptr;
};

DriverLists& LoadedDriverLists() {
    // Initialised once even when threads call together: later callers wait for the first. The
    // object is never deleted, so the mutex and lists are not destroyed during process exit.
    static DriverLists* lists = [] {
        auto* loaded = new DriverLists;
        KeepDriversLoaded("CAMLIBS", VISTRELLE_GPHOTO2_CAMLIBS);
        KeepDriversLoaded("IOLIBS", VISTRELLE_GPHOTO2_IOLIBS);
        GPContext* context = gp_context_new();
        if (gp_abilities_list_new(&loaded->abilities) < GP_OK ||
            gp_abilities_list_load(loaded->abilities, context) < GP_OK)
            loaded->abilities = nullptr;
        if (gp_port_info_list_new(&loaded->ports) < GP_OK || gp_port_info_list_load(loaded->ports) < GP_OK)
            loaded->ports = nullptr;
        if (context) gp_context_unref(context);
        return loaded;
    }();
    return *lists;
}

}  // namespace

struct CameraConnection::Session {
    GPContext* context = nullptr;
    Camera* camera = nullptr;
    // Open can return early at several points, so either pointer may be null. The camera goes
    // first, since gp_camera_exit still uses the context.
    ~Session() {
        if (camera) {
            gp_camera_exit(camera, context);
            gp_camera_unref(camera);
        }
        if (context) gp_context_unref(context);
    }
};

std::vector<CameraInfo> ListCameras() {
    // Called for its effect: the drivers must be kept loaded before autodetection goes through
    // them.
    LoadedDriverLists();
    std::vector<CameraInfo> cameras = TestCameras();
    // A set variable turns detection off even when it is empty or names no existing folder; the
    // result is then empty.
    if (std::getenv("VISTRELLE_CAMERA_DIRS")) return cameras;
    GPContext* context = gp_context_new();
    if (ListPtr list = NewList(); list && context && gp_camera_autodetect(list.get(), context) >= GP_OK) {
        for (int i = 0; i < gp_list_count(list.get()); ++i) {
            const char* model = nullptr;
            const char* port = nullptr;
            if (gp_list_get_name(list.get(), i, &model) < GP_OK ||
                gp_list_get_value(list.get(), i, &port) < GP_OK)
                continue;
            cameras.push_back({model, port});
        }
    }
    if (context) gp_context_unref(context);
    return cameras;
}

CameraConnection::CameraConnection(std::unique_ptr<Session> session) : session_(std::move(session)) {}
// Defined here, where Session is complete: unique_ptr needs the full type to delete it, and the
// header just declares it.
CameraConnection::~CameraConnection() = default;

std::unique_ptr<CameraConnection> CameraConnection::Open(const CameraInfo& info, std::string* error) {
    auto session = std::make_unique<Session>();
    session->context = gp_context_new();
    if (!session->context || gp_camera_new(&session->camera) < GP_OK) {
        SetError(error, "libgphoto2 could not start");
        return nullptr;
    }
    DriverLists& drivers = LoadedDriverLists();
    {
        // Covers both lookups, as LookupPort may add to a list another thread is searching. It is
        // released before gp_camera_init, so connecting one camera does not hold up another
        // thread's lookups.
        std::lock_guard lock(drivers.mutex);
        CameraAbilities abilities{};
        // The -1 for a list that did not load is below GP_OK (0), so it takes the same path as a
        // failed lookup.
        const int model =
            drivers.abilities ? gp_abilities_list_lookup_model(drivers.abilities, info.model.c_str()) : -1;
        if (model < GP_OK || gp_abilities_list_get_abilities(drivers.abilities, model, &abilities) < GP_OK ||
            gp_camera_set_abilities(session->camera, abilities) < GP_OK) {
            SetError(error, "unknown camera model " + info.model);
            return nullptr;
        }
        GPPortInfo port;
        const int index = drivers.ports ? LookupPort(drivers.ports, info.port) : -1;
        if (index < GP_OK || gp_port_info_list_get_info(drivers.ports, index, &port) < GP_OK ||
            gp_camera_set_port_info(session->camera, port) < GP_OK) {
            SetError(error, "no port " + info.port);
            return nullptr;
        }
    }
    // Connects using the model and port set above, so it must come after both.
    if (const int result = gp_camera_init(session->camera, session->context); result < GP_OK) {
        SetError(error, gp_result_as_string(result));
        return nullptr;
    }
    return std::unique_ptr<CameraConnection>(new CameraConnection(std::move(session)));
}

bool CameraConnection::ListItems(std::vector<CameraItem>& items) {
    return ListFolder("/", items);
}

// Depth first: a folder's own files come before those of its subfolders. If either listing fails
// it returns false at once, and the items already added stay.
bool CameraConnection::ListFolder(const std::string& folder, std::vector<CameraItem>& items) {
    ListPtr files = NewList();
    if (!files ||
        gp_camera_folder_list_files(session_->camera, folder.c_str(), files.get(), session_->context) < GP_OK)
        return false;
    for (int i = 0; i < gp_list_count(files.get()); ++i) {
        const char* name = nullptr;
        if (gp_list_get_name(files.get(), i, &name) < GP_OK) continue;
        CameraItem item{folder, name, {}};
        // A file whose info or type is unavailable is still listed, with an empty mimeType.
        CameraFileInfo info{};
        if (gp_camera_file_get_info(session_->camera, folder.c_str(), name, &info, session_->context) >=
                GP_OK &&
            (info.file.fields & GP_FILE_INFO_TYPE))
            item.mimeType = info.file.type;
        items.push_back(std::move(item));
    }
    ListPtr folders = NewList();
    if (!folders || gp_camera_folder_list_folders(session_->camera, folder.c_str(), folders.get(),
                                                  session_->context) < GP_OK)
        return false;
    bool complete = true;
    for (int i = 0; i < gp_list_count(folders.get()); ++i) {
        const char* name = nullptr;
        if (gp_list_get_name(folders.get(), i, &name) < GP_OK) continue;
        // The call stands left of && so the remaining folders are still visited after one has
        // failed; the other way round, the first false would skip them.
        complete = ListFolder(JoinFolder(folder, name), items) && complete;
    }
    return complete;
}

bool CameraConnection::Download(const CameraItem& item, std::vector<std::uint8_t>& data) {
    CameraFile* file = nullptr;
    if (gp_file_new(&file) < GP_OK) return false;
    bool ok = gp_camera_file_get(session_->camera, item.folder.c_str(), item.name.c_str(),
                                 GP_FILE_TYPE_NORMAL, file, session_->context) >= GP_OK;
    const char* bytes = nullptr;
    unsigned long size = 0;
    ok = ok && gp_file_get_data_and_size(file, &bytes, &size) >= GP_OK;
    // The bytes belong to the file object, so they are copied before it is released; when a step
    // above failed, data is left as it was.
    if (ok)
        data.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                    reinterpret_cast<const std::uint8_t*>(bytes) + size);
    gp_file_unref(file);
    return ok;
}

bool CameraConnection::Delete(const CameraItem& item) {
    return gp_camera_file_delete(session_->camera, item.folder.c_str(), item.name.c_str(),
                                 session_->context) >= GP_OK;
}

}  // namespace platform::devices
