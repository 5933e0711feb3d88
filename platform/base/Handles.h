// Kernel handles. A HANDLE is a key into the process's handle table (files, events, threads); it is never a
// pointer and never a raw descriptor, so CloseHandle can tell every kind apart and reject stale handles.
#pragma once

#include <memory>

#include "platform/base/Types.h"

BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options);
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

namespace platform {

// Base of every object a HANDLE can name. Waitable objects override the wait hooks.
class KernelObject {
  public:
    virtual ~KernelObject() = default;
    // True when a wait on the object is satisfied now; `consume` resets auto-reset objects.
    virtual bool IsSignaled() const { return false; }
    virtual void Consume() {}
    virtual bool IsWaitable() const { return false; }
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Wakes every waiter so it re-checks its objects (called after any object became signaled).
void NotifyWaiters();

}  // namespace platform
