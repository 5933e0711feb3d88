#include "media/files/kit/FileImageZ.h"

#include <new>

#include "media/files/png/FilePNG.h"
#include "platform/gfx/imaging/KitImage.h"

CFileImageZ::CFileImageZ(const char* path, int depth) : CDIB(NoBuffer{}) {
    kind = kBlockDib;
    ownsPixels = 0;
    gfx::KitImage picture;
    if (!picture.Decode(path, gfx::KitFormat::Unknown)) return;

    // The pixels are always handed out as 24-bit B, G, R or 32-bit B, G, R, A.
    const int blockDepth = depth <= 24 ? 24 : 32;
    const int64_t row = (static_cast<int64_t>(picture.Width()) * (blockDepth / 8) + 3) / 4 * 4;
    const int64_t total = row * picture.Height();
    if (total > INT32_MAX) return;
    try {
        m_buffer.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    width = picture.Width();
    height = picture.Height();
    bitsPerPixel = blockDepth;
    rowBytes = stride = static_cast<int>(row);
    size = static_cast<int>(total);
    pixels = m_buffer.data();
    if (!CopyCxImageToBlock(picture, this)) {
        pixels = nullptr;
        width = height = rowBytes = stride = size = 0;
        m_buffer = {};
        return;
    }
    sourceBitsPerPixel = picture.SourceBitsPerPixel();
    // Only a picture whose file carries transparency counts as having alpha.
    hasAlpha = blockDepth == 32 && picture.SourceHasAlpha() ? 1 : 0;
}
