// The reference pictures of the hardware path: the decoder's reference manager (h264/front/RefPicManager)
// over stores of records only, store i standing for surface i of the pool. It marks each finished picture
// (sliding window, memory management operations, IDR), numbers the references and builds the lists of every
// slice as it does for the software decoder; the surfaces' reference bits follow its marking.
#pragma once

#include <cstdint>
#include <memory>

#include "h264/front/DecodingContext.h"
#include "h264/front/RefPicManager.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/hw/HwRefLists.h"

class HwSurfacePool;
struct HwSurface;

class HwReferences {
  public:
    HwReferences() = default;
    HwReferences(const HwReferences&) = delete;
    HwReferences& operator=(const HwReferences&) = delete;

    // Stores for the pool's surfaces, for pictures coded with the set; the references before are gone.
    void Init(const SeqParamSet& sps, const HwSurfacePool& pool);

    // Before a picture of `header` takes its surface: made-up reference frames for the frame numbers it
    // skipped (8.2.5.2), each on a surface of its own that is never output, and as far as the pool has free
    // ones; their order counts continue `memory` as the software decoder's do.
    void FillFrameNumGap(const SliceHeader& header, const PictureOrder& order, PocMemory& memory,
                         HwSurfacePool& pool);
    // A picture of `header` starts in `surface` (the surface of its first field for a second field).
    // `fresh`: the pool gave a surface that held nothing.
    void StartPicture(const HwSurface& surface, bool fresh, const SliceHeader& header,
                      const PictureOrder& order);
    // The lists of a slice of the picture started last. 0, or 5 when they cannot serve the slice (a
    // modification names a picture that is no reference, or an entry the slice may use stays empty); the
    // lists then stand as far as they got.
    int BuildLists(const SliceHeader& header, const PictureOrder& order, HwSurfacePool& pool,
                   HwRefLists& lists);
    // Marks the picture started last with its last slice's header and stores it; the pool's reference bits
    // follow, and an IDR picture or memory_management_control_operation 5 moves the pictures waiting for
    // output ahead of it. True after operation 5: `memory` and `order` then count from the picture's own
    // order count (8.2.1).
    bool FinishPicture(const SliceHeader& header, PocMemory& memory, PictureOrder& order,
                       HwSurfacePool& pool);

    const ref_pic_manager* Manager() const { return manager_.get(); }

  private:
    // The slice's header, order and geometry in the context the manager reads.
    void NoteSlice(const SliceHeader& header, const PictureOrder& order);
    // The surface and parity of a picture of the manager's stores.
    HwRefEntry EntryOf(const DecodedPicture* picture, HwSurfacePool& pool) const;
    // The pool's reference bits from the marking of the stores.
    void CopyMarking(HwSurfacePool& pool) const;

    SeqParamSet sps_{};
    DpbShared shared_;
    std::unique_ptr<ref_pic_manager> manager_;  // after shared_, which it refers to
    DecodingContext context_;
    int currentIndex_ = -1;  // the surface of the picture started last
};
