/*
 * Runs an encoder on a replacement for the target file and turns the platform call's zero into
 * true; a null or empty path gives false before the encoder runs.
 */
#include "platform/gfx/imaging/KitFileOut.h"

#include <fcntl.h>

#include "platform/base/ReplaceFile.h"

namespace gfx {

bool WriteKitFileDescriptor(const char* path, const std::function<bool(int descriptor)>& encode) {
    if (!path || !*path) return false;
    return platform::ReplaceFile(path, [&](platform::ReplacementSink& sink) {
               // The encoder closes the descriptor it is given, so it gets a duplicate and the
               // sink's own stays open.
               const int own = fcntl(sink.Descriptor(), F_DUPFD_CLOEXEC, 0);
               return own >= 0 && encode(own);
           }) == 0;
}

bool WriteKitFile(const char* path, const std::function<bool(std::FILE* file)>& encode) {
    return path && *path && platform::ReplaceFileThroughStream(path, encode) == 0;
}

}  // namespace gfx
