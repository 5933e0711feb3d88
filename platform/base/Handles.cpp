#include "platform/base/Handles.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/Errors.h"

namespace {

// Handle values are multiples of 4 from 0x100 up, so they never collide with null, INVALID_HANDLE_VALUE or
// the pseudo-handles of the current process and thread.
class HandleTable {
  public:
    HANDLE Add(std::shared_ptr<platform::KernelObject> object) {
        std::lock_guard lock(mutex_);
        next_ += 4;
        objects_.emplace(next_, std::move(object));
        return reinterpret_cast<HANDLE>(next_);
    }

    std::shared_ptr<platform::KernelObject> Find(HANDLE handle) {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == objects_.end() ? nullptr : it->second;
    }

    std::shared_ptr<platform::KernelObject> Remove(HANDLE handle) {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == objects_.end()) return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

  private:
    std::mutex mutex_;
    std::uintptr_t next_ = 0xFC;
    std::unordered_map<std::uintptr_t, std::shared_ptr<platform::KernelObject>> objects_;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // never destroyed: handles may be closed during exit
    return *table;
}

}  // namespace

namespace platform {

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
    return Table().Add(std::move(object));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    return Table().Find(handle);
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
    // The object itself goes when its last user lets go (a wait in progress keeps it alive).
    if (!Table().Remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options) {
    auto object = (options & DUPLICATE_CLOSE_SOURCE) ? Table().Remove(source) : Table().Find(source);
    if (!object || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = Table().Add(std::move(object));
    return TRUE;
}
