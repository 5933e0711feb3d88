// The decoded picture buffer of the hardware path: one record per accelerator surface, with the choice of a
// surface for a new picture, field pairing, reference marking (sliding window, memory management operations,
// IDR), output in picture order count order, and the surfaces the caller takes and gives back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "h264/hw/HwMarking.h"
#include "h264/hw/HwSurface.h"

// Results of the pool's operations.
enum HwPoolResult : int {
    kHwPoolOk = 0,
    kHwPoolNoShortTermToDrop = 7,
    kHwPoolNoFreeSurface = 8,
    kHwPoolMmcoTargetMissing = 9,
    kHwPoolNothingToOutput = 10,
    kHwPoolTooFewSurfaces = 11,
    kHwPoolAllocationFailed = 12,
};

// A decoded picture held back until this many wait; the fifth is output.
inline constexpr int kHwOutputDelay = 5;
// Surfaces beyond num_ref_frames that a sequence needs.
inline constexpr int kHwSpareSurfaces = 5;

class HwSurfacePool {
  public:
    void SetSurfacesOffered(int count) { surfacesOffered_ = count; }
    int SurfacesOffered() const { return surfacesOffered_; }

    // Rebuilds the records for a sequence. Pictures still waiting for output and surfaces the caller holds
    // keep their records (out of the references), to come out before the new sequence's pictures.
    int Init(int widthInMbs, int heightInMbs, int maxFrameNum, int numRefFrames);
    void FreeRecords();

    int GetSurface(int* index);
    // Gives back a surface taken with GetSurface; an index outside the pool is ignored.
    void ReleaseSurface(int index);
    // Clears the output lock of a reported surface; an index outside the pool is ignored.
    void UnlockSurface(int index);

    // The record for a picture that starts: the record of its first field for a second field, else a free
    // one. kHwPoolNoFreeSurface with *out null when every record is in use.
    int NewPicture(int structure, HwSurface** out);
    // The decoded picture with the smallest order count among those not reported yet, once kHwOutputDelay
    // wait (or at once when draining). The record is marked reported and keeps its surface until the caller
    // unlocks it.
    int NextOutput(HwSurface** out, bool drain, int* waiting);
    int MarkPicture(HwSurface& current, int structure, const HwMarking& marking);
    // Pictures waiting for output go ahead of `current`, which starts the order counts anew (an IDR picture
    // or memory_management_control_operation 5); with noOutputOfPriorPics they are dropped instead.
    void PrepareIdr(bool noOutputOfPriorPics, const HwSurface& current);

    int Count() const { return static_cast<int>(records_.size()); }
    HwSurface& Record(int index) { return *records_[index]; }
    const HwSurface& Record(int index) const { return *records_[index]; }
    int MaxFrameNum() const { return maxFrameNum_; }
    int NumRefFrames() const { return numRefFrames_; }
    int MaxLongTermFrameIdx() const { return maxLongTermFrameIdx_; }
    int CurrentIndex() const { return currentIndex_; }

  private:
    void ClearReferenceMarks();
    int SlidingWindow(HwSurface& current, int structure);
    int ApplyMmcoFrame(HwSurface& current, const HwMarking& marking);
    int ApplyMmcoField(HwSurface& current, int structure, const HwMarking& marking);
    // Operation 4 (max_long_term_frame_idx_plus1 = arg) and operation 5, alike for frames and fields.
    void ApplyMmco4Or5(int op, uint32_t arg, HwSurface& current);
    // The short-term field of parity `parity` whose PicNum is picNumX (current parity `structure`).
    HwSurface* FindShortTermField(int structure, int frameNum, int picNumX, int* parity);
    // Takes long-term index `idx` away from every record but `keep`.
    void DropLongTermIdx(int idx, const HwSurface* keep);

    int surfacesOffered_ = 0;
    int maxFrameNum_ = 0;
    int maxLongTermFrameIdx_ = -1;
    int numRefFrames_ = 0;
    int widthInMbs_ = 0, heightInMbs_ = 0;  // of the sequence the pool was built for
    std::vector<std::unique_ptr<HwSurface>> records_;
    int currentIndex_ = -1;
    int cursor_ = -1;
    int pictureCounter_ = -1;
};
