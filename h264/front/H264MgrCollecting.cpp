// The input path of the front object that collects NAL units from arbitrary pieces of an Annex B byte
// stream and hands the decoder one unit at a time, caching the parameter sets so that decoding can restart
// at a later picture (after the decoder was created, flushed or reset by a failure) with them replayed.
#include <algorithm>
#include <new>

#include "h264/front/CollectedNal.h"
#include "h264/front/H264Mgr.h"

namespace {

constexpr int32_t kEndOfStreamMark = 4;  // added to the output status after end_of_seq or end_of_stream
// The bytes before the first start code are collected too, as a unit of this type that is dropped once
// complete: so even the first start code is found when it is split across pieces.
constexpr int32_t kLeadingBytes = -2;

}  // namespace

void CH264Mgr::BeginCollecting(int32_t nalUnitType, int64_t timeStamp) {
    collectedType_ = nalUnitType;
    collector_.Begin();
    collectedTimeStamp_ = timeStamp;
}

void CH264Mgr::DropCollection() {
    collector_.Clear();
    collectedType_ = -1;
}

bool CH264Mgr::StartsStream() const {
    if (!cache_.HasSeqParamSet() || !cache_.HasPicParamSet()) return false;
    const auto& unit = collector_.Bytes();
    if (collectedType_ == 1) {
        // A non-IDR I slice starts the stream in decode mode 5 or right after a sequence parameter set.
        const int32_t sliceType = CollectedSliceType(unit.data(), unit.size());
        if ((sliceType != 2 && sliceType != 7) || (!kind5_ && !seqParamSetSeen_)) return false;
    } else if (collectedType_ != 5) {
        return false;
    }
    return CollectedSliceStartsPicture(unit.data(), unit.size());
}

int CH264Mgr::DecodeUnit(const uint8_t* bytes, size_t size, int64_t timeStamp) {
    au_.data = bytes;
    au_.size = static_cast<int32_t>(size);
    au_.timeStamp = timeStamp;
    au_.secondTime = timeStamp == -1 ? -1 : timeStamp + 50000;
    au_.command = 0;
    for (auto& plane : au_.planes)
        plane = nullptr;
    try {
        return decoder_->DecodeAccessUnit(au_);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int CH264Mgr::DecodeCollected(VideoDecOutput& output) {
    if (!decoder_ && !CreateInnerDecoder()) return -1;
    const auto& unit = collector_.Bytes();
    if (DecodeUnit(unit.data(), unit.size(), collectedTimeStamp_) != 0) {
        // A failed slice: decoding restarts at the next picture that can start a stream.
        decoder_.reset();
        DropCollection();
        newStream_ = 1;
        return -1;
    }
    if (au_.status == 0) {
        output.picturesWaiting = au_.picturesWaiting;
        return 0;
    }
    FillOutput(output);
    return 1;
}

int CH264Mgr::CompleteUnit(VideoDecOutput& output) {
    const auto& unit = collector_.Bytes();
    bool decode = collectedType_ != kLeadingBytes;
    if (collectedType_ == 7) {
        cache_.CacheSeqParamSet(unit.data(), unit.size());
        if (newStream_) seqParamSetSeen_ = 1;
        decode = !newStream_;
    } else if (collectedType_ == 8) {
        cache_.CachePicParamSet(unit.data(), unit.size());
        decode = !newStream_;
    } else if (decode && newStream_) {
        decode = StartsStream();
        if (collectedType_ == 1) seqParamSetSeen_ = 0;
        if (decode) {
            if (!decoder_ && !CreateInnerDecoder()) return -1;
            for (const auto* set : cache_.Replay())
                DecodeUnit(set->data(), set->size(), collectedTimeStamp_);
            newStream_ = 0;
        }
    }
    return decode ? DecodeCollected(output) : 0;
}

void CH264Mgr::DecodeCollecting(const VideoDecInput& input, VideoDecOutput& output) {
    output.status = 0;
    output.picturesWaiting = 0;
    au_.kind = input.kind;
    const int32_t command = output.command;
    if (command == 1) {
        // A picture if one is ready, without decoding.
        if (!decoder_) return;
        au_.command = 1;
        au_.timeStamp = -1;
        decoder_->DecodeAccessUnit(au_);
        FillOutput(output);
        return;
    }
    if (command != 0) {
        // The unit still being collected is decoded; without one the decoder drains.
        if (collectedType_ >= 0 && collector_.Bytes().size() > 3) {
            // Under the same rules as a unit completed by a start code: after a (re)creation of the decoder
            // a stream whose first picture is its last unit still decodes.
            collector_.CutStartCode(0);
            CompleteUnit(output);
            DropCollection();
            return;
        }
        DropCollection();
        if (!decoder_) return;
        au_.data = nullptr;
        au_.size = 0;
        au_.timeStamp = au_.secondTime = -1;
        au_.command = command;
        decoder_->DecodeAccessUnit(au_);
        FillOutput(output);
        return;
    }
    const uint8_t* data = input.data;
    size_t left = data ? static_cast<size_t>(std::max(input.size, 0)) : 0;
    int32_t endMark = 0;
    for (;;) {
        if (collectedType_ == -1) BeginCollecting(kLeadingBytes, input.timeStamp);
        const auto& unit = collector_.Bytes();
        const NalSearch search = FindNextNal(unit.data(), unit.size(), data, left);
        if (!search.found) {
            collector_.Append(data, left);
            return;
        }
        const int32_t nextType = data[search.header] & 0x1f;
        if (nextType == 10 || nextType == 11) endMark = kEndOfStreamMark;
        // The unit ends before the start code: its bytes in this input, then without the start code's first
        // bytes when they came with the previous piece, and without trailing zeros.
        collector_.Append(data, search.append);
        collector_.CutStartCode(search.dropCollected);
        data += search.header;
        left -= search.header;
        const int result = CompleteUnit(output);
        if (result < 0) {
            output.status |= endMark;
            return;
        }
        if (result > 0) {
            // The caller hands in the rest of its input again.
            BeginCollecting(nextType, input.timeStamp);
            output.consumed = input.size - static_cast<int32_t>(left);
            output.status |= endMark;
            return;
        }
        BeginCollecting(nextType, input.timeStamp);
        if (endMark) {
            output.status |= endMark;
            return;
        }
    }
}
