// h264_decode_yuv IN.264 OUT.yuv: decodes an Annex B stream access unit by access unit through the
// video-decoder interface (each access unit's decode index as its time stamp), drains it, writes the cropped
// planes of every picture to OUT.yuv (8-bit 4:2:0, Y then U then V) and prints one line per picture:
// "<output index> <decode index> <width>x<height> status <status>". A test program of the decoder.
#include <cstdio>
#include <string>

#include "h264/front/tests/DecoderHarness.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.264 OUT.yuv\n", argv[0]);
        return 2;
    }
    const auto stream = h264_test::ReadFile(argv[1]);
    if (stream.empty()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const auto frames = h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(stream),
                                                     [](size_t i) { return static_cast<int64_t>(i); });
    h264_test::WriteYuv(argv[2], frames);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::printf("%zu %lld %dx%d status %d\n", i, static_cast<long long>(frames[i].timeStamp),
                    frames[i].width, frames[i].height, frames[i].status);
    }
    return 0;
}
