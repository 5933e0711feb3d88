// A use-counted shared object: the first Acquire makes it, the Release that brings the count to 0 destroys
// it. The browse model's singletons (the tag model, the library operations) are held this way.
#pragma once

#include <memory>
#include <mutex>

namespace browse {

template <class Holder>
class SharedInstance {
  public:
    Holder& Acquire() {
        std::lock_guard lock(m_lock);
        if (!m_holder) m_holder = std::make_unique<Holder>();
        ++m_uses;
        return *m_holder;
    }
    void Release() {
        std::lock_guard lock(m_lock);
        if (m_uses <= 0) return;
        if (--m_uses == 0) m_holder.reset();
    }

  private:
    std::mutex m_lock;
    std::unique_ptr<Holder> m_holder;
    int m_uses = 0;
};

}  // namespace browse
