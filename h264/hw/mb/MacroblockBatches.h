// The two batches of the hardware path (intra macroblocks and motion macroblocks), each four host streams
// (luma records, luma residual, chroma records, chroma residual) and a macroblock count, and the rule of
// when they are handed to the accelerator: a batch that reaches its capacity is submitted after a
// picture-level record, the motion batch always before the intra batch, so every intra macroblock is
// executed after the motion macroblocks decoded before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "h264/hw/mb/HostStream.h"
#include "h264/hw/mb/HwMacroblock.h"

namespace h264_hw {

struct MacroblockBatch {
    MacroblockBatch(std::size_t recordBytes, std::size_t residualBytes)
        : lumaRecords(recordBytes),
          lumaResidual(residualBytes),
          chromaRecords(recordBytes),
          chromaResidual(residualBytes) {}
    HostStream lumaRecords, lumaResidual, chromaRecords, chromaResidual;
    int32_t count = 0;  // macroblocks held

    void Clear();
};

// What executes batches: the picture-level record and the submission of a batch (luma pass, then chroma
// pass). 0 when the accelerator took it; a batch is emptied only then.
class BatchSubmitter {
  public:
    virtual int SubmitPictureRecord() = 0;
    virtual int SubmitBatch(const MacroblockBatch& batch, bool intra) = 0;

  protected:
    ~BatchSubmitter() = default;
};

// The most a macroblock adds to each stream (16 intra luma records or 16 motion records per plane, a whole
// macroblock of residual).
inline constexpr std::size_t kMaxRecordBytesPerMb = 16 * 36;
inline constexpr std::size_t kMaxResidualBytesPerMb = 512;

class MacroblockBatches {
  public:
    // Stream sizes are those of the accelerator's buffers of types 2 and 3.
    MacroblockBatches(std::size_t recordBytes, std::size_t residualBytes)
        : intra_(recordBytes, residualBytes), motion_(recordBytes, residualBytes) {}

    // (PicWidthInMbs x FrameHeightInMbs) / 18 with the lowest bit cleared.
    void SetCapacity(int32_t picWidthInMbs, int32_t frameHeightInMbs);
    int32_t Capacity() const { return capacity_; }

    // The batch the macroblock's records and residual go to, made ready for the most one macroblock writes:
    // when its streams could not take that much, the batches are submitted first (as when one fills). Null
    // when even then there is no room (the accelerator refuses submissions, or its buffers are smaller
    // than one macroblock): the macroblock cannot be sent.
    MacroblockBatch* BatchFor(const HwMacroblock& mb, BatchSubmitter& submitter);
    // After the macroblock was written into BatchFor's batch: counts it and submits what is full.
    void Added(const HwMacroblock& mb, BatchSubmitter& submitter);
    // The picture's last macroblock was written: the motion batch, then the intra batch, each if it holds
    // a macroblock (no picture-level record). 0, or the first failing submission's result.
    int FinishPicture(BatchSubmitter& submitter);

    // The previous-intra bit of the next macroblock's records (bit 3 of the flag byte).
    bool PreviousIntra() const { return previousIntra_; }
    const MacroblockBatch& Intra() const { return intra_; }
    const MacroblockBatch& Motion() const { return motion_; }

  private:
    int SubmitFull(bool intraFilled, BatchSubmitter& submitter);
    int Submit(MacroblockBatch& batch, bool intra, BatchSubmitter& submitter);

    MacroblockBatch intra_, motion_;
    int32_t capacity_ = 0;
    bool previousIntra_ = false;
};

}  // namespace h264_hw
