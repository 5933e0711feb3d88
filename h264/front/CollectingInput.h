// The input that collects NAL units from arbitrary pieces of an Annex B byte stream, shared by the software
// front object and the hardware path: the start-code search across pieces, the unit being collected, the
// cache of parameter sets, and the rules of a new stream (after the decoder was made or replaced, parameter
// sets are only cached and slices skipped until a picture can start the stream; the cache is replayed
// before it). What decodes the units is the caller's, behind CollectedUnitDecoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "h264/front/ParamSetCache.h"

class CollectedUnitDecoder {
  public:
    virtual ~CollectedUnitDecoder() = default;
    // Makes the decoder when there is none; false when it cannot be made.
    virtual bool MakeDecoder() = 0;
    // A cached parameter set replayed before the first picture of a new stream.
    virtual void DecodeReplayed(const uint8_t* unit, std::size_t size, int64_t timeStamp) = 0;
    // A collected unit (start code first): 1 when it gave a picture, 0 when not, -1 when the decoder failed
    // and was dropped.
    virtual int DecodeCollected(const uint8_t* unit, std::size_t size, int64_t timeStamp) = 0;
};

class CollectingInput {
  public:
    struct Progress {
        int result = 0;        // 1 a unit gave a picture, -1 the decoder failed or could not be made, else 0
        std::size_t left = 0;  // input bytes not yet read (the caller hands them in again after a picture)
        int32_t endMark = 0;   // 4 after end_of_seq or end_of_stream: the rest of the input is not read
        // A slice was passed over because the stream's sequence parameter set has a profile the decoder
        // does not decode.
        bool unsupported = false;
    };

    // Reads the piece until it is used up, a unit gave a picture, an end mark came or the decoder failed.
    Progress Feed(const uint8_t* data, std::size_t size, int64_t timeStamp, CollectedUnitDecoder& decoder);
    // The unit still being collected, when it holds at least `minBytes` (start code included), is completed
    // under the rules of a unit ended by a start code and decoded; then nothing is collected. false when
    // there was none (what was collected is dropped).
    bool FinishCollected(std::size_t minBytes, CollectedUnitDecoder& decoder);

    // The decoder was made again: the stream restarts at the next picture that can start one.
    void StartNewStream() { newStream_ = true; }
    // Decode kind 5: a non-IDR I slice may start a stream.
    void SetNonIdrStarts(bool starts) { nonIdrStarts_ = starts; }

  private:
    void BeginCollecting(int32_t nalUnitType, int64_t timeStamp);
    void DropCollection();
    bool StartsStream() const;
    int CompleteUnit(CollectedUnitDecoder& decoder);
    int DecodeCollected(CollectedUnitDecoder& decoder);

    NalCollector collector_;
    ParamSetCache cache_;
    int32_t collectedType_ = -1;  // nal_unit_type of the unit being collected, -1 none
    int64_t collectedTimeStamp_ = -1;
    bool newStream_ = true;
    bool seqParamSetSeen_ = false;  // an SPS came while the new-stream flag was set
    bool nonIdrStarts_ = false;
    bool unsupported_ = false;  // the unit just completed was a slice passed over for its stream's profile
};
