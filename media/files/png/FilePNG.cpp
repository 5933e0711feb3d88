/*
 * Hands an image file decoded by the kit to callers as a block. Open decodes everything and keeps
 * the kit picture, Read copies it pixel by pixel, and LoadPngToDib runs both on a block it
 * allocates to the opened size. CopyCxImageToBlock does the copying for any kit picture, so it
 * checks block type, depth and size itself.
 */
#include "media/files/png/FilePNG.h"

#include <sys/stat.h>

#include <cstring>

namespace {

bool FileExists(const char* path) {
    struct stat info {};
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int CFilePNG::Open(const char* path, int mode, CByteStream* /*stream*/) {
    // Dropped first, so a failed reopen leaves Read with nothing to copy instead of the previous
    // picture.
    picture.reset();
    if (!FileExists(path)) return 0;
    if (mode != kMediaFileRead) return 1;
    auto decoded = std::make_unique<gfx::KitImage>();
    if (!decoded->Decode(path, gfx::KitFormat::Png) && !decoded->Decode(path, gfx::KitFormat::Unknown))
        return 0;
    width = decoded->Width();
    height = decoded->Height();
    bitsPerPixel = decoded->BitsPerPixel();
    nativeLayout = 0;
    picture = std::move(decoded);
    return 1;
}

int CFilePNG::Read(CImgBlock* target) {
    return picture && CopyCxImageToBlock(*picture, target) ? 1 : 0;
}

std::unique_ptr<CDIB> LoadPngToDib(const char* path) {
    CFilePNG file;
    if (!file.Open(path, kMediaFileRead, nullptr)) return nullptr;
    auto block = std::make_unique<CDIB>(32, file.width, file.height, false);
    if (!block->pixels || !file.Read(block.get())) return nullptr;
    return block;
}

bool CopyCxImageToBlock(const gfx::KitImage& picture, CImgBlock* block) {
    if (!block || !block->IsRgb() || (block->bitsPerPixel != 24 && block->bitsPerPixel != 32)) return false;
    if (!picture.IsValid() || block->width != picture.Width() || block->height != picture.Height())
        return false;
    BlockLock lock(block);
    if (!lock) return false;
    const int step = block->BytesPerPixel();
    const bool copyAlpha = step == 4 && picture.HasAlpha();
    // Kit rows are addressed from the bottom and block rows from the top: with a height of 4, kit
    // row 0 goes to block row 3.
    for (int bottomUp = 0; bottomUp < picture.Height(); ++bottomUp) {
        uint8_t* out = lock.pixels() + static_cast<size_t>(picture.Height() - 1 - bottomUp) * block->stride;
        for (int x = 0; x < picture.Width(); ++x, out += step) {
            gfx::KitColor color;
            if (!picture.PixelColor(x, bottomUp, &color)) continue;
            out[0] = color.blue;
            out[1] = color.green;
            out[2] = color.red;
            if (copyAlpha) out[3] = color.reserved;
        }
    }
    if (copyAlpha) block->hasAlpha = 1;
    return true;
}
