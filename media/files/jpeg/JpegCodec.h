// The thin boundary between our code and libjpeg: the error manager whose exit unwinds with longjmp, the
// source and destination managers over a CByteStream, and the guard that turns a libjpeg failure into a
// false result. No C++ object with a destructor may live in a frame that a longjmp crosses, so every libjpeg
// call goes through Guarded and the C++ side decides what a failure means.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

class CByteStream;

inline constexpr int kJpegInputBufferSize = 102400;
inline constexpr int kJpegOutputBufferSize = 4096;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool failed = false;
    // The last message the library formatted (fatal or warning), kept for diagnostics.
    char lastMessage[JMSG_LENGTH_MAX] = {};
};

// The standard error manager with the exit replaced: it formats the message, destroys the codec object that
// failed and unwinds to the innermost Guarded call. Warnings are counted and kept, never printed.
void InstallThrowingErrorExit(JpegErrorManager* error);

// Runs `call` (libjpeg calls only, no objects with destructors) and reports whether it returned normally.
template <class Call>
bool Guarded(JpegErrorManager& error, Call&& call) {
    if (error.failed) return false;
    if (setjmp(error.jump) != 0) {
        error.failed = true;
        return false;
    }
    call();
    return true;
}

// Reads the stream in 102400-byte pieces; an empty stream is fatal, a stream that ends early gets an
// end-of-image marker and a warning.
void InstallStreamSource(j_decompress_ptr cinfo, CByteStream* stream);
// Writes the stream in 4096-byte pieces; a short write is fatal.
void InstallStreamDestination(j_compress_ptr cinfo, CByteStream* stream);
