/*
 * Packs and unpacks a library database file, holding its whole contents in memory. Packing puts
 * the unpacked size between the LZMA properties and the stream; unpacking takes it out again and
 * checks it before and after decompression. The target is opened only once the full result is
 * ready, so an earlier failure leaves an existing target as it was.
 */
#include "cloud/layout/LibraryPack.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/system/Lzma.h"

namespace cloud::layout {
namespace {

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, uint64_t limit) {
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    if (error || size > limit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read; one that has shrunk since it was measured fails here.
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

bool WriteWhole(const std::string& path, const std::vector<std::vector<uint8_t>>& parts) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto& part : parts)
            out.write(reinterpret_cast<const char*>(part.data()), static_cast<std::streamsize>(part.size()));
        // The flush brings out write errors still held in the buffer; leaving the block closes the
        // stream before the partial file is removed.
        if (out.flush()) return true;
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

}  // namespace

bool PackLibraryFile(const std::string& source, const std::string& target) {
    const auto bytes = ReadWhole(source, kMaxUnpackedLibraryBytes);
    if (!bytes) return false;
    const auto packed = platform::LzmaCompress(bytes->data(), bytes->size());
    if (!packed || packed->size() < platform::kLzmaPropertyBytes) return false;
    std::vector<uint8_t> header(packed->begin(), packed->begin() + platform::kLzmaPropertyBytes);
    // A size of 70000 (0x11170) is stored as 70 11 01 and five zero bytes.
    for (int i = 0; i < 8; ++i)
        header.push_back(static_cast<uint8_t>(static_cast<uint64_t>(bytes->size()) >> (8 * i)));
    std::vector<uint8_t> stream(packed->begin() + platform::kLzmaPropertyBytes, packed->end());
    return WriteWhole(target, {header, stream});
}

bool UnpackLibraryFile(const std::string& source, const std::string& target, uint64_t maxBytes) {
    // A packed stream is never much larger than what it holds; anything beyond that is not ours.
    const auto packed = ReadWhole(source, kLibraryPackHeaderBytes + maxBytes + maxBytes / 2 + 4096);
    if (!packed || packed->size() < kLibraryPackHeaderBytes) return false;
    uint64_t size = 0;
    for (int i = 0; i < 8; ++i)
        size |= static_cast<uint64_t>((*packed)[platform::kLzmaPropertyBytes + i]) << (8 * i);
    if (size > maxBytes) return false;
    // Drops the eight size bytes, so properties and stream are adjacent again, as LzmaCompress
    // returned them.
    std::vector<uint8_t> stream(packed->begin(), packed->begin() + platform::kLzmaPropertyBytes);
    stream.insert(stream.end(), packed->begin() + kLibraryPackHeaderBytes, packed->end());
    const auto bytes = platform::LzmaUncompress(stream.data(), stream.size(), static_cast<size_t>(size));
    if (!bytes || bytes->size() != size) return false;
    return WriteWhole(target, {*bytes});
}

}  // namespace cloud::layout
