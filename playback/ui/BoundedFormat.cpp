/*
 * Both variadic functions pass their arguments as a va_list to one helper, which leaves a null
 * buffer alone and otherwise lets vsnprintf cut the text, to 29 or 499 characters plus the null.
 */
#include "playback/ui/BoundedFormat.h"

#include <cstdarg>
#include <cstdio>

namespace {

char* FormatInto(char* buffer, std::size_t size, const char* format, va_list arguments) {
    if (!buffer) return buffer;
    // Emptied first, so a null format gives an empty text.
    buffer[0] = '\0';
    if (format) std::vsnprintf(buffer, size, format, arguments);
    return buffer;
}

}  // namespace

char* FormatText30(char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatInto(buffer, kFormatText30Size, format, arguments);
    va_end(arguments);
    return buffer;
}

char* FormatText500(char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatInto(buffer, kFormatText500Size, format, arguments);
    va_end(arguments);
    return buffer;
}
