// The decoded picture buffer of the hardware path: one record per accelerator surface, with the choice of a
// surface for a new picture, field pairing, output in picture order count order, and the surfaces the caller
// takes and gives back. The records' reference bits follow the reference manager's marking (HwReferences).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "h264/hw/HwSurface.h"

// Results of the pool's operations.
enum HwPoolResult : int {
    kHwPoolOk = 0,
    kHwPoolNoFreeSurface = 8,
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
    int Init(int widthInMbs, int heightInMbs, int numRefFrames);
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
    // Pictures waiting for output go ahead of `current`, which starts the order counts anew (an IDR picture
    // or memory_management_control_operation 5); with noOutputOfPriorPics they are dropped instead.
    void PrepareIdr(bool noOutputOfPriorPics, const HwSurface& current);

    int Count() const { return static_cast<int>(records_.size()); }
    HwSurface& Record(int index) { return *records_[index]; }
    const HwSurface& Record(int index) const { return *records_[index]; }
    int CurrentIndex() const { return currentIndex_; }

  private:
    int surfacesOffered_ = 0;
    int widthInMbs_ = 0, heightInMbs_ = 0;  // of the sequence the pool was built for
    std::vector<std::unique_ptr<HwSurface>> records_;
    int currentIndex_ = -1;
    int cursor_ = -1;
    int pictureCounter_ = -1;
};
