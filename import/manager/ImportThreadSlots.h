// Which file each import thread is reading, so that the crash handler can black-list a file that crashes
// the program. Slot 0 is the import worker, slots 1 to 5 the thumbnail pool's threads in the order they
// started. One table for the process: the crash handler may read it while a worker is being replaced.
//
// Every read and write of a slot takes the table's lock. The lock is a spin flag that the crash handler only
// tries for a bounded time, so a thread that crashed while holding it cannot hang the crash path.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/base/Types.h"

class ImportThreadSlots {
  public:
    static constexpr int kSlotCount = 6;
    static constexpr std::size_t kPathCapacity = 4096;

    // Empties every slot and puts the worker's thread into slot 0.
    void Reset(DWORD workerThread);
    // Puts the calling pool thread into the next free slot (1 to 5) unless it has one; its slot, or -1 when
    // the table is full.
    int RegisterPoolThread(DWORD thread);
    // The slot of the thread, or -1.
    int SlotOf(DWORD thread);
    // Sets (null: clears) the path of a slot; a path too long for the slot is cut.
    void SetPath(int slot, const char* path);
    // Copies the path of the thread's slot into `out` when the thread has a slot with a path. For the crash
    // handler: gives up (false) when the lock cannot be taken within a bounded number of tries.
    bool FindPath(DWORD thread, char* out, std::size_t size);
    int RegisteredCount();

  private:
    class Guard;
    bool TryLock(int attempts);
    void Unlock();
    int SlotOfLocked(DWORD thread) const;

    std::atomic_flag m_lock = ATOMIC_FLAG_INIT;
    int m_registered = 0;
    DWORD m_threads[kSlotCount] = {};
    char m_paths[kSlotCount][kPathCapacity] = {};
};

// The table of the running import.
ImportThreadSlots& CurrentImportSlots();
