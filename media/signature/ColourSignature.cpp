#include "media/signature/ColourSignature.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/services/CpuLevel.h"
#include "media/image/BlockBlit.h"
#include "media/image/ImgBlock.h"
#include "media/image/kernels/ResampleCore.h"

namespace {

// The reduction to 128 x 128 always uses the same resampler, whatever the CPU level: the kernel tables pick
// a nearest-neighbour or a fixed-point average by level, and either would give another signature for the same
// picture on another processor (and the fixed-point one darkens: white would not stay 255). The exact area
// average in doubles serves both RGB and YUV pictures.
bool UseSse2() {
    return CachedCpuSimdLevel() == kSimdLevelSse2;
}

// Three channel arrays of the reduced picture.
struct Channels {
    std::vector<double> first = std::vector<double>(kSignatureValues);
    std::vector<double> second = std::vector<double>(kSignatureValues);
    std::vector<double> third = std::vector<double>(kSignatureValues);
};

// The block as a 32-bit 128 x 128 picture, stretched without keeping the aspect.
std::unique_ptr<CDIB> ReduceToRgb(CImgBlock* block) {
    std::unique_ptr<CImgBlock> converted;
    CImgBlock* source = block;
    if (!block->IsRgb()) {
        // Packed YUV surfaces: converted to RGB at their own size first.
        auto rgb = std::make_unique<CDIB>(32, block->width, block->height, true);
        if (!rgb->pixels || !StretchBltBlock(rgb.get(), nullptr, block, nullptr)) return nullptr;
        converted = std::move(rgb);
    } else if (block->bitsPerPixel != 32) {
        converted = CreateConvertedBlock(32, block);
        if (!converted) return nullptr;
    }
    if (converted) source = converted.get();

    auto reduced = std::make_unique<CDIB>(32, kSignatureSide, kSignatureSide, true);
    if (!reduced->pixels) return nullptr;
    BlockLock from(source), to(reduced.get());
    if (!from || !to) return nullptr;
    const PlaneGeometry geometry{source->width, source->height, kSignatureSide, kSignatureSide, 4};
    const int sourceStride = source->stride;
    const bool scaled = ScalePlaneExact(
        geometry, [&](int row) { return from.pixels() + ptrdiff_t(row) * sourceStride; },
        [&](int row) { return to.pixels() + ptrdiff_t(row) * reduced->stride; });
    if (!scaled) return nullptr;
    return reduced;
}

int SignatureOfRgbBlock(CImgBlock* block, double (&signature)[3]) {
    auto reduced = ReduceToRgb(block);
    if (!reduced) return 0;
    BlockLock lock(reduced.get());
    if (!lock) return 0;
    Channels channels;  // B, G, R
    double* blue = channels.first.data();
    double* green = channels.second.data();
    double* red = channels.third.data();
    for (int y = 0; y < kSignatureSide; ++y) {
        const uint8_t* pixel = lock.pixels() + ptrdiff_t(y) * reduced->stride;
        for (int x = 0; x < kSignatureSide; ++x, pixel += 4) {
            const int i = y * kSignatureSide + x;
            blue[i] = pixel[0];
            green[i] = pixel[1];
            red[i] = pixel[2];
        }
    }
    SignatureFromRgb(red, green, blue);
    signature[0] = red[0];
    signature[1] = green[0];
    signature[2] = blue[0];
    return 1;
}

// Scales one plane (width x height samples, pitch bytes apart) into a packed 128 x 128 array.
bool ReducePlane(const uint8_t* plane, int width, int height, int pitch, uint8_t* out) {
    if (!plane || width < 1 || height < 1) return false;
    const PlaneGeometry geometry{width, height, kSignatureSide, kSignatureSide, 1};
    return ScalePlaneExact(
        geometry, [&](int row) { return plane + ptrdiff_t(row) * pitch; },
        [&](int row) { return out + ptrdiff_t(row) * kSignatureSide; });
}

// Every planar layout is reduced plane by plane to 128 x 128 at 4:4:4; a grey picture has neutral chroma.
int SignatureOfYuvBlock(CYUV* block, double (&signature)[3]) {
    uint8_t* buffer = nullptr;
    if (block->Lock(&buffer) != S_OK || !block->yPlane) return 0;
    std::vector<uint8_t> planes(3 * size_t(kSignatureValues), 128);
    uint8_t* y = planes.data();
    uint8_t* u = y + kSignatureValues;
    uint8_t* v = u + kSignatureValues;
    bool ok = ReducePlane(block->yPlane, block->width, block->height, block->yPitch, y);
    if (ok && block->layout != kFormatGrey) {
        const int chromaWidth = block->HasHalfWidthChroma() ? std::max(block->width / 2, 1) : block->width;
        const int chromaHeight =
            block->HasHalfHeightChroma() ? std::max(block->height / 2, 1) : block->height;
        ok = ReducePlane(block->uPlane, chromaWidth, chromaHeight, block->uPitch, u) &&
             ReducePlane(block->vPlane, chromaWidth, chromaHeight, block->vPitch, v);
    }
    block->Unlock();
    if (!ok) return 0;

    Channels channels;  // I, Y, Q
    SignatureFromYuv(channels.first.data(), y, u, v, channels.second.data(), channels.third.data());
    signature[0] = channels.second[0];
    signature[1] = channels.first[0];
    signature[2] = channels.third[0];
    return 1;
}

}  // namespace

void SignatureFromRgb(double* r, double* g, double* b) {
    if (UseSse2()) {
        SignatureFromRgbSse2(r, g, b);
    } else {
        SignatureFromRgbPlain(r, g, b);
    }
}

void SignatureFromYuv(double* iOut, const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                      double* yOut, double* qOut) {
    if (UseSse2()) {
        SignatureFromYuvSse2(iOut, yPlane, uPlane, vPlane, yOut, qOut);
    } else {
        SignatureFromYuvPlain(iOut, yPlane, uPlane, vPlane, yOut, qOut);
    }
}

int ComputeImageSignature(CImgBlock* block, double (&signature)[3]) {
    if (!block || block->width < 1 || block->height < 1) return 0;
    if (block->kind == kBlockYuv) {
        auto* yuv = dynamic_cast<CYUV*>(block);
        if (!yuv) return 0;
        return SignatureOfYuvBlock(yuv, signature);
    }
    return SignatureOfRgbBlock(block, signature);
}
