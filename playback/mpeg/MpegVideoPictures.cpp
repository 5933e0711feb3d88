// The frame stores: allocation, which store a picture is decoded into, the display picture and its output
// as planes or converted into a caller's buffer.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/services/CpuLevel.h"
#include "media/image/kernels/YuvConvert.h"
#include "playback/mpeg/MpegPictureOutput.h"
#include "playback/mpeg/MpegVideoDecoder.h"

namespace mpeg {
namespace {

// One allocation holds all three planes. The pointers in `planes` do not own it, so they are valid
// only while the returned buffer lives.
AlignedBuffer AllocatePlanes(const PlaneSizes& sizes, Planes& planes) {
    const std::size_t luma =
        static_cast<std::size_t>(sizes.lumaWidth) * static_cast<std::size_t>(sizes.lumaHeight);
    const std::size_t chroma =
        static_cast<std::size_t>(sizes.chromaWidth) * static_cast<std::size_t>(sizes.chromaHeight);
    // Each plane starts on a 16-byte boundary.
    const std::size_t lumaBytes = (luma + 15) & ~std::size_t{15};
    // A 45 x 30 chroma plane has 1350 bytes and takes 1360.
    const std::size_t chromaBytes = (chroma + 15) & ~std::size_t{15};
    AlignedBuffer memory(new (std::align_val_t{16}) std::uint8_t[lumaBytes + 2 * chromaBytes]);
    planes.plane[0] = memory.get();
    planes.plane[1] = memory.get() + lumaBytes;
    planes.plane[2] = memory.get() + lumaBytes + chromaBytes;
    return memory;
}

// Moves each plane down one row, to the first row of the bottom field.
Planes WithRowOffset(const Planes& planes, const PlaneSizes& sizes) {
    return {{planes.plane[0] + sizes.lumaWidth, planes.plane[1] + sizes.chromaWidth,
             planes.plane[2] + sizes.chromaWidth}};
}

}  // namespace

// Needs the dimensions from Open. A shift of 2 turns a coded width of 720 into 180 and a
// macroblock into 4 x 4 pixels.
void MpegVideoDecoder::SetOutput(int shift, int format, int stride) {
    scaleShift = std::clamp(shift, 0, 3);
    lumaWidth = codedWidth >> scaleShift;
    lumaHeight = codedHeight >> scaleShift;
    chromaWidth = (8 * mbWidth) >> scaleShift;
    chromaHeight = (8 * mbHeight) >> scaleShift;
    mbSize = 16 >> scaleShift;
    outputFormat = format;
    // A stride of 0 asks for tightly packed rows of four bytes per pixel.
    outputStride = stride ? stride : 4 * lumaWidth;
    sizes = {lumaWidth, lumaHeight, chromaWidth, chromaHeight};
    kernels = &KernelsForLevel(CachedCpuSimdLevel());
    storeMemory[0] = AllocatePlanes(sizes, refOlder);
    storeMemory[1] = AllocatePlanes(sizes, refNewer);
    storeMemory[2] = AllocatePlanes(sizes, bStore);
    currentPlanes = outputPlanes = refNewer;
}

// A B picture gets its own store, so both references survive it. A reference picture with
// `exchange` overwrites the older reference, which becomes refNewer; without it the store stays
// the same, as the second field of a frame needs.
void MpegVideoDecoder::SelectStore(bool exchange) {
    if (pictureCodingType == kBPicture) {
        currentPlanes = bStore;
    } else {
        if (exchange) std::swap(refOlder, refNewer);
        currentPlanes = refNewer;
    }
    if (pictureStructure == 2) currentPlanes = WithRowOffset(currentPlanes, sizes);
}

// Does nothing before SetOutput or after Close, when there are no kernels. The stores are swapped
// before decoding, so during a P picture refOlder is the previous reference and refNewer the
// target.
void MpegVideoDecoder::DecodePicture() {
    if (!kernels) return;
    showNewestReference = false;
    secondField = false;
    SelectStore(true);
    DecodeFields();
}

void MpegVideoDecoder::DecodePictureToPlanes(std::uint8_t** y, std::uint8_t** cb, std::uint8_t** cr) {
    DecodePicture();
    // Gives the picture just decoded, in decoding order, and not the one due for display.
    const Planes& store = pictureCodingType == kBPicture ? bStore : refNewer;
    *y = store.plane[0];
    *cb = store.plane[1];
    *cr = store.plane[2];
}

void MpegVideoDecoder::GetPicturePlanes(std::uint8_t** y, std::uint8_t** cb, std::uint8_t** cr) const {
    const Planes& store = DisplayStore();
    *y = store.plane[0];
    *cb = store.plane[1];
    *cr = store.plane[2];
}

void MpegVideoDecoder::DecodeAndConvert(std::uint8_t* target, bool decode) {
    if (!kernels) return;
    if (decode) DecodePicture();
    const Planes& display = DisplayStore();
    if (progressiveSequence) {
        outputPlanes = display;
    } else {
        // Blending goes to a separate buffer, allocated on first use, because the display store
        // may still serve as a prediction reference.
        if (!deinterlacedMemory) deinterlacedMemory = AllocatePlanes(sizes, deinterlaced);
        const int level = CachedCpuSimdLevel();
        g_blendAdjacentRows[level](deinterlaced.plane[0], display.plane[0], lumaWidth, lumaHeight, lumaWidth);
        for (int c = 1; c < 3; ++c)
            g_blendAdjacentRows[level](deinterlaced.plane[c], display.plane[c], chromaWidth, chromaHeight,
                                       chromaWidth);
        outputPlanes = deinterlaced;
    }
    ConvertPlanes(outputPlanes, target, outputFormat);
}

// Converts the planes chosen by the last DecodeAndConvert again, without decoding or blending;
// before that call they are the refNewer store set in SetOutput.
int MpegVideoDecoder::ConvertDisplayPicture(std::uint8_t* target, int format) {
    if (!kernels) return 0;
    ConvertPlanes(outputPlanes, target, format);
    return 0;
}

void MpegVideoDecoder::ConvertPlanes(const Planes& planes, std::uint8_t* target, int format) const {
    const int level = CachedCpuSimdLevel();
    switch (format) {
        case kOutputYuy2:
            ConvertYuv420ToYuy2(planes.plane[0], planes.plane[1], planes.plane[2], lumaWidth, lumaHeight,
                                target, outputStride, lumaWidth);
            return;
        case kOutputPlanar:
            CopyPlanesToYv12(target, planes, lumaWidth, lumaHeight, outputStride);
            return;
        default:
            // The stride decides the pixel size. For a width of 720, 2160 bytes give 540, below
            // the width, so 24-bit pixels are written; 2880 bytes give 720 and 32-bit pixels.
            if (outputStride / 4 < lumaWidth) {
                g_yuv420ToBgr24[level](planes.plane[0], planes.plane[1], planes.plane[2], lumaWidth,
                                       lumaHeight, target, outputStride, lumaWidth);
            } else {
                g_yuv420ToBgrx32[level](planes.plane[0], planes.plane[1], planes.plane[2], lumaWidth,
                                        lumaHeight, target, outputStride, lumaWidth, YuvRange::Full);
            }
            return;
    }
}

void MpegVideoDecoder::Close() {
    for (AlignedBuffer& memory : storeMemory)
        memory.reset();
    deinterlacedMemory.reset();
    // These pointers refer to the memory just freed. Clearing kernels then makes the decode and
    // convert calls return early.
    refOlder = refNewer = bStore = currentPlanes = outputPlanes = deinterlaced = Planes{};
    kernels = nullptr;
}

}  // namespace mpeg
