/*
 * Turns one picture of an MPEG stream into an RGB block. Both readers choose a decoder reduction
 * from the target's size, have the picture decoded to planes and pass these to DrawPlanes, which
 * converts them to 32-bit RGB and stretches the result into the target. The first class runs its
 * own chain, in which the decoder pulls from the input and the input from the stream reader; the
 * second leaves opening, seeking and decoding to a CMpegFile. Open must succeed before Read, and
 * failures come back as 0.
 */
#include "playback/mpeg/MpegThumbnail.h"

#include <exception>

#include "core/services/CpuLevel.h"
#include "media/image/BlockBlit.h"
#include "media/image/ImgBlock.h"
#include "media/image/kernels/YuvConvert.h"
#include "playback/mpeg/MpegFileDuration.h"
#include "playback/mpeg/MpegStreamReader.h"
#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/mpeg/StreamReaderVideoInput.h"

using mpeg::MpegVideoDecoder;

namespace {

// The display area of a decoded picture (planes with rows of the decoder's luma and chroma widths) drawn
// into an RGB target, fitted to its size. Video frames use the video range.
bool DrawPlanes(const MpegVideoDecoder& decoder, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                CImgBlock* target) {
    if (!target || !target->IsRgb() || (target->bitsPerPixel != 24 && target->bitsPerPixel != 32))
        return false;
    // At scaleShift 3 a height of 1080 becomes 135, and 136 rows are converted. The source area
    // below is cut back to 135, so the padding row does not show. The lower bound of 1 keeps tiny
    // pictures from vanishing.
    const int width = std::max(decoder.horizontalSize >> decoder.scaleShift, 1);
    const int height = std::max(decoder.verticalSize >> decoder.scaleShift, 1);
    // The kernel converts whole 2 x 2 blocks; the planes are padded to whole macroblocks, so an even size
    // stays inside them.
    const int evenWidth = std::min((width + 1) & ~1, decoder.lumaWidth);
    const int evenHeight = std::min((height + 1) & ~1, decoder.lumaHeight);
    CDIB picture(32, evenWidth, evenHeight, false);
    if (!picture.pixels) return false;
    g_yuv420ToBgrx32[CachedCpuSimdLevel()](y, cb, cr, evenWidth, evenHeight, picture.pixels, picture.stride,
                                           decoder.lumaWidth, YuvRange::Video);
    const RECT area = {0, 0, std::min(width, evenWidth), std::min(height, evenHeight)};
    return StretchBltBlock(target, nullptr, &picture, &area) != 0;
}

}  // namespace

namespace mpeg {

// Both dimensions must still cover the target after the next halving. For 1920 x 1080 and a target
// of 320 x 180, 960 x 540 and 480 x 270 pass but 240 x 135 does not, so the result is 2.
int ThumbnailScaleShift(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight) {
    int shift = 0;
    while (shift < 3 && (pictureWidth >> (shift + 1)) >= targetWidth &&
           (pictureHeight >> (shift + 1)) >= targetHeight)
        ++shift;
    return shift;
}

}  // namespace mpeg

CFileMPEGThumbnail::CFileMPEGThumbnail() = default;

CFileMPEGThumbnail::~CFileMPEGThumbnail() {
    FreeDecoding();
}

// Released from the user down to the source: the decoder was opened on the input, and the input
// was built on the reader.
void CFileMPEGThumbnail::FreeDecoding() {
    decoder.reset();
    input.reset();
    reader.reset();
}

int CFileMPEGThumbnail::Open(const char* path, int mode, CByteStream* given) {
    // The old reader holds a pointer to the stream, so it goes before another stream is attached.
    FreeDecoding();
    if (!AttachStream(path, mode, given)) return 0;
    try {
        fileSize = stream->GetLength();
        reader = std::make_unique<CMpegStreamReader>(stream);
        input = std::make_unique<mpeg::StreamReaderVideoInput>(*reader);
        decoder = std::make_unique<MpegVideoDecoder>();
        if (!decoder->Open(*input)) {
            FreeDecoding();
            return 0;
        }
        reader->skipAudio = 1;
        width = decoder->horizontalSize;
        height = decoder->verticalSize;
        bitsPerPixel = 24;
        return 1;
    } catch (const std::exception&) {
        FreeDecoding();
        return 0;
    }
}

int CFileMPEGThumbnail::Read(CImgBlock* target) {
    if (!decoder || !target) return 0;
    try {
        // Set before decoding, because the reduction fixes the plane sizes that DrawPlanes later
        // reads from the decoder.
        decoder->SetOutput(mpeg::ThumbnailScaleShift(width, height, target->width, target->height),
                           MpegVideoDecoder::kOutputRgb32, 0);
        reader->skipAudio = 1;
        input->Restart(-1);
        // Bits fetched before the restart belong to the old read position and would be decoded
        // ahead of the new data.
        decoder->ResetBits();
        if (!decoder->NextPicture(MpegVideoDecoder::kIPicture, true)) return 0;
        std::uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
        decoder->DecodePictureToPlanes(&y, &cb, &cr);
        return DrawPlanes(*decoder, y, cb, cr, target) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int CFileMPEGThumbnail::GetDuration() {
    if (!decoder) return 0;
    try {
        reader->skipAudio = 1;
        return mpeg::MeasureStream(*reader, *decoder, fileSize, true).durationMs;
    } catch (const std::exception&) {
        return 0;
    }
}

// CMpegFile reports success as 0, the opposite of this method's result. The base's own reader and
// decoder stay unset here, so the inherited GetDuration gives 0 for this class.
int CFileMPEGThumbnail2::Open(const char* path, int, CByteStream*) {
    if (file.Open(path) != 0) return 0;
    width = file.Decoder()->horizontalSize;
    height = file.Decoder()->verticalSize;
    bitsPerPixel = 24;
    return 1;
}

int CFileMPEGThumbnail2::Read(CImgBlock* target) {
    MpegVideoDecoder* decoder = file.Decoder();
    if (!decoder || !target) return 0;
    const int shift = mpeg::ThumbnailScaleShift(width, height, target->width, target->height);
    if (file.SetOutput(shift, MpegVideoDecoder::kOutputRgb32, 0) != 0) return 0;
    // startMs is read on each call, so an owner may change it between reads without opening the
    // file again.
    if (file.Seek(startMs, false) != 0) return 0;
    std::uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
    if (file.DecodeToPlanes(&y, &cb, &cr) != 0) return 0;
    try {
        return DrawPlanes(*decoder, y, cb, cr, target) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
