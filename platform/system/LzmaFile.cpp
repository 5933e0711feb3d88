#include "platform/system/LzmaFile.h"

#include <lzma.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/base/ReplaceFile.h"

namespace platform {
namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr uint32_t kPreset = 5;
// The decoder refuses a stream whose dictionary would need more than this.
constexpr uint64_t kDecoderMemoryLimit = 256ull << 20;

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

struct StreamEnd {
    void operator()(lzma_stream* stream) const {
        lzma_end(stream);
        delete stream;
    }
};
using StreamPtr = std::unique_ptr<lzma_stream, StreamEnd>;

// Runs the coder over the whole source into the target; false on any failure or when the output passes
// the limit.
bool Pump(lzma_stream* stream, FILE* source, FILE* target, uint64_t outputLimit) {
    std::vector<uint8_t> in(kChunk), out(kChunk);
    uint64_t written = 0;
    lzma_action action = LZMA_RUN;
    stream->avail_in = 0;
    for (;;) {
        if (stream->avail_in == 0 && action == LZMA_RUN) {
            stream->next_in = in.data();
            stream->avail_in = std::fread(in.data(), 1, in.size(), source);
            if (std::ferror(source)) return false;
            if (std::feof(source)) action = LZMA_FINISH;
        }
        stream->next_out = out.data();
        stream->avail_out = out.size();
        const lzma_ret result = lzma_code(stream, action);
        const size_t produced = out.size() - stream->avail_out;
        written += produced;
        if (written > outputLimit) return false;
        if (produced && std::fwrite(out.data(), 1, produced, target) != produced) return false;
        if (result == LZMA_STREAM_END) return true;
        if (result != LZMA_OK) return false;
        // The input ended before the stream did: a cut file.
        if (action == LZMA_FINISH && stream->avail_in == 0 && produced == 0) return false;
    }
}

// The target is replaced only by the complete output: a failed run leaves the old file as it was.
bool Run(lzma_stream* stream, const std::string& sourcePath, const std::string& targetPath, uint64_t limit) {
    const FilePtr source(std::fopen(sourcePath.c_str(), "rb"));
    if (!source) return false;
    return ReplaceFileThroughStream(
               targetPath, [&](std::FILE* target) { return Pump(stream, source.get(), target, limit); }) == 0;
}

StreamPtr NewStream() {
    return StreamPtr(new lzma_stream(LZMA_STREAM_INIT));
}

}  // namespace

bool LzmaFileCompress(const std::string& sourcePath, const std::string& targetPath) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, kPreset)) return false;
    StreamPtr stream = NewStream();
    if (lzma_alone_encoder(stream.get(), &options) != LZMA_OK) return false;
    return Run(stream.get(), sourcePath, targetPath, UINT64_MAX);
}

bool LzmaFileUncompress(const std::string& sourcePath, const std::string& targetPath, uint64_t outputLimit) {
    StreamPtr stream = NewStream();
    if (lzma_alone_decoder(stream.get(), kDecoderMemoryLimit) != LZMA_OK) return false;
    return Run(stream.get(), sourcePath, targetPath, outputLimit);
}

}  // namespace platform
