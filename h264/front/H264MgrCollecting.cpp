// The input path of the front object that collects NAL units from arbitrary pieces of an Annex B byte
// stream and hands the decoder one unit at a time (CollectingInput), caching the parameter sets so that
// decoding can restart at a later picture (after the decoder was created, flushed or reset by a failure)
// with them replayed.
#include <algorithm>
#include <new>

#include "h264/front/H264Mgr.h"

// The software decoder behind the collecting input: each unit is decoded as one access unit, and a picture
// fills the output.
class CH264Mgr::CollectedUnits final : public CollectedUnitDecoder {
  public:
    CollectedUnits(CH264Mgr& mgr, VideoDecOutput& output) : mgr_(mgr), output_(output) {}

    bool MakeDecoder() override { return mgr_.decoder_ || mgr_.CreateInnerDecoder(); }
    void DecodeReplayed(const uint8_t* unit, std::size_t size, int64_t timeStamp) override {
        mgr_.DecodeUnit(unit, size, timeStamp);
    }
    int DecodeCollected(const uint8_t* unit, std::size_t size, int64_t timeStamp) override {
        if (mgr_.DecodeUnit(unit, size, timeStamp) != 0) {
            mgr_.decoder_.reset();
            return -1;
        }
        if (mgr_.au_.status == 0) {
            output_.picturesWaiting = mgr_.au_.picturesWaiting;
            return 0;
        }
        mgr_.FillOutput(output_);
        return 1;
    }

  private:
    CH264Mgr& mgr_;
    VideoDecOutput& output_;
};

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
    CollectedUnits units(*this, output);
    collecting_.SetNonIdrStarts(kind5_ != 0);
    if (command != 0) {
        // The unit still being collected is decoded, under the same rules as a unit completed by a start
        // code (after a (re)creation of the decoder a stream whose first picture is its last unit still
        // decodes); without one the decoder drains.
        if (collecting_.FinishCollected(4, units) || !decoder_) return;
        au_.data = nullptr;
        au_.size = 0;
        au_.timeStamp = au_.secondTime = -1;
        au_.command = command;
        decoder_->DecodeAccessUnit(au_);
        FillOutput(output);
        return;
    }
    const size_t size = input.data ? static_cast<size_t>(std::max(input.size, 0)) : 0;
    const CollectingInput::Progress progress = collecting_.Feed(input.data, size, input.timeStamp, units);
    if (progress.result > 0) output.consumed = input.size - static_cast<int32_t>(progress.left);
    if (progress.unsupported) au_.unsupported = 1;
    output.status |= progress.endMark;
}
