#include "platform/gfx/imaging/KitFileOut.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/ReplaceFile.h"

namespace gfx {

bool WriteKitFileDescriptor(const char* path, const std::function<bool(int descriptor)>& encode) {
    if (!path || !*path) return false;
    return platform::ReplaceFile(path, [&](platform::ReplacementSink& sink) {
               const int own = fcntl(sink.Descriptor(), F_DUPFD_CLOEXEC, 0);
               return own >= 0 && encode(own);
           }) == 0;
}

bool WriteKitFile(const char* path, const std::function<bool(std::FILE* file)>& encode) {
    return WriteKitFileDescriptor(path, [&](int descriptor) {
        std::FILE* file = fdopen(descriptor, "wb");
        if (!file) {
            close(descriptor);
            return false;
        }
        const bool encoded = encode(file);
        // The stream's last bytes leave its buffer only here: a failed close is a failed write.
        return std::fclose(file) == 0 && encoded;
    });
}

}  // namespace gfx
