#include "media/edit/JpegLosslessTransform.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/services/MemStream.h"
#include "media/files/exif/ExifLayout.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/jpeg/JpegCodec.h"

namespace {

// A decompressor and a compressor sharing one error manager. A libjpeg failure unwinds to the innermost
// Guarded call; both objects are destroyed here whatever happened (destroying twice is harmless).
struct TransformCodecs {
    JpegErrorManager error;
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};

    TransformCodecs() {
        InstallThrowingErrorExit(&error);
        source.err = &error.pub;
        target.err = &error.pub;
    }
    ~TransformCodecs() {
        jpeg_destroy_compress(&target);
        jpeg_destroy_decompress(&source);
    }
    TransformCodecs(const TransformCodecs&) = delete;
    TransformCodecs& operator=(const TransformCodecs&) = delete;
};

bool ReadHeader(TransformCodecs& codecs, const uint8_t* jpeg, size_t size) {
    return Guarded(codecs.error, [&] {
        jpeg_create_decompress(&codecs.source);
        jpeg_mem_src(&codecs.source, jpeg, static_cast<unsigned long>(size));
        jpeg_read_header(&codecs.source, TRUE);
    });
}

bool IsPerfect(const jpeg_decompress_struct& source, PictureTransform transform) {
    const unsigned mcuWidth = unsigned(source.max_h_samp_factor) * DCTSIZE;
    const unsigned mcuHeight = unsigned(source.max_v_samp_factor) * DCTSIZE;
    return (!transform.mirrorX || source.image_width % mcuWidth == 0) &&
           (!transform.mirrorY || source.image_height % mcuHeight == 0);
}

// The coefficient arrays of the result, sized for the transformed components (requested before the source's
// coefficients are read, so that one realisation allocates them all).
void RequestTargetArrays(jpeg_decompress_struct& source, PictureTransform transform,
                         jvirt_barray_ptr* arrays) {
    for (int ci = 0; ci < source.num_components; ++ci) {
        const jpeg_component_info& c = source.comp_info[ci];
        const int hSamp = transform.transpose ? c.v_samp_factor : c.h_samp_factor;
        const int vSamp = transform.transpose ? c.h_samp_factor : c.v_samp_factor;
        JDIMENSION width = transform.transpose ? c.height_in_blocks : c.width_in_blocks;
        JDIMENSION height = transform.transpose ? c.width_in_blocks : c.height_in_blocks;
        width = JDIMENSION((width + JDIMENSION(hSamp) - 1) / JDIMENSION(hSamp) * JDIMENSION(hSamp));
        height = JDIMENSION((height + JDIMENSION(vSamp) - 1) / JDIMENSION(vSamp) * JDIMENSION(vSamp));
        arrays[ci] = (*source.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&source), JPOOL_IMAGE,
                                                        TRUE, width, height, JDIMENSION(vSamp));
    }
}

// Fills the target arrays from the source's: block positions move with the transform, coefficients
// transpose with it, and the odd frequencies along a mirrored axis change sign. Padding blocks past the
// picture on an unmirrored axis come from the source's padding at the same place.
void MoveCoefficients(jpeg_decompress_struct& source, jvirt_barray_ptr* sourceArrays,
                      jvirt_barray_ptr* targetArrays, PictureTransform transform) {
    auto common = reinterpret_cast<j_common_ptr>(&source);
    for (int ci = 0; ci < source.num_components; ++ci) {
        const jpeg_component_info& c = source.comp_info[ci];
        const JDIMENSION sourceWidth = (c.width_in_blocks + JDIMENSION(c.h_samp_factor) - 1) /
                                       JDIMENSION(c.h_samp_factor) * JDIMENSION(c.h_samp_factor);
        const JDIMENSION sourceHeight = (c.height_in_blocks + JDIMENSION(c.v_samp_factor) - 1) /
                                        JDIMENSION(c.v_samp_factor) * JDIMENSION(c.v_samp_factor);
        // A mirrored axis is whole MCUs long (IsPerfect), so the picture's blocks fill it exactly.
        const JDIMENSION mirrorWidth = c.width_in_blocks, mirrorHeight = c.height_in_blocks;
        const JDIMENSION targetWidth = transform.transpose ? sourceHeight : sourceWidth;
        const JDIMENSION targetHeight = transform.transpose ? sourceWidth : sourceHeight;
        for (JDIMENSION ty = 0; ty < targetHeight; ++ty) {
            JBLOCKROW row = (*source.mem->access_virt_barray)(common, targetArrays[ci], ty, 1, TRUE)[0];
            for (JDIMENSION tx = 0; tx < targetWidth; ++tx) {
                JDIMENSION sx = transform.transpose ? ty : tx;
                JDIMENSION sy = transform.transpose ? tx : ty;
                if (transform.mirrorX) sx = sx < mirrorWidth ? mirrorWidth - 1 - sx : sx;
                if (transform.mirrorY) sy = sy < mirrorHeight ? mirrorHeight - 1 - sy : sy;
                JCOEF* out = row[tx];
                if (sx >= sourceWidth || sy >= sourceHeight) {
                    std::fill(out, out + DCTSIZE2, JCOEF(0));
                    continue;
                }
                const JCOEF* in =
                    (*source.mem->access_virt_barray)(common, sourceArrays[ci], sy, 1, FALSE)[0][sx];
                for (int v = 0; v < DCTSIZE; ++v) {
                    for (int u = 0; u < DCTSIZE; ++u) {
                        // Target frequency (u across, v down) comes from the source's (su, sv).
                        const int su = transform.transpose ? v : u;
                        const int sv = transform.transpose ? u : v;
                        const bool negate =
                            (transform.mirrorX && (su & 1)) != (transform.mirrorY && (sv & 1));
                        const JCOEF value = in[sv * DCTSIZE + su];
                        out[v * DCTSIZE + u] = negate ? JCOEF(-value) : value;
                    }
                }
            }
        }
    }
}

// The source's coding parameters for the transformed picture: sizes, sampling and quantisation tables
// transposed with it.
void SetTargetParameters(TransformCodecs& codecs, PictureTransform transform) {
    jpeg_compress_struct& target = codecs.target;
    jpeg_copy_critical_parameters(&codecs.source, &target);
    target.write_JFIF_header = FALSE;  // the source's own APP0, if any, travels with the segments
    target.write_Adobe_marker = FALSE;
    target.optimize_coding = TRUE;
    if (codecs.source.progressive_mode) jpeg_simple_progression(&target);
    if (!transform.transpose) return;
    std::swap(target.image_width, target.image_height);
    for (int ci = 0; ci < target.num_components; ++ci)
        std::swap(target.comp_info[ci].h_samp_factor, target.comp_info[ci].v_samp_factor);
    for (JQUANT_TBL* table : target.quant_tbl_ptrs) {
        if (!table) continue;
        for (int v = 0; v < DCTSIZE; ++v)
            for (int u = v + 1; u < DCTSIZE; ++u)
                std::swap(table->quantval[v * DCTSIZE + u], table->quantval[u * DCTSIZE + v]);
    }
}

constexpr size_t kMostSegmentPayload = 0xFFFF - 2;

std::optional<std::string> Transform(const uint8_t* jpeg, size_t size, PictureTransform transform,
                                     bool withThumbnail);

// Whether a JPEG's bytes can hold the blocks its header states. A Huffman-coded scan spends at least one bit
// on every block (its DC difference), so a picture stating more is mostly not there, and turning it would
// allocate coefficients for a picture far larger than its data. An arithmetic-coded one is held to what a
// segment can carry: turned, it is Huffman-coded and must fit in one.
bool HoldsItsBlocks(const uint8_t* jpeg, size_t size) {
    TransformCodecs codecs;
    if (!ReadHeader(codecs, jpeg, size)) return false;
    uint64_t blocks = 0;
    for (int ci = 0; ci < codecs.source.num_components; ++ci) {
        const jpeg_component_info& c = codecs.source.comp_info[ci];
        blocks += uint64_t(c.width_in_blocks) * c.height_in_blocks;
    }
    const uint64_t bytes = codecs.source.arith_code ? kMostSegmentPayload : size;
    return blocks <= 8 * bytes;
}

// A thumbnail transformed by decoding and encoding again (its partial MCUs would move otherwise).
std::optional<std::string> ReencodeTransformed(std::string_view jpeg, PictureTransform transform) {
    std::string copy(jpeg);
    CMemStream in(copy.data(), int(copy.size()));
    auto picture = LoadJpegScaled(-1, -1, 32, true, &in, nullptr);
    if (!picture) return std::nullopt;
    auto turned = CreateBlock(nullptr, 32, transform.transpose ? picture->height : picture->width,
                              transform.transpose ? picture->width : picture->height, false);
    if (!turned || !TransformBlockInto(turned.get(), picture.get(), transform)) return std::nullopt;
    const int quality = EstimateJpegQuality(reinterpret_cast<const uint8_t*>(copy.data()), copy.size());
    CMemStream out(nullptr, 16 * 1024);
    if (!WriteBlockAsJpeg(turned.get(), nullptr, quality ? quality : 90, &out)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.Tell()));
}

void TurnThumbnail(std::vector<JpegSegment>& segments, PictureTransform transform) {
    if (transform.IsIdentity()) return;
    for (JpegSegment& segment : segments) {
        const auto* data = reinterpret_cast<const uint8_t*>(segment.payload.data());
        if (segment.marker != 0xE1 || !IsExifPayload(data, segment.payload.size())) continue;
        ReplaceExifThumbnail(segment.payload, kMostSegmentPayload, [&](std::string_view thumbnail) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(thumbnail.data());
            // One whose data is not there is left as it is.
            if (!HoldsItsBlocks(bytes, thumbnail.size())) return std::optional<std::string>();
            // A thumbnail's own thumbnail is never turned: hostile data cannot nest the work.
            auto turned = Transform(bytes, thumbnail.size(), transform, false);
            return turned ? turned : ReencodeTransformed(thumbnail, transform);
        });
        return;  // the first EXIF segment is the one readers take
    }
}

std::optional<std::string> Transform(const uint8_t* jpeg, size_t size, PictureTransform transform,
                                     bool withThumbnail) {
    if (!jpeg || size < 4) return std::nullopt;
    TransformCodecs codecs;
    if (!ReadHeader(codecs, jpeg, size) || !IsPerfect(codecs.source, transform)) return std::nullopt;
    const int width = int(transform.transpose ? codecs.source.image_height : codecs.source.image_width);
    const int height = int(transform.transpose ? codecs.source.image_width : codecs.source.image_height);
    std::vector<JpegSegment> segments =
        SegmentsForRewrittenPicture(ReadJpegMetadata(jpeg, size), width, height);
    if (withThumbnail) TurnThumbnail(segments, transform);
    for (const JpegSegment& segment : segments)
        if (segment.payload.size() > kMostSegmentPayload) return std::nullopt;

    // Ours whatever the compressor wrote before a failure (a buffer libjpeg grew itself would be freed by
    // it behind our back).
    CMemStream output(nullptr, 64 * 1024);
    // Plain arrays: no object with a destructor may live where a libjpeg failure unwinds.
    jvirt_barray_ptr targetArrays[MAX_COMPONENTS] = {};
    jvirt_barray_ptr* sourceArrays = nullptr;
    const bool done = Guarded(codecs.error, [&] {
        RequestTargetArrays(codecs.source, transform, targetArrays);
        sourceArrays = jpeg_read_coefficients(&codecs.source);
        jpeg_create_compress(&codecs.target);
        InstallStreamDestination(&codecs.target, &output);
        SetTargetParameters(codecs, transform);
        MoveCoefficients(codecs.source, sourceArrays, targetArrays, transform);
        jpeg_write_coefficients(&codecs.target, targetArrays);
        for (const JpegSegment& segment : segments)
            jpeg_write_marker(&codecs.target, segment.marker,
                              reinterpret_cast<const JOCTET*>(segment.payload.data()),
                              unsigned(segment.payload.size()));
        jpeg_finish_compress(&codecs.target);
        jpeg_finish_decompress(&codecs.source);
    });
    if (!done || output.Tell() < 4) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(output.GetData()), size_t(output.Tell()));
}

}  // namespace

bool CanTransformJpegLosslessly(const uint8_t* jpeg, size_t size, PictureTransform transform) {
    if (!jpeg || size < 4) return false;
    TransformCodecs codecs;
    return ReadHeader(codecs, jpeg, size) && IsPerfect(codecs.source, transform);
}

std::optional<std::string> TransformJpegLosslessly(const uint8_t* jpeg, size_t size,
                                                   PictureTransform transform) {
    return Transform(jpeg, size, transform, true);
}

void TransformExifThumbnail(std::vector<JpegSegment>& segments, PictureTransform transform) {
    TurnThumbnail(segments, transform);
}

int EstimateJpegQuality(const uint8_t* jpeg, size_t size) {
    // The example luminance table of the JPEG standard, which encoders scale by quality.
    static constexpr int kStandardLuminance[DCTSIZE2] = {
        16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
        69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
        81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
    if (!jpeg || size < 4) return 0;
    TransformCodecs codecs;
    if (!ReadHeader(codecs, jpeg, size)) return 0;
    const JQUANT_TBL* table = codecs.source.quant_tbl_ptrs[0];
    if (!table) return 0;
    long sum = 0, standard = 0;
    for (int i = 0; i < DCTSIZE2; ++i) {
        sum += long(table->quantval[i]) * 100;
        standard += kStandardLuminance[i];
    }
    const long scale = (sum + standard / 2) / standard;  // the encoder's percentage scale
    const long quality = scale <= 100 ? (200 - scale + 1) / 2 : 5000 / std::max(scale, 1L);
    return int(std::clamp(quality, 1L, 100L));
}
