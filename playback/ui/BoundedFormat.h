// printf-style formatting into fixed buffers of 30 and 500 characters: the text is cut to fit and always
// ends with a null. Returns the buffer.
#pragma once

#include <cstddef>

inline constexpr std::size_t kFormatText30Size = 30;
inline constexpr std::size_t kFormatText500Size = 500;

char* FormatText30(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* FormatText500(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
