/*
 * Turns pieces of a byte stream into single-unit calls on the decoder. Decode keeps the caller's
 * record and kind in members and feeds the bytes to the collecting input, which calls back into
 * this object with whole units. Those callbacks meet in DecodeUnit, which needs an existing
 * decoder, so MakeDecoder must have succeeded before it runs.
 */
#include "h264/hw/mb/HwCollectingInput.h"

#include <algorithm>
#include <new>

namespace h264_hw {

bool HwCollectingInput::MakeDecoder() {
    if (!decoder_) decoder_ = factory_();
    return decoder_ != nullptr;
}

int HwCollectingInput::DecodeUnit(const uint8_t* unit, std::size_t size, int64_t timeStamp,
                                  HwNalRequest& out) {
    out = HwNalRequest{};
    out.data = unit;
    out.size = static_cast<int32_t>(size);
    out.timeStamp = timeStamp;
    out.kind = kind_;
    try {
        return decoder_->DecodeNalUnit(out);
    } catch (const std::bad_alloc&) {
        // Running out of memory counts as a failed unit, and DecodeCollected then drops the
        // decoder.
        return -1;
    }
}

void HwCollectingInput::DecodeReplayed(const uint8_t* unit, std::size_t size, int64_t timeStamp) {
    HwNalRequest replayed;
    DecodeUnit(unit, size, timeStamp, replayed);
}

int HwCollectingInput::DecodeCollected(const uint8_t* unit, std::size_t size, int64_t timeStamp) {
    if (size <= 3) return 0;  // a unit too large to collect was dropped: nothing is left of it
    if (DecodeUnit(unit, size, timeStamp, *out_) != 0) {
        decoder_.reset();
        return -1;
    }
    return out_->pictureOut ? 1 : 0;
}

void HwCollectingInput::Decode(const uint8_t* data, int32_t size, int64_t timeStamp, int32_t kind,
                               HwNalRequest& out, int32_t& consumed) {
    out = HwNalRequest{};
    out_ = &out;
    kind_ = kind;
    consumed = std::max(size, 0);
    if (!data) {
        // The end of the stream: the unit still collected, else a waiting picture.
        if (!collecting_.FinishCollected(7, *this) && decoder_) DecodeUnit(nullptr, 0, kHwNoTimeStamp, out);
        return;
    }
    const CollectingInput::Progress progress =
        collecting_.Feed(data, static_cast<std::size_t>(consumed), timeStamp, *this);
    // For a piece of 100 bytes, a non-zero result with 40 left makes consumed 60; a zero result
    // leaves it at 100.
    if (progress.result != 0) consumed -= static_cast<int32_t>(progress.left);
}

}  // namespace h264_hw
