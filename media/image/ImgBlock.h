// Image blocks: rectangles of pixels in memory (CDIB, CYUV) or views into another block (CImgBlockAlias),
// reached between Lock and Unlock. Rows run top-down; 24-bit pixels are B,G,R and 32-bit B,G,R,X.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Types.h"

#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#endif

class CDDrawDisplay;

// Block kinds.
inline constexpr int kBlockDib = 0;
inline constexpr int kBlockDibSurface = 1;
inline constexpr int kBlockYuv = 2;
inline constexpr int kBlockYuy2Offscreen = 3;
inline constexpr int kBlockYuy2Overlay = 4;
inline constexpr int kBlockYv12Overlay = 5;

// Pixel-format codes shared with the players (also the CYUV layouts 2, 3, 5, 6).
inline constexpr int kFormatRgb32 = 0;
inline constexpr int kFormatRgb24 = 1;
inline constexpr int kFormatGrey = 2;
inline constexpr int kFormatYuv420 = 3;
inline constexpr int kFormatYuy2 = 4;
inline constexpr int kFormatYuv422 = 5;
inline constexpr int kFormatYuv444 = 6;

class CImgBlock {
  public:
    CImgBlock() = default;
    CImgBlock(const CImgBlock&) = delete;
    CImgBlock& operator=(const CImgBlock&) = delete;
    virtual ~CImgBlock() = default;

    // 0 with the pixel pointer, or E_FAIL (each class says when).
    virtual HRESULT Lock(uint8_t** pixels) = 0;
    virtual HRESULT Unlock() = 0;
    // Sets the pixels to their empty value.
    virtual void Clear() = 0;

    int BytesPerPixel() const { return bitsPerPixel / 8; }
    bool IsRgb() const { return kind == kBlockDib || kind == kBlockDibSurface; }

    int kind = kBlockDib;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int rowBytes = 0;
    int stride = 0;
    int size = 0;
    uint8_t isAlias = 0;
    uint8_t hasAlpha = 0;
};

// Interface ids in the layout of a COM GUID.
struct InterfaceId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    bool operator==(const InterfaceId&) const = default;
};
inline constexpr InterfaceId kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr InterfaceId kIidDib = {
    0xE69BD884, 0xB25C, 0x4D20, {0xAE, 0xCA, 0x4F, 0x94, 0x2C, 0x7D, 0xDE, 0x89}};

// Reference-counted view of a CDIB handed to other components. The first three slots are those of IUnknown.
class IDIB {
  public:
    virtual HRESULT QueryInterface(const InterfaceId& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetSize(int* width, int* height) = 0;
    virtual HRESULT GetBitCount(int* bitsPerPixel) = 0;
    virtual HRESULT GetRowBytes(int* rowBytes) = 0;
    virtual HRESULT GetStride(int* stride) = 0;
    virtual HRESULT Lock(uint8_t** pixels) = 0;
    virtual HRESULT Unlock() = 0;

  protected:
    ~IDIB() = default;
};

class CDIB : public CImgBlock, public IDIB {
  public:
    // rowBytes = width x bytes per pixel rounded up to 4; stride = rowBytes, rounded up to 16 with
    // alignStride16. Pixels start cleared; they are null when the buffer cannot be allocated.
    CDIB(int bitsPerPixel, int width, int height, bool alignStride16);
    ~CDIB() override;

    // A 32-bit block over caller pixels (never freed by the block).
    static std::unique_ptr<CDIB> CreateOnPixels(int height, int width, uint8_t* pixels);
    // A block filled with a colour given as three ints red, green, blue (null or black: zero bytes).
    static std::unique_ptr<CDIB> CreateFilled(const int* rgb, int width, int height, int bitsPerPixel);

    HRESULT Lock(uint8_t** pixels) override;
    HRESULT Unlock() override;
    void Clear() override;
    // Clears, then points the block at the given pixels; ownership stays as it was.
    virtual void SetPixels(uint8_t* newPixels);

    HRESULT QueryInterface(const InterfaceId& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetSize(int* outWidth, int* outHeight) override;
    HRESULT GetBitCount(int* outBitsPerPixel) override;
    HRESULT GetRowBytes(int* outRowBytes) override;
    HRESULT GetStride(int* outStride) override;

    IDIB* AsIDIB() { return this; }

    uint8_t* pixels = nullptr;
    int ownsPixels = 0;
    // 256 four-byte entries, only for depths of 8 bits or less.
    uint8_t* palette = nullptr;

  protected:
    // A block without a buffer of its own (caller pixels, surfaces).
    struct NoBuffer {};
    explicit CDIB(NoBuffer) {}

  private:
    volatile LONG m_refCount = 0;
};

// Planar YUV in one buffer: Y, then U, then V.
class CYUV : public CImgBlock {
  public:
    CYUV(int width, int height, int layout);
    ~CYUV() override;

    // The buffer (the Y plane); E_FAIL when there is none.
    HRESULT Lock(uint8_t** pixels) override;
    HRESULT Unlock() override { return S_OK; }
    // Grey: the Y plane is zeroed and the chroma stays 128; other layouts: the whole buffer is zeroed.
    void Clear() override;

    bool HasHalfWidthChroma() const { return bitsPerPixel < 24; }
    bool HasHalfHeightChroma() const { return bitsPerPixel < 16; }
    // Samples per chroma row and chroma rows. Halved sizes round down, but a picture one pixel wide or high
    // still has one chroma sample across that side, so every pixel has chroma of its own.
    int ChromaWidth() const { return HasHalfWidthChroma() ? HalvedSide(width) : width; }
    int ChromaHeight() const { return HasHalfHeightChroma() ? HalvedSide(height) : height; }

    uint8_t* buffer = nullptr;
    int ySize = 0, uSize = 0, vSize = 0;
    int yPitch = 0, uPitch = 0, vPitch = 0;
    int layout = 0;
    uint8_t* yPlane = nullptr;
    uint8_t* uPlane = nullptr;
    uint8_t* vPlane = nullptr;

  private:
    static int HalvedSide(int side) { return side > 0 && side < 2 ? 1 : side / 2; }
};

// A view of a rectangle of another block, sharing its pixels. Must not outlive its parent.
class CImgBlockAlias : public CImgBlock {
  public:
    CImgBlockAlias() { isAlias = 1; }
    // The rectangle (the whole parent when null) of the parent.
    void Attach(const RECT* rectangle, CImgBlock* parentBlock);

    HRESULT Lock(uint8_t** pixels) override;
    HRESULT Unlock() override;
    void Clear() override {}

    int offset = 0;
    RECT rect = {0, 0, 0, 0};
    CImgBlock* parent = nullptr;
};

std::unique_ptr<CImgBlockAlias> CreateAlias(const RECT* rectangle, CImgBlock* parent);

// The 64-bit fill value of a colour (red, green, blue) for a depth.
uint64_t PackFillColor(int bitsPerPixel, const int* rgb);

// With a display, one of its surfaces (DisplaySurfaces.h); without, a new CDIB.
std::unique_ptr<CImgBlock> CreateBlock(CDDrawDisplay* display, int bitsPerPixel, int width, int height,
                                       bool alignStride16);

// Copies and depth conversions: 1 on success, 0 on failure (a block that gives no pixels included).
int CopyBlockRows(CImgBlock* destination, CImgBlock* source);
int CopyBlockPixels(CImgBlock* destination, CImgBlock* source);
std::unique_ptr<CImgBlock> CloneBlock(CImgBlock* block);
int ConvertBlockDepth(CImgBlock* destination, CImgBlock* source);
std::unique_ptr<CDIB> CreateConvertedBlock(int targetBitsPerPixel, CImgBlock* block);
int Convert24To32(CImgBlock* destination, CImgBlock* source);
int Convert32To24(CImgBlock* destination, CImgBlock* source);
int Expand8BitBlock(CImgBlock* destination, CImgBlock* source);

// Locks a block for a scope; pixels() is null when the block gave none.
class BlockLock {
  public:
    explicit BlockLock(CImgBlock* block) {
        if (block && block->Lock(&m_pixels) == S_OK) {
            m_block = block;
        } else {
            m_pixels = nullptr;
        }
    }
    ~BlockLock() {
        if (m_block) m_block->Unlock();
    }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    uint8_t* pixels() const { return m_pixels; }
    explicit operator bool() const { return m_pixels != nullptr; }

  private:
    CImgBlock* m_block = nullptr;
    uint8_t* m_pixels = nullptr;
};
