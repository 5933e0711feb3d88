// The packed cloud library database: the web library file as the upload stores it under "m/" and the login
// unpacks it. Format: the 5 LZMA property bytes, the unpacked size as 8 bytes least significant first, then
// the raw LZMA stream (the classic single-file LZMA container).
#pragma once

#include <cstdint>
#include <string>

namespace cloud::layout {

inline constexpr size_t kLibraryPackHeaderBytes = 13;
// Larger unpacked sizes are refused before anything is allocated.
inline constexpr uint64_t kMaxUnpackedLibraryBytes = 4ULL << 30;

// Packs the file at `source` into `target` (replaced). false when either file fails or packing fails;
// a partly written target is removed.
bool PackLibraryFile(const std::string& source, const std::string& target);

// Unpacks `source` into `target` (replaced). false for a truncated or damaged file, a size above the limit or
// a stream that does not give exactly the recorded size; a partly written target is removed.
bool UnpackLibraryFile(const std::string& source, const std::string& target,
                       uint64_t maxBytes = kMaxUnpackedLibraryBytes);

}  // namespace cloud::layout
