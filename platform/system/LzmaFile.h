// The LZMA file codec of the cloud library database object: the ".lzma" container (5 property bytes, the
// 64-bit little-endian unpacked size or all ones for "unknown, ended by the end marker", then the LZMA1
// stream), streamed from file to file. Packing writes an unknown size and the end marker; unpacking takes
// either form. `xz --format=lzma` reads and writes the same files.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Packs the source file into the target file, replaced only by the complete output (platform::ReplaceFile).
// False on a read, write or encoder failure, which leaves the old target as it was.
bool LzmaFileCompress(const std::string& sourcePath, const std::string& targetPath);

// Unpacks into the target file (replaced). False for a broken or cut stream, a dictionary above the decoder's
// memory limit, an output beyond outputLimit bytes, or a read or write failure; the old target then stays.
bool LzmaFileUncompress(const std::string& sourcePath, const std::string& targetPath, uint64_t outputLimit);

}  // namespace platform
