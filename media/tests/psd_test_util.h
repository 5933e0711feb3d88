// Helpers of the PSD reader tests: a big-endian byte builder for documents made in the test, a temporary
// folder, and ImageMagick as the outside reference.
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/psd/PsdReader.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

class PsdBytes {
  public:
    PsdBytes& U8(uint32_t v) {
        data.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    PsdBytes& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    PsdBytes& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    PsdBytes& F64(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return U32(static_cast<uint32_t>(bits >> 32)).U32(static_cast<uint32_t>(bits));
    }
    PsdBytes& Text(const std::string& text) {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    PsdBytes& Bytes(const std::vector<uint8_t>& bytes) {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    PsdBytes& Zeros(size_t count) {
        data.insert(data.end(), count, 0);
        return *this;
    }
    PsdBytes& Unicode(const std::u16string& text) {
        U32(static_cast<uint32_t>(text.size()));
        for (char16_t c : text)
            U16(c);
        return *this;
    }
    // A descriptor key: text keys are length-prefixed, four-character ones come after a zero length.
    PsdBytes& Key(const std::string& key) {
        if (key.size() == 4) return U32(0).Text(key);
        return U32(static_cast<uint32_t>(key.size())).Text(key);
    }
    // Length of the block (4 bytes, patched by End) that starts here.
    size_t Begin() {
        const size_t at = data.size();
        U32(0);
        return at;
    }
    void End(size_t at) {
        const uint32_t length = static_cast<uint32_t>(data.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    }
    size_t size() const { return data.size(); }

    std::vector<uint8_t> data;
};

struct PsdDoc {
    uint16_t channels = 3;
    int32_t width = 2, height = 2;
    uint16_t depth = 8;
    uint16_t mode = 3;
    std::vector<uint8_t> colorModeData;
    std::vector<uint8_t> resources;  // resource blocks
    std::vector<uint8_t> layers;     // whole layer and mask section body (without its length)
    uint16_t compression = 0;
    std::vector<uint8_t> imageData;  // after the compression field
};

inline std::vector<uint8_t> BuildPsd(const PsdDoc& doc) {
    PsdBytes b;
    b.Text("8BPS")
        .U16(1)
        .Zeros(6)
        .U16(doc.channels)
        .U32(doc.height)
        .U32(doc.width)
        .U16(doc.depth)
        .U16(doc.mode);
    b.U32(static_cast<uint32_t>(doc.colorModeData.size())).Bytes(doc.colorModeData);
    b.U32(static_cast<uint32_t>(doc.resources.size())).Bytes(doc.resources);
    b.U32(static_cast<uint32_t>(doc.layers.size())).Bytes(doc.layers);
    b.U16(doc.compression).Bytes(doc.imageData);
    return b.data;
}

// An image resource block with an empty name.
inline std::vector<uint8_t> PsdResource(uint16_t id, const std::vector<uint8_t>& payload) {
    PsdBytes b;
    b.Text("8BIM").U16(id).U16(0).U32(static_cast<uint32_t>(payload.size())).Bytes(payload);
    if (payload.size() % 2) b.U8(0);
    return b.data;
}

inline std::vector<uint8_t> PsdZlib(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

class PsdTempDir : public test_support::TempDir {
  public:
    PsdTempDir() : TempDir("psd") {}
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = File(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The fuzz harness's seed corpus is collected from these documents (see fuzz/psd).
        if (const char* seeds = std::getenv("VISTRELLE_PSD_SEED_DIR")) {
            static int serial = 0;
            std::ofstream(std::string(seeds) + "/seed-" + std::to_string(getpid()) + "-" +
                              std::to_string(++serial) + ".psd",
                          std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        return path;
    }
};

// The bytes ImageMagick's convert writes to its standard output (a picture made or read by it).
inline std::vector<uint8_t> PsdMagickBytes(const std::string& arguments) {
    const std::string output = test_support::MagickOutput("convert", arguments);
    return {output.begin(), output.end()};
}

// Reads a document into a context owned by the caller's pointer.
struct PsdHandle {
    PsdContext* context = nullptr;
    int32_t status = 0;
    PsdHandle(const std::string& path, int32_t mode) { status = PsdOpen(path.c_str(), &context, mode); }
    ~PsdHandle() { PsdFree(context); }
    PsdHandle(const PsdHandle&) = delete;
    PsdHandle& operator=(const PsdHandle&) = delete;
    PsdContext* operator->() const { return context; }
};

// The status of reading bytes written to a file.
inline int32_t PsdStatusOf(const PsdTempDir& dir, const std::vector<uint8_t>& bytes,
                           int32_t mode = PSD_READ_ALL) {
    PsdHandle handle(dir.Write("doc.psd", bytes), mode);
    return handle.status;
}

// A tagged block of a layer record or of the layer section: signature, key, even length and data.
inline std::vector<uint8_t> PsdTagged(const std::string& key, const std::vector<uint8_t>& payload) {
    PsdBytes b;
    b.Text("8BIM").Text(key).U32(static_cast<uint32_t>(payload.size())).Bytes(payload);
    if (payload.size() % 2) b.U8(0);
    return b.data;
}

struct PsdTestChannel {
    int16_t id = 0;
    std::vector<uint8_t> data;  // compression (2 bytes) and the channel's data
};

inline std::vector<uint8_t> PsdRawChannel(const std::vector<uint8_t>& bytes) {
    PsdBytes b;
    b.U16(0).Bytes(bytes);
    return b.data;
}

struct PsdTestLayer {
    int32_t top = 0, left = 0, bottom = 1, right = 1;
    std::vector<PsdTestChannel> channels;
    std::string blendSignature = "8BIM";
    std::string blendKey = "norm";
    uint8_t opacity = 255, clipping = 0, flags = 0;
    std::vector<uint8_t> mask;    // mask data after its size
    std::vector<uint8_t> ranges;  // blending ranges after their length
    std::string name = "L";
    std::vector<uint8_t> blocks;  // tagged blocks
};

inline std::vector<uint8_t> PsdLayerRecord(const PsdTestLayer& layer) {
    PsdBytes b;
    b.U32(layer.top).U32(layer.left).U32(layer.bottom).U32(layer.right).U16(layer.channels.size());
    for (const PsdTestChannel& c : layer.channels)
        b.U16(c.id).U32(static_cast<uint32_t>(c.data.size()));
    b.Text(layer.blendSignature)
        .Text(layer.blendKey)
        .U8(layer.opacity)
        .U8(layer.clipping)
        .U8(layer.flags)
        .U8(0);
    const size_t extra = b.Begin();
    b.U32(static_cast<uint32_t>(layer.mask.size())).Bytes(layer.mask);
    b.U32(static_cast<uint32_t>(layer.ranges.size())).Bytes(layer.ranges);
    b.U8(static_cast<uint32_t>(layer.name.size())).Text(layer.name);
    b.Zeros(((layer.name.size() + 4) & ~size_t(3)) - 1 - layer.name.size());
    b.Bytes(layer.blocks);
    b.End(extra);
    return b.data;
}

// The layer info (with its length) of the layers; `count` overrides the stored layer count.
inline std::vector<uint8_t> PsdLayerInfo(const std::vector<PsdTestLayer>& layers, int count = INT32_MIN) {
    PsdBytes b;
    const size_t length = b.Begin();
    b.U16(static_cast<uint16_t>(count == INT32_MIN ? int(layers.size()) : count));
    for (const PsdTestLayer& layer : layers)
        b.Bytes(PsdLayerRecord(layer));
    for (const PsdTestLayer& layer : layers) {
        for (const PsdTestChannel& c : layer.channels)
            b.Bytes(c.data);
    }
    if ((b.size() - 4) % 2) b.U8(0);
    b.End(length);
    return b.data;
}

// A layer and mask section body: layer info, an empty global mask, then extra tagged blocks.
inline std::vector<uint8_t> PsdLayerSection(const std::vector<uint8_t>& layerInfo,
                                            const std::vector<uint8_t>& extraBlocks = {}) {
    PsdBytes b;
    b.Bytes(layerInfo).U32(0).Bytes(extraBlocks);
    return b.data;
}
