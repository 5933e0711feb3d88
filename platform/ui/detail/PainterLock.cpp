/*
 * Implements a recursive lock as an owner and a depth, guarded by a mutex that is held briefly
 * rather than for as long as the lock itself. Other threads sleep until the depth is back at zero,
 * so each lock needs its own unlock on the same thread.
 */
#include "platform/ui/detail/PainterLock.h"

#include <cassert>

namespace platform::ui::detail {

void PainterLock::lock() {
    std::unique_lock guard(m_mutex);
    const std::thread::id me = std::this_thread::get_id();
    if (m_depth > 0 && m_owner == me) {
        ++m_depth;
        return;
    }
    ++m_waiting;
    // Waiting lets go of m_mutex, which unlock needs to bring the depth down.
    m_free.wait(guard, [&] { return m_depth == 0; });
    --m_waiting;
    m_owner = me;
    m_depth = 1;
}

void PainterLock::unlock() {
    std::lock_guard guard(m_mutex);
    assert(m_depth > 0 && m_owner == std::this_thread::get_id());
    if (--m_depth > 0) return;
    m_owner = {};
    m_free.notify_one();
}

bool PainterLock::HeldByThisThread() const {
    std::lock_guard guard(m_mutex);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

int PainterLock::Waiting() const {
    std::lock_guard guard(m_mutex);
    return m_waiting;
}

PainterLock& Painters() {
    static PainterLock lock;
    return lock;
}

}  // namespace platform::ui::detail
