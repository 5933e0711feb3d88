#include "platform/system/ThreadAltStack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <memory>

namespace platform::crash_handler {
namespace {

// Room for writing the report and for a callback that does modest work (the callback runs on this stack).
constexpr std::size_t kStackSize = 512 * 1024;

thread_local std::unique_ptr<ThreadAltStack> t_altStack;

}  // namespace

ThreadAltStack::ThreadAltStack() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mappingSize_ = kStackSize + page;
    void* mapping =
        mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return;
    mapping_ = mapping;
    // The lowest page stays inaccessible: an overflow of this stack faults instead of writing past it.
    mprotect(mapping_, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping_) + page;
    stack.ss_size = kStackSize;
    installed_ = sigaltstack(&stack, &previous_) == 0;
}

ThreadAltStack::~ThreadAltStack() {
    // A crash callback that ends the process with exit() runs the thread's destructors on this very stack:
    // it must stay.
    stack_t current{};
    if (installed_ && sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK)) return;
    if (installed_) {
        // Gives back the stack that was there before (or none).
        if (previous_.ss_sp == nullptr) previous_.ss_flags = SS_DISABLE;
        previous_.ss_flags &= SS_DISABLE;
        sigaltstack(&previous_, nullptr);
    }
    if (mapping_) munmap(mapping_, mappingSize_);
}

bool InstallThreadAltStack() {
    if (!t_altStack) {
        auto stack = std::make_unique<ThreadAltStack>();
        if (!stack->Installed()) return false;
        t_altStack = std::move(stack);
    }
    return true;
}

void RemoveThreadAltStack() {
    t_altStack.reset();
}

}  // namespace platform::crash_handler
