// Small text helpers of the shell's windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text as it fits a buffer of bufferSize bytes (terminator included): whole when it fits, else cut to
// bufferSize - 4 bytes (never inside a UTF-8 sequence) followed by "...".
std::string TruncateWithEllipsis(std::string_view text, std::size_t bufferSize);
// The same written into the buffer (nothing for a null buffer or a size of 0).
void TruncateWithEllipsis(const char* text, char* buffer, std::size_t bufferSize);
