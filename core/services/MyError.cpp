/*
 * Manages the text block behind the error classes: Format allocates it on first use, copying
 * duplicates it and ShowMessage displays it. Allocations are nothrow, so running out of memory
 * costs the text instead of raising another exception.
 */
#include "core/services/MyError.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/base/Win32.h"

namespace {

// Copies get a full text block too, so a later Format on the copy stays within its block.
std::unique_ptr<char[]> CopyText(const char* source) {
    if (!source) return nullptr;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[EMyError::kTextCapacity]);
    if (!copy) return nullptr;
    // Stopping at 1023 characters leaves the last byte of the block for the terminator.
    const size_t length = strnlen(source, EMyError::kTextCapacity - 1);
    std::memcpy(copy.get(), source, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

EMyError::EMyError(const EMyError& other) : std::exception(other), text(CopyText(other.text.get())) {}

EMyError& EMyError::operator=(const EMyError& other) {
    // Without the self-check, a failed allocation during self-assignment would wipe the object's
    // own text.
    if (this != &other) text = CopyText(other.text.get());
    return *this;
}

void EMyError::Format(const char* format, ...) {
    if (!text) {
        text.reset(new (std::nothrow) char[kTextCapacity]);
        if (!text) return;
        text[kTextCapacity - 1] = '\0';
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.get(), kTextCapacity, format, args);
    va_end(args);
}

void EMyError::ShowMessage(HWND owner, const char* caption) const {
    if (!text || text[0] == '\0') return;
    MessageBoxA(owner, text.get(), caption, MB_SETFOREGROUND | MB_ICONERROR);
}
