/*
 * Reads camera raw files through the rawdecode functions, either as the full picture or as the
 * embedded thumbnail. Open records the path and, in read mode, the sizes; later calls decode again
 * from that path, so no pixels are kept in between. Read decodes straight into a block of the
 * picture's size and goes through a temporary one for other sizes. ReadPreview passes a JPEG
 * thumbnail to the JPEG reader and unpacks a bitmap thumbnail itself, shrinking it to the box.
 */
#include "media/files/raw/FileRAW.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/raw/RawDecoder.h"
#include "media/files/raw/RawOpenGuard.h"
#include "media/image/BlockBlit.h"
#include "media/image/kernels/Resample.h"

namespace {

bool FileExists(const char* path) {
    struct stat info {};
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The nearest-neighbour copy the readers use whatever the CPU level.
int ResampleNearest(CImgBlock* target, CImgBlock* source) {
    return g_resampleRgbBlock[0](target, source);
}

// B, G, R out of a row of R, G, B (or grey) samples.
void StoreRow(uint8_t* out, int step, const uint8_t* in, int count, int colors) {
    // Anything but three colours is taken as grey from the first sample, so one value fills B, G
    // and R. A fourth output byte is skipped over.
    for (int x = 0; x < count; ++x, out += step, in += colors) {
        out[0] = in[colors == 3 ? 2 : 0];
        out[1] = in[colors == 3 ? 1 : 0];
        out[2] = in[0];
    }
}

}  // namespace

int CFileRAW::Open(const char* filePath, int mode, CByteStream* /*stream*/) {
    if (!FileExists(filePath)) return 0;
    path = filePath;
    if (mode != kMediaFileRead) return 1;
    rawdecode::RawInfo info;
    // Read under the guard: every later LibRaw call on the file opens it the same way, so a file that
    // passed here does not hang them.
    if (!rawdecode::ReadInfoGuarded(filePath, &info)) return 0;
    width = info.width;
    height = info.height;
    bitsPerPixel = info.bitsPerPixel;
    thumbnailWidth = info.thumbnailWidth;
    thumbnailHeight = info.thumbnailHeight;
    nativeLayout = 0;
    return 1;
}

int DecodeRawFull(CImgBlock* target, const CFileRAW& reader, const CancelFlag* cancelFlag) {
    if (!target || target->kind != kBlockDib || target->isAlias) return 0;
    if (target->bitsPerPixel != 24 && target->bitsPerPixel != 32) return 0;
    if (target->width != reader.width && target->height != reader.height) return 0;
    BlockLock lock(target);
    if (!lock) return 0;
    const int step = target->BytesPerPixel();
    int decodedWidth = 0, decodedHeight = 0;
    // Only the part both pictures share is written, whatever sizes they report.
    auto sink = [&](int y, const uint8_t* row, int rowWidth, int colors) {
        if (y >= target->height) return;
        StoreRow(lock.pixels() + static_cast<size_t>(y) * target->stride, step, row,
                 std::min(rowWidth, target->width), colors);
    };
    if (!rawdecode::DecodePicture(reader.path.c_str(), cancelFlag, &decodedWidth, &decodedHeight, sink))
        return 0;
    // The flag is looked at again after a successful decode, so a cancelled call returns 0 even if
    // all rows were written.
    return cancelFlag && cancelFlag->load() != 0 ? 0 : 1;
}

int CFileRAW::Read(CImgBlock* target) {
    if (!target || width <= 0 || path.empty()) return 0;
    if (target->width == width && target->height == height) return DecodeRawFull(target, *this, nullptr);
    // Checked before the full decode, which is the expensive step: a 24-bit picture of 6000 x 4000
    // needs a temporary block of 72,000,000 bytes.
    if (!target->IsRgb() || (target->bitsPerPixel != 24 && target->bitsPerPixel != 32)) return 0;
    CDIB full(target->bitsPerPixel, width, height, false);
    if (!full.pixels || !DecodeRawFull(&full, *this, nullptr)) return 0;
    return ResampleNearest(target, &full);
}

std::unique_ptr<CImgBlock> CFileRAW::ReadPreview(int boxWidth, int boxHeight, int depth,
                                                 CDDrawDisplay* display) {
    if (path.empty()) return nullptr;
    rawdecode::Thumbnail thumb;
    if (!rawdecode::ReadThumbnail(path.c_str(), &thumb)) return nullptr;

    if (thumb.kind == rawdecode::ThumbnailKind::Jpeg) {
        // Two bytes must exist for the marker written below, and the upper limit keeps the size
        // within the int cast.
        if (thumb.bytes.size() < 2 || thumb.bytes.size() > (1u << 30)) return nullptr;
        // Some cameras store the thumbnail without a proper start marker.
        thumb.bytes[0] = 0xFF;
        thumb.bytes[1] = 0xD8;
        CMemStream memory(thumb.bytes.data(), static_cast<int>(thumb.bytes.size()));
        CFileJPEG jpeg;
        if (!jpeg.Open(nullptr, kMediaFileRead, &memory)) return nullptr;
        // A box side below 1 asks for the thumbnail's own size.
        const bool ownSize = boxWidth < 1 || boxHeight < 1;
        return ReadMediaFileToBlock(&jpeg, ownSize ? jpeg.width : boxWidth, ownSize ? jpeg.height : boxHeight,
                                    depth, true, display);
    }
    if (thumb.kind != rawdecode::ThumbnailKind::Bitmap || (depth != 24 && depth != 32)) return nullptr;

    auto block = CreateBlock(display, depth, thumb.width, thumb.height, true);
    if (!block) return nullptr;
    {
        // The inner scope ends the lock before the block is returned or resampled.
        BlockLock lock(block.get());
        if (!lock) return nullptr;
        // Thumbnail rows are packed without padding, 480 bytes for 160 pixels of 3 colours, while
        // block rows advance by the stride.
        const size_t rowBytes = static_cast<size_t>(thumb.width) * thumb.colors;
        for (int y = 0; y < thumb.height; ++y) {
            StoreRow(lock.pixels() + static_cast<size_t>(y) * block->stride, block->BytesPerPixel(),
                     thumb.bytes.data() + rowBytes * y, thumb.width, thumb.colors);
        }
    }
    if (boxWidth < 1 || boxHeight < 1 || (boxWidth == thumb.width && boxHeight == thumb.height)) return block;
    RECT fitted{};
    // The box goes in height first but the thumbnail width first; swapping either pair would fit
    // to the wrong shape.
    ShrinkToBox(boxHeight, boxWidth, thumb.width, thumb.height, &fitted);
    auto shrunk =
        std::make_unique<CDIB>(depth, fitted.right - fitted.left, fitted.bottom - fitted.top, false);
    if (!shrunk->pixels || !ResampleNearest(shrunk.get(), block.get())) return nullptr;
    return shrunk;
}
