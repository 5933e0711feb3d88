// The test harness of the decoder: an Annex B access-unit splitter and a driver that feeds access units
// through CreateH264Decoder / Configure / Decode / Flush and keeps every output picture's cropped planes.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "h264/front/VideoDecoder.h"

namespace h264_test {

// The NAL units of an Annex B stream as [start, end) offsets of their bytes (start code excluded).
inline std::vector<std::pair<size_t, size_t>> NalUnitRanges(const std::vector<uint8_t>& s) {
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t i = 0;
    auto nextStart = [&](size_t from) {
        for (size_t k = from; k + 2 < s.size(); ++k) {
            if (s[k] == 0 && s[k + 1] == 0 && s[k + 2] == 1) return k;
        }
        return s.size();
    };
    i = nextStart(0);
    while (i < s.size()) {
        const size_t begin = i + 3;
        size_t end = nextStart(begin);
        const size_t next = end;
        while (end > begin && s[end - 1] == 0)
            --end;  // trailing zeros and the leading zero of a four-byte start code
        ranges.emplace_back(begin, end);
        i = next;
    }
    return ranges;
}

// first_mb_in_slice is 0 exactly when the first bit after the header byte is 1 (ue(v) code "1").
inline bool StartsPicture(const std::vector<uint8_t>& s, std::pair<size_t, size_t> unit) {
    return unit.second > unit.first + 1 && (s[unit.first + 1] & 0x80);
}

// Access units (7.4.1.2.3): a new one begins at an access unit delimiter, SEI or parameter set after a slice,
// and at the first slice of a new picture (first_mb_in_slice 0; the streams here keep slices in order).
inline std::vector<std::vector<uint8_t>> SplitAccessUnits(const std::vector<uint8_t>& stream) {
    std::vector<std::vector<uint8_t>> units;
    bool sliceSeen = false;
    for (const auto& range : NalUnitRanges(stream)) {
        if (range.second <= range.first) continue;
        const int type = stream[range.first] & 0x1f;
        const bool slice = type == 1 || type == 5;
        const bool opens =
            (slice && StartsPicture(stream, range)) || type == 6 || type == 7 || type == 8 || type == 9;
        if (units.empty() || (opens && sliceSeen)) {
            units.emplace_back();
            sliceSeen = false;
        }
        static const uint8_t startCode[] = {0, 0, 0, 1};
        units.back().insert(units.back().end(), startCode, startCode + 4);
        units.back().insert(units.back().end(), stream.begin() + range.first, stream.begin() + range.second);
        sliceSeen = sliceSeen || slice;
    }
    return units;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct OutputFrame {
    int status = 0;
    int width = 0, height = 0;
    int64_t timeStamp = 0, endTime = 0;
    int structure = 0;
    int picturesWaiting = 0;
    std::vector<uint8_t> yuv;  // the cropped planes, Y then U then V
};

inline OutputFrame Capture(const VideoDecOutput& out) {
    OutputFrame frame{out.status,  out.width,     out.height,          out.timeStamp,
                      out.endTime, out.structure, out.picturesWaiting, {}};
    const int widths[3] = {out.width, out.width / 2, out.width / 2};
    const int heights[3] = {out.height, out.height / 2, out.height / 2};
    const int strides[3] = {out.stride, out.stride / 2, out.stride / 2};
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < heights[p]; ++y) {
            const uint8_t* row = out.planes[p] + static_cast<ptrdiff_t>(y) * strides[p];
            frame.yuv.insert(frame.yuv.end(), row, row + widths[p]);
        }
    }
    return frame;
}

// Decodes the access units one per Decode call (with the time stamps stampOf gives and the decode kind),
// then drains with empty inputs; every picture handed out, in order.
inline std::vector<OutputFrame> DecodeAccessUnits(std::vector<std::vector<uint8_t>> units,
                                                  const std::function<int64_t(size_t)>& stampOf,
                                                  IVideoDecoder* decoder = nullptr, int32_t kind = 0) {
    IVideoDecoder* own = nullptr;
    if (!decoder) {
        if (CreateH264Decoder(&own) != 0) return {};
        VideoDecConfig config;
        config.flags = kDecodeOneAccessUnit | kDecodeWorkerThreads;
        own->Configure(&config);
        decoder = own;
    }
    std::vector<OutputFrame> frames;
    for (size_t i = 0; i < units.size(); ++i) {
        VideoDecInput input;
        input.data = units[i].data();
        input.size = static_cast<int32_t>(units[i].size());
        input.timeStamp = stampOf(i);
        input.kind = kind;
        VideoDecOutput output;
        decoder->Decode(&input, &output);
        if (output.status != 0) frames.push_back(Capture(output));
    }
    for (int drained = 0; drained < 1000; ++drained) {  // a buffer holds far fewer pictures
        VideoDecInput input;
        input.kind = kind;
        VideoDecOutput output;
        decoder->Decode(&input, &output);
        if (output.status == 0) break;
        frames.push_back(Capture(output));
    }
    if (own) own->Release();
    return frames;
}

inline void WriteYuv(const std::string& path, const std::vector<OutputFrame>& frames) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& frame : frames)
        out.write(reinterpret_cast<const char*>(frame.yuv.data()),
                  static_cast<std::streamsize>(frame.yuv.size()));
}

}  // namespace h264_test
