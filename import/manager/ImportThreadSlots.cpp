/*
 * Maps thread ids to path buffers under a spin flag. An import calls Reset first, which fills slot
 * 0; the pool threads then register and set or clear the path of their own slot. FindPath is the
 * reader for the crash path and the one caller that limits its tries for the lock. The buffers are
 * fixed arrays, so none of these calls allocates memory.
 */
#include "import/manager/ImportThreadSlots.h"

#include <sched.h>

#include <cstring>

namespace {
// The crash path tries this often (yielding between tries) before it gives up on the lock.
constexpr int kCrashLockAttempts = 100000;
}  // namespace

// With -1 TryLock returns only once it has the lock, so its result needs no test. The lock is not
// recursive: code that holds it must call SlotOfLocked, as SlotOf would spin forever.
class ImportThreadSlots::Guard {
  public:
    explicit Guard(ImportThreadSlots& table) : m_table(table) { m_table.TryLock(-1); }
    ~Guard() { m_table.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    ImportThreadSlots& m_table;
};

bool ImportThreadSlots::TryLock(int attempts) {
    for (int i = 0; attempts < 0 || i < attempts; ++i) {
        if (!m_lock.test_and_set(std::memory_order_acquire)) return true;
        sched_yield();
    }
    return false;
}

void ImportThreadSlots::Unlock() {
    m_lock.clear(std::memory_order_release);
}

void ImportThreadSlots::Reset(DWORD workerThread) {
    const Guard guard(*this);
    for (int i = 0; i < kSlotCount; ++i) {
        m_threads[i] = 0;
        m_paths[i][0] = '\0';
    }
    m_threads[0] = workerThread;
    m_registered = 1;
}

// The caller holds the lock. Thread 0 marks an empty slot and is therefore never found.
int ImportThreadSlots::SlotOfLocked(DWORD thread) const {
    if (thread == 0) return -1;
    for (int i = 0; i < m_registered; ++i) {
        if (m_threads[i] == thread) return i;
    }
    return -1;
}

int ImportThreadSlots::RegisterPoolThread(DWORD thread) {
    const Guard guard(*this);
    const int known = SlotOfLocked(thread);
    if (known >= 1) return known;
    // Before the first Reset the count is 0, and a pool thread must not take slot 0. After it the
    // first pool thread gets 1, the fifth 5 and a sixth -1.
    if (m_registered >= kSlotCount || m_registered < 1) return -1;
    m_threads[m_registered] = thread;
    m_paths[m_registered][0] = '\0';
    return m_registered++;
}

int ImportThreadSlots::SlotOf(DWORD thread) {
    const Guard guard(*this);
    return SlotOfLocked(thread);
}

void ImportThreadSlots::SetPath(int slot, const char* path) {
    if (slot < 0 || slot >= kSlotCount) return;
    const Guard guard(*this);
    char* target = m_paths[slot];
    if (!path) {
        target[0] = '\0';
        return;
    }
    // Copies at most 4095 bytes, which leaves room for the terminator.
    const std::size_t length = strnlen(path, kPathCapacity - 1);
    std::memcpy(target, path, length);
    target[length] = '\0';
}

bool ImportThreadSlots::FindPath(DWORD thread, char* out, std::size_t size) {
    // Size 0 is refused because size - 1 would wrap below. The lock is tried last, so an early
    // false leaves nothing to unlock.
    if (!out || size == 0 || !TryLock(kCrashLockAttempts)) return false;
    bool found = false;
    const int slot = SlotOfLocked(thread);
    if (slot >= 0 && m_paths[slot][0] != '\0') {
        const std::size_t length = strnlen(m_paths[slot], size - 1);
        std::memcpy(out, m_paths[slot], length);
        out[length] = '\0';
        found = true;
    }
    Unlock();
    return found;
}

int ImportThreadSlots::RegisteredCount() {
    const Guard guard(*this);
    return m_registered;
}

ImportThreadSlots& CurrentImportSlots() {
    static ImportThreadSlots slots;
    return slots;
}
