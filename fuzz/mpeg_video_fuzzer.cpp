// Feeds arbitrary bytes to the MPEG-1/2 video decoder as a video elementary stream: the first byte picks the
// decoding scale, the output format and the kernel level (plain, SSE2, MMX), the rest is the stream. Every
// picture found is decoded and converted, so a prediction or block that reaches outside the frame stores or
// the output buffer is found by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/services/CpuLevel.h"
#include "core/services/MyError.h"
#include "playback/mpeg/MpegVideoDecoder.h"

namespace {

// Pictures decoded per input, and the largest picture the harness decodes (the decoder itself takes up to
// 4096 x 4096), so that each input stays quick.
constexpr int kMaxPictures = 24;
constexpr int kMaxSamples = 1024 * 1024;

int BytesPerPixel(int format) {
    switch (format) {
        case mpeg::MpegVideoDecoder::kOutputPlanar:
            return 2;
        case mpeg::MpegVideoDecoder::kOutputYuy2:
            return 2;
        default:
            return 4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int scaleShift = data[0] & 3;
    const int formats[] = {mpeg::MpegVideoDecoder::kOutputRgb32, mpeg::MpegVideoDecoder::kOutputRgb24,
                           mpeg::MpegVideoDecoder::kOutputPlanar, mpeg::MpegVideoDecoder::kOutputYuy2};
    const int format = formats[(data[0] >> 2) & 3];
    g_cpuSimdLevel.store((data[0] >> 4) % 3);
    mpeg::MemoryVideoInput input(std::vector<std::uint8_t>(data + 1, data + size));
    mpeg::MpegVideoDecoder decoder;
    try {
        if (!decoder.Open(input)) return 0;
        if (decoder.codedWidth * decoder.codedHeight > kMaxSamples) return 0;
        // A 24-bit target takes three bytes a pixel; every other format code gets its own row bytes.
        const int width = decoder.codedWidth >> scaleShift, height = decoder.codedHeight >> scaleShift;
        const int stride =
            format == mpeg::MpegVideoDecoder::kOutputRgb24 ? 3 * width : BytesPerPixel(format) * width;
        decoder.SetOutput(scaleShift, format,
                          format == mpeg::MpegVideoDecoder::kOutputPlanar ? width : stride);
        std::vector<std::uint8_t> target(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) +
                                         64);
        for (int i = 0; i < kMaxPictures && decoder.NextPicture(mpeg::MpegVideoDecoder::kAnyPicture, false);
             ++i)
            decoder.DecodeAndConvert(target.data(), true);
        decoder.ConvertDisplayPicture(target.data(), format);
    } catch (const EMyError&) {
    }
    decoder.Close();
    return 0;
}
