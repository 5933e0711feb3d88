// Feeds arbitrary bytes to the JPEG reader at every CPU level the kernel tables know: the thumbnail read
// (reduced decode fitted into a box), full-size reads into 32- and 24-bit blocks, and reads into every YUV
// layout, straight and scaled, planar and packed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/services/CpuLevel.h"
#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"
#include "media/tests/files_jpeg_yuv_util.h"

namespace {

// Pictures beyond these only cost the fuzzer time and memory; their parsing is the same.
constexpr int64_t kMaxPixels = int64_t(1) << 16;         // full-size reads
constexpr int64_t kMaxReducedPixels = int64_t(1) << 22;  // the thumbnail's reduced decode

// Opens the bytes afresh (a reader decodes once) and reads into the block.
void ReadInto(std::vector<uint8_t>& bytes, CImgBlock* block) {
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    CFileJPEG file;
    if (file.Open(nullptr, kMediaFileRead, &stream)) file.Read(block);
}

void ReadEveryWay(std::vector<uint8_t>& bytes, int width, int height) {
    if (int64_t(width) * height > kMaxReducedPixels) return;
    {
        CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
        LoadJpegScaled(160, 120, 32, true, &stream, nullptr);
    }
    if (int64_t(width) * height > kMaxPixels) return;
    for (const int bits : {32, 24}) {
        CDIB block(bits, width, height, false);
        ReadInto(bytes, &block);
    }
    const int halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
    for (const int layout : {kFormatGrey, kFormatYuv420, kFormatYuv422, kFormatYuv444}) {
        CYUV same(width, height, layout);
        ReadInto(bytes, &same);
        CYUV scaled(halfWidth + 3, halfHeight + 1, layout);  // not a reduction the decoder can do alone
        ReadInto(bytes, &scaled);
    }
    MemoryYuy2Block packed(width, height);
    ReadInto(bytes, &packed);
    MemoryYuy2Block packedScaled(halfWidth + 1, halfHeight + 2);
    ReadInto(bytes, &packedScaled);
    CDIB scaledRgb(32, halfWidth + 5, halfHeight + 3, false);
    ReadInto(bytes, &scaledRgb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.empty()) bytes.push_back(0);
    int width = 0, height = 0;
    {
        CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
        CFileJPEG file;
        if (!file.Open(nullptr, kMediaFileRead, &stream)) return 0;
        width = file.width;
        height = file.height;
    }
    const int detected = CachedCpuSimdLevel();
    for (const int level : {kSimdLevelNone, kSimdLevelSse2, kSimdLevelMmx}) {
        g_cpuSimdLevel = level;
        ReadEveryWay(bytes, width, height);
    }
    g_cpuSimdLevel = detected;
    return 0;
}
