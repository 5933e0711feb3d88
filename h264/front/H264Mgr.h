// CH264Mgr, the front object behind IVideoDecoder: it keeps the configuration, owns one inner decoder and
// hands each input to it as one access unit.
#pragma once
#include <memory>

#include "h264/front/H264Decoder.h"
#include "h264/front/ParamSetCache.h"
#include "h264/front/VideoDecoder.h"

class CH264Mgr final : public IVideoDecoder {
  public:
    int Configure(const VideoDecConfig* config) override;
    int Decode(VideoDecInput* input, VideoDecOutput* output) override;
    int GetSurface(int* out) override;
    int ReleaseSurface(int index) override;
    int UnlockSurface(unsigned index) override;
    int Flush() override;
    int Release() override;

    // The software decoder, when one exists (for tests and diagnostics).
    const H264Decoder* InnerDecoder() const { return decoder_.get(); }

  private:
    // 1 when an inner decoder exists afterwards.
    int CreateInnerDecoder();
    void DecodeOneAccessUnit(const VideoDecInput& input, VideoDecOutput& output);
    // The picture of au_ (when it holds one) into the output record.
    void FillOutput(VideoDecOutput& output) const;

    // The input path that collects NAL units from arbitrary pieces of a byte stream (H264MgrCollecting.cpp).
    void DecodeCollecting(const VideoDecInput& input, VideoDecOutput& output);
    void BeginCollecting(int32_t nalUnitType, int64_t timeStamp);
    void DropCollection();
    // Acts on the completed unit by its type (caches parameter sets, skips what cannot start a stream after
    // the decoder was (re)created, replays the cache before the first picture) and decodes it; as
    // DecodeCollected.
    int CompleteUnit(VideoDecOutput& output);
    // After the inner decoder was (re)created: whether the completed unit may start decoding.
    bool StartsStream() const;
    // Decodes the completed unit as one access unit: 1 with a picture in au_, 0 without, -1 when the inner
    // decoder failed (it is then gone and the stream restarts at the next picture that can start one).
    int DecodeCollected(VideoDecOutput& output);
    int DecodeUnit(const uint8_t* bytes, size_t size, int64_t timeStamp);

    VideoDecConfig config_{};
    std::unique_ptr<H264Decoder> decoder_;
    AccessUnit au_{};
    int32_t workerThreads_ = 0;
    int32_t kind5_ = 0;
    int64_t lastDuration_ = 0;
    int32_t newStream_ = 1;
    NalCollector collector_;
    int32_t collectedType_ = -1;  // nal_unit_type of the unit being collected, -1 none
    int64_t collectedTimeStamp_ = -1;
    int32_t seqParamSetSeen_ = 0;  // an SPS came while the new-stream flag was set
    ParamSetCache cache_;
};
