// The file an encoder writes: filled as a temporary beside the target, which replaces the target only once
// the encoder finished and every byte reached the disk. A failed encode, a full disk or a crash leaves the
// old file (often the user's original picture) as it was, and nothing beside it.
#pragma once

#include <cstdio>
#include <functional>

namespace gfx {

// The encoder writes through a stdio stream, which is closed for it; false abandons the file.
bool WriteKitFile(const char* path, const std::function<bool(std::FILE* file)>& encode);
// For a library that takes a descriptor and closes it itself (libtiff): it gets a descriptor of its own on
// the temporary file.
bool WriteKitFileDescriptor(const char* path, const std::function<bool(int descriptor)>& encode);

}  // namespace gfx
