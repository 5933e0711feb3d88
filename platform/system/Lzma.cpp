/*
 * Packs bytes into the LZMA properties followed by a raw LZMA1 stream, and unpacks that form up to
 * a limit set by the caller. Both directions hand the codec all input at once and grow the output
 * in chunks, trimming the unused part after each step. The uncompressed length is not stored.
 */
#include "platform/system/Lzma.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

constexpr uint32_t kDefaultPreset = 5;
constexpr size_t kChunk = 64 * 1024;
// The smallest dictionary the codec accepts.
constexpr uint32_t kMinDictionary = 4096;

// lzma_end frees only the codec's inner memory, so the struct itself needs its own delete.
struct StreamCloser {
    void operator()(lzma_stream* stream) const {
        lzma_end(stream);
        delete stream;
    }
};
using StreamPtr = std::unique_ptr<lzma_stream, StreamCloser>;

StreamPtr NewStream() {
    return StreamPtr(new lzma_stream(LZMA_STREAM_INIT));
}

}  // namespace

std::optional<std::vector<uint8_t>> LzmaCompress(const uint8_t* bytes, size_t count) {
    lzma_options_lzma options;
    // Unlike most liblzma calls, this one returns true on failure.
    if (lzma_lzma_preset(&options, kDefaultPreset)) return std::nullopt;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::vector<uint8_t> packed(kLzmaPropertyBytes);
    if (lzma_properties_encode(&filters[0], packed.data()) != LZMA_OK) return std::nullopt;

    StreamPtr stream = NewStream();
    if (lzma_raw_encoder(stream.get(), filters) != LZMA_OK) return std::nullopt;
    stream->next_in = bytes;
    stream->avail_in = count;
    for (;;) {
        const size_t used = packed.size();
        packed.resize(used + kChunk);
        stream->next_out = packed.data() + used;
        stream->avail_out = kChunk;
        const lzma_ret result = lzma_code(stream.get(), LZMA_FINISH);
        // Drops the part of the chunk the codec left unused: after 1000 bytes written, avail_out
        // is 64536 and that much is cut off.
        packed.resize(packed.size() - stream->avail_out);
        if (result == LZMA_STREAM_END) return packed;
        if (result != LZMA_OK) return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> LzmaUncompress(const uint8_t* bytes, size_t count, size_t outputLimit) {
    if (!bytes || count < kLzmaPropertyBytes) return std::nullopt;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, bytes, kLzmaPropertyBytes) != LZMA_OK)
        return std::nullopt;
    // The decoder never looks back further than the output it may write, so a larger dictionary named by the
    // properties is not allocated.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    const size_t needed = std::max<size_t>(outputLimit, kMinDictionary);
    // With a limit of 1000 and a stated dictionary of 8 MiB, needed is 4096 and the dictionary
    // shrinks to that. The cast cannot overflow, as needed is below a 32-bit value here.
    if (options->dict_size > needed) options->dict_size = static_cast<uint32_t>(needed);
    StreamPtr stream = NewStream();
    const lzma_ret started = lzma_raw_decoder(stream.get(), filters);
    // lzma_properties_decode allocated the options with malloc, as no allocator was given. Freeing
    // them before the check covers both outcomes.
    std::free(filters[0].options);
    if (started != LZMA_OK) return std::nullopt;

    std::vector<uint8_t> text;
    stream->next_in = bytes + kLzmaPropertyBytes;
    stream->avail_in = count - kLzmaPropertyBytes;
    for (;;) {
        // One byte of room past the limit tells a text of exactly the limit from a longer one.
        const size_t used = text.size();
        // used never exceeds the limit here, so room is at least 1. With a limit of 100, the first
        // room is 101: a text of 100 leaves one byte free, a longer one fills it and is refused.
        const size_t room = std::min(kChunk, outputLimit + 1 - used);
        text.resize(used + room);
        stream->next_out = text.data() + used;
        stream->avail_out = room;
        const lzma_ret result = lzma_code(stream.get(), LZMA_RUN);
        text.resize(text.size() - stream->avail_out);
        if (text.size() > outputLimit) return std::nullopt;
        if (result == LZMA_STREAM_END) return text;
        if (result != LZMA_OK) return std::nullopt;
        // A stream without an end marker ends with its input.
        if (stream->avail_in == 0 && stream->avail_out > 0) return text;
    }
}

}  // namespace platform
