// The compressed buffers of the hardware path: obtaining and executing accelerator buffers, the picture's
// BeginFrame and EndFrame, and the two batches (intra and motion macroblocks) of host streams that the
// macroblock record writers fill and that are submitted when a batch reaches its capacity and at the end of
// the picture. Every stream is exactly as large as the accelerator buffer it is copied into, and appends
// are bounded by it: a batch that would overflow is submitted early (EnsureRoom).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "h264/hw/HwHostStream.h"
#include "platform/av/VideoAccelerator.h"

enum class HwBatch { Intra = 0, Motion = 1 };
enum class HwPlane { Luma = 0, Chroma = 1 };

// Room one macroblock needs in each stream of its batch.
struct HwMacroblockBytes {
    std::size_t lumaRecords = 0, lumaResidual = 0, chromaRecords = 0, chromaResidual = 0;
};

// A busy buffer is retried after a 10 ms wait, at most this many passes over the buffers of its type.
inline constexpr int kHwAcquirePasses = 100;
inline constexpr int kHwAcquireWaitMs = 10;

class HwSubmitter {
  public:
    using Sleeper = std::function<void(int milliseconds)>;
    HwSubmitter();

    // Takes a reference to the accelerator and sizes the host streams from its buffer types. False (and
    // no accelerator) when it lacks buffer types 1 to 3, buffers of one of them, or room for one
    // picture-level record.
    bool Setup(VideoAccelerator* accelerator, const CompBufferInfo* infos, int typeCount);
    VideoAccelerator* Accelerator() const { return accelerator_.get(); }
    void SetSleeper(Sleeper sleeper) { sleep_ = std::move(sleeper); }

    // Batch capacity in macroblocks for a picture of `macroblocks` (frame size): a 18th, even.
    void SetCapacityFor(int macroblocks) { capacity_ = (macroblocks / 18) & ~1; }
    int Capacity() const { return capacity_; }

    // The accelerator primitives: a free buffer of `type` (kAccelFail after kHwAcquirePasses busy passes)
    // and the execution of described buffers, each at the last index acquired for its type.
    int32_t AcquireBuffer(uint32_t type, void** out);
    int32_t ExecuteBuffers(BufferDescription* descriptions, uint32_t count);
    uint32_t LastIndex(uint32_t type) const { return type < lastIndex_.size() ? lastIndex_[type] : 0; }

    // Opens a picture: BeginFrame on its surface; `record` is the picture-level record sent before full
    // batches. Clears the batches and the damage mark.
    void StartFrame(const PictureRecord& record);
    // Submits what the batches hold (motion, then intra) and ends the frame with EndFrame.
    void FinishFrame();
    bool FrameOpen() const { return frameOpen_; }
    // True when a submission failed or a macroblock found no room during this picture.
    bool Damaged() const { return damaged_; }

    int32_t SubmitPictureRecord();
    int32_t SubmitBatch(HwBatch batch);

    // Makes room for one more macroblock in the streams of `batch`, submitting early when it lacks room.
    // False when it still does not fit: the macroblock must not be written and the picture is damaged.
    bool EnsureRoom(HwBatch batch, const HwMacroblockBytes& bytes);
    // The record writers append here, then call MacroblockAdded.
    HwHostStream& Records(HwBatch batch, HwPlane plane) { return streams_[StreamIndex(batch, plane, 0)]; }
    HwHostStream& Residual(HwBatch batch, HwPlane plane) { return streams_[StreamIndex(batch, plane, 1)]; }
    // Counts one macroblock of `batch`; a batch at capacity is submitted with the picture-level record
    // first (and, for the intra batch, the motion batch before it).
    void MacroblockAdded(HwBatch batch);
    int BatchCount(HwBatch batch) const { return batchCount_[static_cast<int>(batch)]; }

    // 8 after an intra macroblock's records, 0 after a motion macroblock's and after a picture-level record.
    uint8_t previousIntra = 0;

  private:
    static int StreamIndex(HwBatch batch, HwPlane plane, int residual) {
        return static_cast<int>(batch) * 4 + static_cast<int>(plane) * 2 + residual;
    }
    int32_t SubmitPlane(HwBatch batch, HwPlane plane);
    void SubmitFull(HwBatch batch);
    void DropBatch(HwBatch batch);

    AcceleratorRef accelerator_;
    std::vector<CompBufferInfo> infos_;
    std::array<uint32_t, kTrackedCompBufferTypes> lastIndex_{};
    std::array<HwHostStream, 8> streams_;
    std::array<int, 2> batchCount_{};
    int capacity_ = 0;
    PictureRecord picture_{};
    bool frameOpen_ = false;
    bool recordSent_ = false;  // the open frame's picture-level record went to the accelerator
    bool damaged_ = false;
    Sleeper sleep_;
};
