// The helpers around CFileJPEG that the rest of the system calls.
#include <algorithm>
#include <string_view>

#include "core/services/FileStream.h"
#include "core/services/MemStream.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/BlockBlit.h"
#include "media/image/ImgBlock.h"
#include "platform/base/ReplaceFile.h"

std::unique_ptr<CDIB> LoadJpegToDib(const char* path) {
    if (!path) return nullptr;
    CFileJPEG file;
    if (!file.Open(path, kMediaFileRead, nullptr)) return nullptr;
    // Open must come first, because the block takes its size from the width and height the opened
    // file reports.
    auto block = std::make_unique<CDIB>(32, file.width, file.height, false);
    if (!block->pixels || !file.Read(block.get())) return nullptr;
    return block;
}

std::unique_ptr<CImgBlock> ReadMediaFileToBlock(CMediaFile* file, int width, int height, int bitsPerPixel,
                                                bool keepAspect, CDDrawDisplay* display) {
    if (!file || file->width < 1 || file->height < 1) return nullptr;
    int decodeWidth = width;
    int decodeHeight = height;
    // The box goes in through decodeWidth and decodeHeight, and the size the decoder will be asked
    // for comes back in the same variables.
    ChooseDecodeScale(file->width, file->height, &decodeWidth, &decodeHeight);
    int blockWidth = decodeWidth;
    int blockHeight = decodeHeight;
    // When the decode size is not exactly the box, the block gets the proportions of the decoded
    // picture inside the box. Without keepAspect it keeps the decode size, which may differ from
    // the box, so callers should take the size from the block.
    if (keepAspect && (width != decodeWidth || height != decodeHeight)) {
        RECT fitted;
        ShrinkToBox(height, width, decodeWidth, decodeHeight, &fitted);
        blockWidth = fitted.right - fitted.left;
        blockHeight = fitted.bottom - fitted.top;
    }
    // Without a display there is nothing to take a depth from, so an unspecified one becomes 32.
    // With a display the value is passed on as it is.
    if (!display && bitsPerPixel < 1) bitsPerPixel = 32;
    std::unique_ptr<CImgBlock> block;
    // Callers get one kind of failure, a null block, whether creating the block throws or the read
    // returns 0.
    try {
        block = CreateBlock(display, bitsPerPixel, blockWidth, blockHeight, false);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!block || !file->Read(block.get())) return nullptr;
    return block;
}

std::unique_ptr<CImgBlock> LoadJpegScaled(int width, int height, int bitsPerPixel, bool keepAspect,
                                          CByteStream* stream, CDDrawDisplay* display) {
    if (!stream) return nullptr;
    CFileJPEG file;
    if (!file.Open(nullptr, kMediaFileRead, stream)) return nullptr;
    // One missing side replaces both: a box of 0 x 200 for a 1600 x 1200 file becomes 1600 x 1200.
    if (width < 1 || height < 1) {
        width = file.width;
        height = file.height;
    }
    return ReadMediaFileToBlock(&file, width, height, bitsPerPixel, keepAspect, display);
}

namespace {

// Gives the byte count from Write, or 0. The CFileJPEG is gone when this returns, while the stream
// stays with the caller, who may still read the encoded bytes from it.
int WriteJpegToStream(CImgBlock* block, int quality, CByteStream* stream) {
    CFileJPEG file;
    if (!file.Open(nullptr, kFileOpenWrite, stream)) return 0;
    return file.Write(block, quality);
}

// Encodes in memory and replaces the destination only with the complete picture, so a failed encode or a full
// disk never destroys the file that was there (often the user's original photo).
int WriteJpegFileSafely(CImgBlock* block, const char* path, int quality) {
    CMemStream encoded(nullptr, 64 * 1024);
    if (WriteJpegToStream(block, quality, &encoded) <= 0) return 0;
    // The stream was new, so its position after the encode is the length of the picture.
    const int64_t length = encoded.Tell();
    if (length <= 0) return 0;
    // The view only borrows the stream's memory, so the stream must live until ReplaceFile has
    // returned.
    const std::string_view bytes(reinterpret_cast<const char*>(encoded.GetData()), size_t(length));
    return platform::ReplaceFile(path, bytes) == 0 ? 1 : 0;
}

}  // namespace

// A stream takes precedence over a path when both are given. The byte count is reduced to 1 or 0.
int WriteBlockAsJpeg(CImgBlock* block, const char* path, int quality, CByteStream* stream) {
    if (!block) return 0;
    if (stream) return WriteJpegToStream(block, quality, stream) > 0 ? 1 : 0;
    if (!path) return 0;
    return WriteJpegFileSafely(block, path, quality);
}

int GetJpegEncodedSize(CImgBlock* block, int quality) {
    // The product is computed in 64 bits, so large blocks do not overflow, and the clamp makes the
    // cast to int fit. A 1000 x 800 block at 24 bits starts with 2,400,000 bytes, a tiny one with
    // 1024.
    if (!block) return 0;
    // Start near the raw size (capped) so the encode rarely needs to grow the buffer.
    const int64_t raw = int64_t(block->width) * std::max(block->bitsPerPixel / 8, 1) * block->height;
    CMemStream memory(nullptr, int(std::clamp<int64_t>(raw, 1024, 64 << 20)));
    return WriteJpegToStream(block, quality, &memory);
}
