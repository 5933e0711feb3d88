// Streams made by ffmpeg for the MPEG-1/2 video decoder tests, our decode of them in display order, and
// the comparison with ffmpeg's own decode.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/mpeg/MpegVideoDecoder.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace mpegvideo_test {

// A case name (a file name) as a test name: letters and digits, the rest '_'.
inline std::string TestNameOf(const char* caseName) {
    std::string name = caseName;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Encodes `frames` pictures of a moving test pattern at width x height with the given encoder arguments
// (codec, GOP, flags, output format); returns the stream's path (the test fails when ffmpeg fails).
inline std::string MakeStream(const test_support::TempDir& dir, const std::string& name, int width,
                              int height, int frames, const std::string& encoderArgs) {
    const std::string path = dir / name;
    const auto result = test_support::RunCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
        std::to_string(height) + ":rate=25 -frames:v " + std::to_string(frames) + " " + encoderArgs + " " +
        test_support::Quote(path));
    EXPECT_TRUE(result.Ok()) << result.errors;
    return path;
}

// One picture as three tightly packed planes of the display size.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, cb, cr;
};

// ffmpeg's decode of a stream as 4:2:0 pictures of the display size.
inline std::vector<Picture> FfmpegPictures(const std::string& path, int width, int height) {
    const auto result =
        test_support::RunCommand("ffmpeg -v error -threads 1 -i " + test_support::Quote(path) +
                                 " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -");
    EXPECT_TRUE(result.Ok()) << result.errors;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    const std::size_t frameBytes = static_cast<std::size_t>(width * height + 2 * cw * ch);
    std::vector<Picture> pictures;
    for (std::size_t at = 0; at + frameBytes <= result.output.size(); at += frameBytes) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.output.data()) + at;
        Picture p{width, height, {}, {}, {}};
        p.y.assign(bytes, bytes + width * height);
        p.cb.assign(bytes + width * height, bytes + width * height + cw * ch);
        p.cr.assign(bytes + width * height + cw * ch, bytes + frameBytes);
        pictures.push_back(std::move(p));
    }
    return pictures;
}

// Copies the top-left display area of a store's planes (row lengths lumaWidth and chromaWidth).
inline Picture CropPlanes(const mpeg::MpegVideoDecoder& decoder, std::uint8_t* y, std::uint8_t* cb,
                          std::uint8_t* cr, int width, int height) {
    Picture p{width, height, {}, {}, {}};
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int row = 0; row < height; ++row)
        p.y.insert(p.y.end(), y + row * decoder.lumaWidth, y + row * decoder.lumaWidth + width);
    for (int row = 0; row < ch; ++row) {
        p.cb.insert(p.cb.end(), cb + row * decoder.chromaWidth, cb + row * decoder.chromaWidth + cw);
        p.cr.insert(p.cr.end(), cr + row * decoder.chromaWidth, cr + row * decoder.chromaWidth + cw);
    }
    return p;
}

// Our decode of a whole elementary stream in display order at a scale (0 full to 3 eighth): a B picture right
// after its decode, a reference picture when the next reference has been decoded, the last reference at the
// end.
inline std::vector<Picture> DecodeAll(mpeg::MpegVideoInput& input, int scaleShift = 0) {
    mpeg::MpegVideoDecoder decoder;
    std::vector<Picture> pictures;
    if (!decoder.Open(input)) return pictures;
    decoder.SetOutput(scaleShift, mpeg::MpegVideoDecoder::kOutputPlanar, 0);
    const int width = decoder.horizontalSize >> scaleShift, height = decoder.verticalSize >> scaleShift;
    bool haveReference = false;
    std::uint8_t *lastY = nullptr, *lastCb = nullptr, *lastCr = nullptr;
    while (decoder.NextPicture(mpeg::MpegVideoDecoder::kAnyPicture, false)) {
        const bool bPicture = decoder.pictureCodingType == mpeg::MpegVideoDecoder::kBPicture;
        std::uint8_t *y, *cb, *cr;
        decoder.DecodePictureToPlanes(&y, &cb, &cr);
        if (!bPicture && !haveReference) {
            haveReference = true;
        } else {
            std::uint8_t *dy, *dcb, *dcr;
            decoder.GetPicturePlanes(&dy, &dcb, &dcr);
            pictures.push_back(CropPlanes(decoder, dy, dcb, dcr, width, height));
        }
        if (!bPicture) lastY = y, lastCb = cb, lastCr = cr;
    }
    if (haveReference) pictures.push_back(CropPlanes(decoder, lastY, lastCb, lastCr, width, height));
    decoder.Close();
    return pictures;
}

inline std::vector<Picture> DecodeAll(const std::vector<std::uint8_t>& stream, int scaleShift = 0) {
    mpeg::MemoryVideoInput input(stream);
    return DecodeAll(input, scaleShift);
}

// The picture reduced by 2^shift in each direction, each sample the mean of those it covers.
inline Picture Reduce(const Picture& p, int shift) {
    const int n = 1 << shift;
    auto plane = [&](const std::vector<std::uint8_t>& in, int w, int h, int ow, int oh) {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                int sum = 0;
                for (int dy = 0; dy < n; ++dy)
                    for (int dx = 0; dx < n; ++dx)
                        sum += in[static_cast<std::size_t>(std::min(y * n + dy, h - 1) * w +
                                                           std::min(x * n + dx, w - 1))];
                out.push_back(static_cast<std::uint8_t>((sum + n * n / 2) / (n * n)));
            }
        return out;
    };
    Picture r{p.width >> shift, p.height >> shift, {}, {}, {}};
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2, rcw = (r.width + 1) / 2,
              rch = (r.height + 1) / 2;
    r.y = plane(p.y, p.width, p.height, r.width, r.height);
    r.cb = plane(p.cb, cw, ch, rcw, rch);
    r.cr = plane(p.cr, cw, ch, rcw, rch);
    return r;
}

inline double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// The lowest PSNR of any plane of any picture (0 when the counts differ).
inline double WorstPsnr(const std::vector<Picture>& ours, const std::vector<Picture>& theirs) {
    if (ours.size() != theirs.size() || ours.empty()) return 0;
    double worst = 99;
    for (std::size_t i = 0; i < ours.size(); ++i)
        for (auto plane : {&Picture::y, &Picture::cb, &Picture::cr})
            worst = std::min(worst, Psnr(ours[i].*plane, theirs[i].*plane));
    return worst;
}

}  // namespace mpegvideo_test
