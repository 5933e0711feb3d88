#include "h264/front/CollectingInput.h"

#include <utility>

#include "h264/front/CollectedNal.h"

namespace {

constexpr int32_t kEndOfStreamMark = 4;  // after end_of_seq or end_of_stream
// The bytes before the first start code are collected too, as a unit of this type that is dropped once
// complete: so even the first start code is found when it is split across pieces.
constexpr int32_t kLeadingBytes = -2;

}  // namespace

void CollectingInput::BeginCollecting(int32_t nalUnitType, int64_t timeStamp) {
    collectedType_ = nalUnitType;
    collector_.Begin();
    collectedTimeStamp_ = timeStamp;
}

void CollectingInput::DropCollection() {
    collector_.Clear();
    collectedType_ = -1;
}

bool CollectingInput::StartsStream() const {
    if (!cache_.HasSeqParamSet() || !cache_.HasPicParamSet()) return false;
    const auto& unit = collector_.Bytes();
    if (collectedType_ == 1) {
        // A non-IDR I slice starts the stream in decode mode 5 or right after a sequence parameter set.
        const int32_t sliceType = CollectedSliceType(unit.data(), unit.size());
        if ((sliceType != 2 && sliceType != 7) || (!nonIdrStarts_ && !seqParamSetSeen_)) return false;
    } else if (collectedType_ != 5) {
        return false;
    }
    return CollectedSliceStartsPicture(unit.data(), unit.size());
}

int CollectingInput::DecodeCollected(CollectedUnitDecoder& decoder) {
    if (!decoder.MakeDecoder()) return -1;
    const auto& unit = collector_.Bytes();
    const int result = decoder.DecodeCollected(unit.data(), unit.size(), collectedTimeStamp_);
    if (result < 0) {
        // A failed slice: decoding restarts at the next picture that can start a stream.
        DropCollection();
        newStream_ = true;
    }
    return result;
}

int CollectingInput::CompleteUnit(CollectedUnitDecoder& decoder) {
    const auto& unit = collector_.Bytes();
    bool decode = collectedType_ != kLeadingBytes;
    if (collectedType_ == 7) {
        cache_.CacheSeqParamSet(unit.data(), unit.size());
        if (newStream_) seqParamSetSeen_ = true;
        decode = !newStream_;
    } else if (collectedType_ == 8) {
        cache_.CachePicParamSet(unit.data(), unit.size());
        decode = !newStream_;
    } else if (decode && newStream_) {
        if ((collectedType_ == 1 || collectedType_ == 5) && cache_.LastSeqParamSetUnsupported())
            unsupported_ = true;
        decode = StartsStream();
        if (collectedType_ == 1) seqParamSetSeen_ = false;
        if (decode) {
            if (!decoder.MakeDecoder()) return -1;
            for (const auto* set : cache_.Replay())
                decoder.DecodeReplayed(set->data(), set->size(), collectedTimeStamp_);
            newStream_ = false;
        }
    }
    return decode ? DecodeCollected(decoder) : 0;
}

bool CollectingInput::FinishCollected(std::size_t minBytes, CollectedUnitDecoder& decoder) {
    if (collectedType_ < 0 || collector_.Bytes().size() < minBytes) {
        DropCollection();
        return false;
    }
    collector_.CutStartCode(0);
    CompleteUnit(decoder);
    DropCollection();
    return true;
}

CollectingInput::Progress CollectingInput::Feed(const uint8_t* data, std::size_t size, int64_t timeStamp,
                                                CollectedUnitDecoder& decoder) {
    Progress progress;
    progress.left = data ? size : 0;
    for (;;) {
        if (collectedType_ == -1) BeginCollecting(kLeadingBytes, timeStamp);
        const auto& unit = collector_.Bytes();
        const NalSearch search = FindNextNal(unit.data(), unit.size(), data, progress.left);
        if (!search.found) {
            collector_.Append(data, progress.left);
            progress.left = 0;
            return progress;
        }
        const int32_t nextType = data[search.header] & 0x1f;
        if (nextType == 10 || nextType == 11) progress.endMark = kEndOfStreamMark;
        // The unit ends before the start code: its bytes in this input, then without the start code's first
        // bytes when they came with the previous piece, and without trailing zeros.
        collector_.Append(data, search.append);
        collector_.CutStartCode(search.dropCollected);
        data += search.header;
        progress.left -= search.header;
        progress.result = CompleteUnit(decoder);
        if (std::exchange(unsupported_, false)) progress.unsupported = true;
        if (progress.result < 0) return progress;
        BeginCollecting(nextType, timeStamp);
        if (progress.result > 0 || progress.endMark) return progress;
    }
}
