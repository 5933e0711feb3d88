// Runs synthetic streams (SyntheticStream.h) through the decoder object, one access unit per call.
#pragma once
#include <memory>
#include <vector>

#include "h264/front/H264Decoder.h"
#include "h264/front/tests/SyntheticStream.h"

namespace h264_test {

inline std::unique_ptr<H264Decoder> NewDecoder() {
    std::unique_ptr<H264Decoder> decoder;
    H264Decoder::CreateSoftwareDecoder({}, decoder);
    return decoder;
}

// Decodes one access unit (a copy: the decoder rewrites its input) with the time stamp; the record comes
// back.
inline AccessUnit DecodeUnit(H264Decoder& decoder, std::vector<uint8_t> bytes, int64_t timeStamp = -1) {
    AccessUnit au;
    au.data = bytes.data();
    au.size = static_cast<int32_t>(bytes.size());
    au.timeStamp = timeStamp;
    decoder.DecodeAccessUnit(au);
    return au;
}

inline AccessUnit Drain(H264Decoder& decoder) {
    AccessUnit au;
    decoder.DecodeAccessUnit(au);
    return au;
}

// Drains until no picture comes: every picture handed out.
inline std::vector<AccessUnit> DrainAll(H264Decoder& decoder) {
    std::vector<AccessUnit> pictures;
    for (AccessUnit au = Drain(decoder); au.status && pictures.size() < 1000; au = Drain(decoder))
        pictures.push_back(au);
    return pictures;
}

// The decode index (the time stamp each access unit carried) of every picture handed out, in output order,
// draining at the end.
inline std::vector<int64_t> OutputOrder(const SyntheticStream& stream) {
    auto decoder = NewDecoder();
    std::vector<int64_t> order;
    const auto& units = stream.AccessUnits();
    for (size_t i = 0; i < units.size(); ++i) {
        const AccessUnit au = DecodeUnit(*decoder, units[i], static_cast<int64_t>(i));
        if (au.status) order.push_back(au.timeStamp);
    }
    for (const AccessUnit& au : DrainAll(*decoder))
        order.push_back(au.timeStamp);
    return order;
}

// A reference (or not) I slice of a frame.
inline SyntheticSlice Frame(int frameNum, int pocLsb, int nalRefIdc = 1) {
    SyntheticSlice s;
    s.frame_num = frameNum;
    s.poc_lsb = pocLsb;
    s.nal_ref_idc = nalRefIdc;
    return s;
}

inline SyntheticSlice Idr(int pocLsb = 0) {
    SyntheticSlice s = Frame(0, pocLsb);
    s.idr = 1;
    return s;
}

}  // namespace h264_test
