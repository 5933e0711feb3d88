#include "media/files/jpeg/FileJPEG.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/services/CpuLevel.h"
#include "core/services/MyError.h"
#include "media/files/jpeg/JpegCodec.h"
#include "media/files/jpeg/JpegRows.h"
#include "media/image/ImgBlock.h"
#include "media/image/kernels/Resample.h"
#include "media/image/kernels/YuvConvert.h"

struct CFileJPEG::CodecState {
    jpeg_decompress_struct decompress{};
    jpeg_compress_struct compress{};
    JpegErrorManager error{};
    bool hasDecompress = false;
    bool hasCompress = false;
    bool readDone = false;

    ~CodecState() {
        // Safe after an error exit too: the library then has released the pools already.
        if (hasDecompress) jpeg_destroy_decompress(&decompress);
        if (hasCompress) jpeg_destroy_compress(&compress);
    }
};

namespace {

// Pictures beyond this many pixels are refused: a hostile header must not make us allocate gigabytes.
constexpr int64_t kMaxJpegPixels = int64_t(1) << 28;
// The most the library may allocate for one picture (progressive files buffer all their coefficients);
// beyond it the decode fails instead of exhausting memory.
constexpr long kMaxJpegCodecMemory = 512L << 20;

// A file of several scans (progressive, or sequential with one scan per component) keeps all the
// picture's coefficients, 128 bytes per block, while it decodes. With Huffman coding every block costs at
// least one bit of the first scan, so a complete file needs at most 1024 buffer bytes per file byte; twice
// that is allowed, and a file far shorter than its claim is refused rather than allowed to take memory for
// it. The floor keeps pictures of usual sizes readable whatever their length.
constexpr int64_t kCoefficientBytesPerFileByte = 2048;
constexpr int64_t kCoefficientFloor = int64_t(64) << 20;

bool CoefficientsFitTheFile(const jpeg_decompress_struct& d, bool multipleScans, int64_t fileBytes) {
    if (!multipleScans || fileBytes < 0) return true;
    int64_t blocks = 0;
    for (int c = 0; c < d.num_components; ++c)
        blocks += int64_t(d.comp_info[c].width_in_blocks) * d.comp_info[c].height_in_blocks;
    return blocks * 128 <= std::max(kCoefficientFloor, fileBytes * kCoefficientBytesPerFileByte);
}

[[noreturn]] void ThrowFormatError() {
    throw EMyFileFormatError();
}

JpegSampling SamplingOf(const jpeg_decompress_struct& d) {
    if (d.num_components == 1) return JpegSampling::Grey;
    if (d.num_components != 3) return JpegSampling::Yuv444;  // CMYK and YCCK: no chroma of their own
    const jpeg_component_info* c = d.comp_info;
    const bool halfWidth =
        c[0].h_samp_factor == 2 * c[1].h_samp_factor && c[0].h_samp_factor == 2 * c[2].h_samp_factor;
    const bool halfHeight =
        c[0].v_samp_factor == 2 * c[1].v_samp_factor && c[0].v_samp_factor == 2 * c[2].v_samp_factor;
    if (halfWidth && halfHeight) return JpegSampling::Yuv420;
    if (halfWidth && c[0].v_samp_factor == c[1].v_samp_factor) return JpegSampling::Yuv422;
    return JpegSampling::Yuv444;
}

// The largest reduction 1/k of the inverse transform whose output still covers the decode block.
int ChooseReduction(int fileWidth, int fileHeight, int width, int height) {
    for (int k : {8, 4, 2}) {
        if (width <= (fileWidth + k - 1) / k && height <= (fileHeight + k - 1) / k) return k;
    }
    return 1;
}

bool IsYuy2Surface(const CImgBlock* block) {
    return block->kind == kBlockYuy2Offscreen || block->kind == kBlockYuy2Overlay;
}

}  // namespace

CFileJPEG::CFileJPEG() = default;

CFileJPEG::~CFileJPEG() = default;

int CFileJPEG::Open(const char* path, int mode, CByteStream* given) {
    const bool attached = AttachStream(path, mode, given);
    if (!attached) return 0;
    try {
        codec = std::make_unique<CodecState>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    CodecState& state = *codec;
    InstallThrowingErrorExit(&state.error);

    if (mode != kMediaFileRead) {
        isDecompressor = 0;
        state.compress.err = &state.error.pub;
        return Guarded(state.error,
                       [&] {
                           jpeg_create_compress(&state.compress);
                           state.hasCompress = true;
                           InstallStreamDestination(&state.compress, stream);
                       })
                   ? 1
                   : 0;
    }

    jpeg_decompress_struct& d = state.decompress;
    d.err = &state.error.pub;
    bool multipleScans = false;
    const bool headerRead = Guarded(state.error, [&] {
        jpeg_create_decompress(&d);
        state.hasDecompress = true;
        d.mem->max_memory_to_use = kMaxJpegCodecMemory;
        InstallStreamSource(&d, stream);
        jpeg_read_header(&d, TRUE);
        multipleScans = jpeg_has_multiple_scans(&d);
    });
    if (!headerRead) return 0;
    width = int(d.image_width);
    height = int(d.image_height);
    bitsPerPixel = 8 * d.num_components;
    nativeLayout = bitsPerPixel > 8 ? kFormatYuv444 : kFormatGrey;
    sampling = SamplingOf(d);
    if (width <= 0 || height <= 0) return 0;
    if (int64_t(width) * height > kMaxJpegPixels) return 0;
    if (!CoefficientsFitTheFile(d, multipleScans, stream->GetLength())) return 0;
    // Only the colour models we can turn into B, G, R are accepted.
    switch (d.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
        case JCS_CMYK:
        case JCS_YCCK:
            return 1;
        default:
            return 0;
    }
}

int CFileJPEG::Read(CImgBlock* target) {
    if (!codec || !isDecompressor || !codec->hasDecompress || codec->error.failed || codec->readDone ||
        !target)
        return 0;
    codec->readDone = true;
    try {
        return ReadInto(target);
    } catch (const EMyError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CFileJPEG::ReadInto(CImgBlock* target) {
    if (target->width < 1 || target->height < 1) return 0;
    if (target->IsRgb() && target->bitsPerPixel <= 24) {
        // Decoded as 4-byte pixels, then narrowed into the caller's depth.
        CDIB wide(32, target->width, target->height, false);
        if (!wide.pixels) return 0;
        if (!ReadInto(&wide)) return 0;
        return ConvertBlockDepth(target, &wide);
    }
    if (target->IsRgb() && target->bitsPerPixel != 32) return 0;

    CYUV* planar = target->kind == kBlockYuv ? static_cast<CYUV*>(target) : nullptr;
    if (!target->IsRgb() && !planar && !IsYuy2Surface(target)) return 0;  // YV12 overlays are not decoded
    if (planar && !planar->buffer) return 0;

    jpeg_decompress_struct& d = codec->decompress;
    const int k = ChooseReduction(width, height, target->width, target->height);
    d.scale_num = 1;
    d.scale_denom = unsigned(k);
    const JpegOutput output = target->IsRgb() ? JpegOutput::Bgrx : JpegOutput::Yuv;
    ConfigureOutput(d, output, planar && planar->layout == kFormatYuv420 && sampling == JpegSampling::Yuv420);
    if (!Guarded(codec->error, [&] { jpeg_start_decompress(&d); })) ThrowFormatError();

    JpegRowReader rows(d, codec->error, output);
    const int level = CachedCpuSimdLevel();
    const int outWidth = int(d.output_width);
    const int outHeight = int(d.output_height);
    const bool sameSize = outWidth == target->width && outHeight == target->height;

    if (target->IsRgb()) {
        if (sameSize) {
            BlockLock lock(target);
            if (!lock) return 0;
            for (int y = 0; y < outHeight; ++y)
                rows.ReadBgrx(lock.pixels() + ptrdiff_t(y) * target->stride);
        } else if (!g_resampleRgbRows[level](outWidth, outHeight, target, JpegRowReader::RgbSource, &rows)) {
            return 0;
        }
    } else if (planar) {
        if (sameSize) {
            WriteYuvPlanes(rows, planar, outHeight);
        } else {
            rows.SetHalfWidthChroma(planar->HasHalfWidthChroma());
            if (!g_resampleYuvRows[level](outWidth, outHeight, planar, JpegRowReader::YuvSource, &rows))
                return 0;
        }
        if (!sameSize && sampling == JpegSampling::Grey && planar->layout != kFormatGrey) {
            std::memset(planar->uPlane, 128, size_t(planar->uSize));
            std::memset(planar->vPlane, 128, size_t(planar->vSize));
        }
    } else {
        // Packed YUY2 surfaces: straight in, or scaled through a planar 4:4:4 picture of the surface's size.
        BlockLock lock(target);
        if (!lock) return 0;
        if (sameSize) {
            for (int y = 0; y < outHeight; ++y) {
                const YuvRow row = rows.ReadYuv();
                g_packYuvRowToYuy2[level](row.y, row.u, row.v, outWidth,
                                          lock.pixels() + ptrdiff_t(y) * target->stride);
            }
        } else {
            CYUV full(target->width, target->height, kFormatYuv444);
            if (!full.buffer) return 0;
            if (!g_resampleYuvRows[level](outWidth, outHeight, &full, JpegRowReader::YuvSource, &rows))
                return 0;
            for (int y = 0; y < target->height; ++y) {
                g_packYuvRowToYuy2[level](full.yPlane + ptrdiff_t(y) * full.yPitch,
                                          full.uPlane + ptrdiff_t(y) * full.uPitch,
                                          full.vPlane + ptrdiff_t(y) * full.vPitch, target->width,
                                          lock.pixels() + ptrdiff_t(y) * target->stride);
            }
        }
    }
    const bool complete = d.output_scanline >= d.output_height;
    if (!Guarded(codec->error, [&] {
            if (complete) {
                jpeg_finish_decompress(&d);
            } else {
                jpeg_abort_decompress(&d);
            }
        }))
        ThrowFormatError();
    return 1;
}

int CFileJPEG::Write(CImgBlock* source, int quality) {
    if (!codec || isDecompressor || !codec->hasCompress || codec->error.failed || !source) return 0;
    try {
        return WriteFrom(source, quality);
    } catch (const EMyError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CFileJPEG::WriteFrom(CImgBlock* source, int quality) {
    if (source->width < 1 || source->height < 1) return 0;
    const int64_t start = stream->Tell();
    jpeg_compress_struct& c = codec->compress;
    c.image_width = JDIMENSION(source->width);
    c.image_height = JDIMENSION(source->height);

    JpegInput input;
    if (source->kind == kBlockYuv) {
        input = JpegInput::Planar;
    } else if (IsYuy2Surface(source)) {
        input = JpegInput::Yuy2;
    } else if (source->IsRgb() && source->bitsPerPixel == 32) {
        input = JpegInput::Bgrx;
    } else if (source->IsRgb() && source->bitsPerPixel == 24) {
        input = JpegInput::Bgr;
    } else if (source->IsRgb() && source->bitsPerPixel == 8) {
        input = JpegInput::Grey;
    } else {
        return 0;
    }
    ConfigureInput(c, input);
    quality = std::clamp(quality, 1, 100);
    if (!Guarded(codec->error, [&] {
            jpeg_set_defaults(&c);
            jpeg_set_quality(&c, quality, TRUE);
            jpeg_start_compress(&c, TRUE);
        }))
        ThrowFormatError();

    if (!WriteRows(c, codec->error, source, input)) ThrowFormatError();
    if (!Guarded(codec->error, [&] { jpeg_finish_compress(&c); })) ThrowFormatError();
    return int(stream->Tell() - start);
}
