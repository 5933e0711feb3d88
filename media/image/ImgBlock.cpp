// Image blocks in memory, their IDIB interface, and the plain copies and depth conversions between them.
#include "media/image/ImgBlock.h"

#include <algorithm>
#include <cstring>

#include "core/services/AlignedAlloc.h"
#include "core/services/FastMemCopy.h"
#include "media/image/DisplaySurfaces.h"
#include "platform/base/Sync.h"

namespace {

// Rounds a non-negative value up to the next multiple: 30 with 4 gives 33 / 4 * 4 = 32, and 32
// stays 32.
int RoundUp(int value, int multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Sizes are computed in 64 bits; a block whose buffer would not fit an int gets none.
bool FitsInt(int64_t bytes) {
    return bytes >= 0 && bytes < int64_t(kAlignedAllocLimit);
}

// Null covers both a size out of range and a failed allocation, so constructors built on this have
// to cope with a block that has no buffer. The memory must go back through AlignedFree.
uint8_t* AllocateCleared(int64_t bytes) {
    return FitsInt(bytes) ? static_cast<uint8_t*>(AlignedAllocZeroed(size_t(bytes))) : nullptr;
}

}  // namespace

// ---- CDIB ----

CDIB::CDIB(int bits, int w, int h, bool alignStride16) {
    kind = kBlockDib;
    width = std::max(w, 0);
    height = std::max(h, 0);
    bitsPerPixel = bits;
    // The row is padded to 4 bytes, and the pitch optionally to 16. Six pixels at 24 bits take 18
    // bytes, so row is 20 and the aligned pitch is 32.
    const int64_t row = (int64_t(width) * (bits / 8) + 3) / 4 * 4;
    const int64_t pitch = alignStride16 ? (row + 15) / 16 * 16 : row;
    // When the size is refused, rowBytes, stride and size stay 0 and pixels stays null, but width
    // and height keep the requested values. A non-zero width therefore does not prove that there
    // are pixels.
    if (FitsInt(pitch * height)) {
        rowBytes = int(row);
        stride = int(pitch);
        size = int(pitch * height);
        // Cleared, so a reader that stops early leaves black rather than old heap contents.
        pixels = AllocateCleared(size);
    }
    ownsPixels = 1;
    // 256 entries of four bytes, all black until someone fills them in.
    if (bits <= 8) palette = AllocateCleared(1024);
}

CDIB::~CDIB() {
    // Pixels that came from a caller stay with the caller, while the palette belongs to the block
    // in either case.
    if (ownsPixels) AlignedFree(pixels);
    AlignedFree(palette);
}

// Height comes before width here, unlike in the constructor. The caller's buffer must hold w * h *
// 4 bytes with no gap between rows and must stay valid for as long as the block uses it.
std::unique_ptr<CDIB> CDIB::CreateOnPixels(int h, int w, uint8_t* callerPixels) {
    std::unique_ptr<CDIB> dib(new CDIB(NoBuffer{}));
    dib->kind = kBlockDib;
    dib->width = w;
    dib->height = h;
    dib->bitsPerPixel = 32;
    dib->rowBytes = dib->stride = w * 4;
    dib->size = dib->stride * h;
    dib->pixels = callerPixels;
    dib->ownsPixels = 0;
    return dib;
}

// Red 255, green 128, blue 0 becomes 0xFF8000 at 24 or 32 bits, which a little-endian store lays
// out as B, G, R. Above 32 bits each channel gets a 16-bit field instead of 8. Depths below 24
// have no packed form and give 0.
uint64_t PackFillColor(int bitsPerPixel, const int* rgb) {
    const uint64_t red = uint64_t(rgb[0]), green = uint64_t(rgb[1]), blue = uint64_t(rgb[2]);
    if (bitsPerPixel > 32) return (red << 32) | (green << 16) | blue;
    if (bitsPerPixel >= 24) return (red << 16) | (green << 8) | blue;
    return 0;
}

std::unique_ptr<CDIB> CDIB::CreateFilled(const int* rgb, int w, int h, int bits) {
    auto dib = std::make_unique<CDIB>(bits, w, h, false);
    // The block is returned even without a buffer, so callers have to test its pixels and not just
    // the pointer.
    if (!dib->pixels) return dib;
    const bool black = !rgb || (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0);
    const uint64_t value = black ? 0 : PackFillColor(bits, rgb);
    // The constructor has already cleared the buffer, so a zero value needs no pass over the rows.
    // This also means that depths below 24 stay zeroed whatever colour was asked for.
    if (value != 0) {
        for (int row = 0; row < dib->height; ++row) {
            FillPixelRun(bits / 8, dib->rowBytes, dib->pixels + ptrdiff_t(row) * dib->stride, value);
        }
    }
    return dib;
}

// Succeeds even when pixels is null. BlockLock's bool tests the pointer, not the result code, and
// so catches that case.
HRESULT CDIB::Lock(uint8_t** out) {
    if (!out) return E_FAIL;
    *out = pixels;
    return S_OK;
}

HRESULT CDIB::Unlock() {
    return S_OK;
}

void CDIB::Clear() {
    // Caller pixels are left untouched; size describes the buffer that the block allocated itself.
    if (ownsPixels && pixels) std::memset(pixels, 0, size_t(size));
}

void CDIB::SetPixels(uint8_t* newPixels) {
    Clear();
    pixels = newPixels;
}

HRESULT CDIB::QueryInterface(const InterfaceId& iid, void** out) {
    if (!out) return E_FAIL;
    if (iid == kIidUnknown || iid == kIidDib) {
        *out = static_cast<IDIB*>(this);
        // The pointer handed out carries its own reference, which the receiver gives back with
        // Release.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The count starts at 0, not 1, so the first AddRef makes it 1 and the matching Release deletes
// the block. A CDIB whose references are counted this way must not be owned by a unique_ptr as
// well, or it would be destroyed twice.
ULONG CDIB::AddRef() {
    return ULONG(InterlockedIncrement(&m_refCount));
}

ULONG CDIB::Release() {
    // The count is kept in a local because no member may be read once the object has deleted
    // itself.
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0) {
        delete this;
        return 0;
    }
    return ULONG(count);
}

// Like the three getters below, it skips a null output, so a caller can ask for just one of the
// values.
HRESULT CDIB::GetSize(int* outWidth, int* outHeight) {
    if (outWidth) *outWidth = width;
    if (outHeight) *outHeight = height;
    return S_OK;
}
HRESULT CDIB::GetBitCount(int* out) {
    if (out) *out = bitsPerPixel;
    return S_OK;
}
HRESULT CDIB::GetRowBytes(int* out) {
    if (out) *out = rowBytes;
    return S_OK;
}
HRESULT CDIB::GetStride(int* out) {
    if (out) *out = stride;
    return S_OK;
}

// ---- CYUV ----

CYUV::CYUV(int w, int h, int planeLayout) {
    kind = kBlockYuv;
    width = std::max(w, 0);
    height = std::max(h, 0);
    layout = planeLayout;
    // Each plane's size is rounded up to 16 bytes, so the next plane starts at a multiple of 16
    // from the buffer's start.
    int64_t lumaBytes = (int64_t(width) * height + 15) / 16 * 16;
    int64_t chromaBytes = 0;
    switch (layout) {
        // Grey reserves chroma planes of the 4:2:0 size although its depth counts luma alone, so
        // code that expects three planes can still read it.
        case kFormatGrey:
            bitsPerPixel = 8;
            chromaBytes = (lumaBytes / 4 + 15) / 16 * 16;
            break;
        case kFormatYuv420:
            bitsPerPixel = 12;
            chromaBytes = (lumaBytes / 4 + 15) / 16 * 16;
            break;
        case kFormatYuv422:
            bitsPerPixel = 16;
            chromaBytes = (lumaBytes / 2 + 15) / 16 * 16;
            break;
        case kFormatYuv444:
            bitsPerPixel = 24;
            chromaBytes = lumaBytes;
            break;
        default:
            return;  // no such planar layout: an empty block whose Lock fails
    }
    // ChromaWidth and ChromaHeight decide from bitsPerPixel, so they can be called here but not
    // before the switch has set it. For 640 x 1 in 4:2:0 a quarter of the luma is 160 bytes, but
    // the chroma row needs 320, and the larger number wins.
    const int chromaPitch = ChromaWidth();
    // A picture one pixel high (or wide) has more chroma than a quarter of its luma: the plane holds it all.
    chromaBytes = std::max(chromaBytes, (int64_t(chromaPitch) * ChromaHeight() + 15) / 16 * 16);
    const int64_t total = lumaBytes + 2 * chromaBytes;
    buffer = AllocateCleared(total);
    // Without a buffer the plane pointers stay null and the pitches and sizes 0, though width,
    // height and depth are already set.
    if (!buffer) return;
    ySize = int(lumaBytes);
    uSize = vSize = int(chromaBytes);
    yPitch = width;
    uPitch = vPitch = chromaPitch;
    rowBytes = stride = width;
    size = int(total);
    yPlane = buffer;
    uPlane = buffer + ySize;
    vPlane = uPlane + uSize;
    // 128 is neutral chroma; zeroes would tint the picture. Clear leaves these planes alone for
    // the same reason.
    if (layout == kFormatGrey) std::memset(uPlane, 128, size_t(uSize) + size_t(vSize));
}

CYUV::~CYUV() {
    AlignedFree(buffer);
}

HRESULT CYUV::Lock(uint8_t** out) {
    if (!out) return E_FAIL;
    *out = buffer;
    return buffer ? S_OK : E_FAIL;
}

void CYUV::Clear() {
    if (!buffer) return;
    std::memset(buffer, 0, size_t(layout == kFormatGrey ? ySize : size));
}

// ---- CImgBlockAlias ----

void CImgBlockAlias::Attach(const RECT* rectangle, CImgBlock* parentBlock) {
    parent = parentBlock;
    // The parent must not be null, and the rectangle is taken as given, so it has to lie inside
    // the parent.
    rect = rectangle ? *rectangle : RECT{0, 0, parentBlock->width, parentBlock->height};
    const int bytes = parentBlock->bitsPerPixel / 8;
    // Byte distance from the parent's first pixel: left 10, top 2 in a 24-bit parent with stride
    // 300 gives 2 * 300 + 10 * 3 = 630.
    offset = rect.top * parentBlock->stride + rect.left * bytes;
    // An empty or inverted rectangle still becomes a view one pixel wide and high.
    width = std::max(int(rect.right - rect.left), 1);
    height = std::max(int(rect.bottom - rect.top), 1);
    bitsPerPixel = parentBlock->bitsPerPixel;
    kind = parentBlock->kind;
    rowBytes = RoundUp(width * bytes, 4);
    size = rowBytes * height;
    // Rows are stepped with the parent's stride, as they lie in its memory. rowBytes and size
    // describe the view alone, so size is not the distance from its first to its last byte.
    stride = parentBlock->stride;
}

HRESULT CImgBlockAlias::Lock(uint8_t** out) {
    if (!out || !parent) return E_FAIL;
    uint8_t* base = nullptr;
    if (parent->Lock(&base) != S_OK) return E_FAIL;
    // A parent such as a CDIB can report success with a null pointer. The lock did succeed, so it
    // has to be undone before failing.
    if (!base) {
        parent->Unlock();
        return E_FAIL;
    }
    *out = base + offset;
    return S_OK;
}

HRESULT CImgBlockAlias::Unlock() {
    return parent ? parent->Unlock() : S_OK;
}

std::unique_ptr<CImgBlockAlias> CreateAlias(const RECT* rectangle, CImgBlock* parent) {
    auto alias = std::make_unique<CImgBlockAlias>();
    alias->Attach(rectangle, parent);
    return alias;
}

// ---- creation ----

std::unique_ptr<CImgBlock> CreateBlock(CDDrawDisplay* display, int bitsPerPixel, int width, int height,
                                       bool alignStride16) {
    // The two branches fail differently: the display gives a null block, while a CDIB comes back
    // non-null with null pixels. Stride alignment is passed on to the CDIB alone.
    if (display) {
        return CreateDisplaySurfaceBlock(display, bitsPerPixel, width, height);
    }
    return std::make_unique<CDIB>(bitsPerPixel, width, height, alignStride16);
}

// ---- copies and conversions ----

int CopyBlockRows(CImgBlock* destination, CImgBlock* source) {
    if (!destination || !source) return 0;
    BlockLock dst(destination), src(source);
    if (!dst || !src) return 0;
    // Never past either block: the smaller row length and row count.
    const int rows = std::min(source->height, destination->height);
    // Bytes are copied without conversion, so both blocks should share a depth; ConvertBlockDepth
    // checks this before calling.
    const int bytes = std::min(destination->rowBytes, source->rowBytes);
    for (int row = 0; row < rows; ++row) {
        FastMemCopy(dst.pixels() + ptrdiff_t(row) * destination->stride,
                    src.pixels() + ptrdiff_t(row) * source->stride, size_t(bytes));
    }
    destination->hasAlpha = source->hasAlpha;
    return 1;
}

int CopyBlockPixels(CImgBlock* destination, CImgBlock* source) {
    if (!destination || !source) return 0;
    // RGB blocks of equal size can differ in stride and so go row by row. The rest are copied as
    // one run, which makes sense just for blocks of the same layout and size.
    if (destination->IsRgb()) return CopyBlockRows(destination, source);
    BlockLock dst(destination), src(source);
    if (!dst || !src) return 0;
    FastMemCopy(dst.pixels(), src.pixels(), size_t(std::min(destination->size, source->size)));
    return 1;
}

std::unique_ptr<CImgBlock> CloneBlock(CImgBlock* block) {
    if (!block) return nullptr;
    std::unique_ptr<CImgBlock> copy;
    // An RGB surface or a view of an RGB block becomes a plain CDIB in memory. A view of a planar
    // block is not itself a CYUV and gives null.
    if (block->IsRgb()) {
        copy = std::make_unique<CDIB>(block->bitsPerPixel, block->width, block->height, false);
    } else if (auto* yuv = dynamic_cast<CYUV*>(block)) {
        copy = std::make_unique<CYUV>(yuv->width, yuv->height, yuv->layout);
    } else {
        return nullptr;
    }
    // This also catches a copy whose buffer could not be allocated, since locking it yields no
    // pixels.
    if (!CopyBlockPixels(copy.get(), block)) return nullptr;
    return copy;
}

namespace {

// Walks the pixels common to both blocks, calling convert(destinationPixel, sourcePixel).
template <typename PixelConvert>
int ConvertPixels(CImgBlock* destination, CImgBlock* source, PixelConvert convert) {
    if (!destination || !source) return 0;
    BlockLock dst(destination), src(source);
    if (!dst || !src) return 0;
    const int dstBytes = destination->bitsPerPixel / 8;
    const int srcBytes = source->bitsPerPixel / 8;
    const int rows = std::min(destination->height, source->height);
    const int columns = std::min(destination->width, source->width);
    for (int row = 0; row < rows; ++row) {
        uint8_t* d = dst.pixels() + ptrdiff_t(row) * destination->stride;
        const uint8_t* s = src.pixels() + ptrdiff_t(row) * source->stride;
        for (int x = 0; x < columns; ++x, d += dstBytes, s += srcBytes)
            convert(d, s);
    }
    return 1;
}

}  // namespace

// The fourth byte of each target pixel is not written: it stays 0 in a fresh CDIB and keeps its
// old value in a reused block.
int Convert24To32(CImgBlock* destination, CImgBlock* source) {
    return ConvertPixels(destination, source, [](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 3); });
}

int Convert32To24(CImgBlock* destination, CImgBlock* source) {
    return ConvertPixels(destination, source, [](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 3); });
}

int Expand8BitBlock(CImgBlock* destination, CImgBlock* source) {
    if (!destination || !source || destination->bitsPerPixel < 24) return 0;
    auto* dib = source->IsRgb() ? dynamic_cast<CDIB*>(source) : nullptr;
    const uint8_t* palette = dib ? dib->palette : nullptr;
    // With a palette the source byte is an index: 10 picks the entry at byte 40. Without one, as
    // for the Y plane of a grey CYUV, it is a brightness copied to all three channels.
    if (palette) {
        return ConvertPixels(destination, source, [palette](uint8_t* d, const uint8_t* s) {
            // Palette entries are B, G, R, 0, as the readers fill them.
            const uint8_t* entry = palette + 4 * s[0];
            d[0] = entry[0];
            d[1] = entry[1];
            d[2] = entry[2];
        });
    }
    return ConvertPixels(destination, source,
                         [](uint8_t* d, const uint8_t* s) { d[0] = d[1] = d[2] = s[0]; });
}

int ConvertBlockDepth(CImgBlock* destination, CImgBlock* source) {
    if (!destination || !source) return 0;
    // Tested first, so equal depths are copied rather than converted, 8 to 8 bits included.
    if (destination->bitsPerPixel == source->bitsPerPixel) return CopyBlockRows(destination, source);
    if (destination->bitsPerPixel == 32 && source->bitsPerPixel == 24)
        return Convert24To32(destination, source);
    if (destination->bitsPerPixel == 24 && source->bitsPerPixel == 32)
        return Convert32To24(destination, source);
    if (source->bitsPerPixel == 8) return Expand8BitBlock(destination, source);
    return 0;
}

std::unique_ptr<CDIB> CreateConvertedBlock(int targetBitsPerPixel, CImgBlock* block) {
    if (!block) return nullptr;
    const int from = block->bitsPerPixel;
    const bool supported = (targetBitsPerPixel == 32 && from == 24) ||
                           (targetBitsPerPixel == 24 && from == 32) ||
                           (from == 8 && (targetBitsPerPixel == 24 || targetBitsPerPixel == 32));
    // Equal depths are refused here although ConvertBlockDepth would copy them; CloneBlock serves
    // that case. The result's hasAlpha stays 0, as none of these conversions sets it.
    if (!supported) return nullptr;
    auto converted = std::make_unique<CDIB>(targetBitsPerPixel, block->width, block->height, false);
    if (!ConvertBlockDepth(converted.get(), block)) return nullptr;
    return converted;
}
