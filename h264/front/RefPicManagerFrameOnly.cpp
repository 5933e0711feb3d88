// ref_pic_manager_frame_only: every picture is a frame and every store holds only its frame.
#include <algorithm>

#include "h264/front/RefListOrder.h"
#include "h264/front/RefPicManager.h"

namespace {

// Keeps the reference marking, picture numbers and initial lists of a stream whose stores hold
// frames only, so each store's masks are simply 0 or 3. StorePicture numbers the short-term
// frames, applies the picture's marking and then stores it. InitRefLists numbers the same frames
// for a new slice and leaves the ordering to the base class. The searches and marking operations
// compare PicNum and LongTermPicNum, so the numbering has to run before them.
class ref_pic_manager_frame_only final : public ref_pic_manager {
  public:
    explicit ref_pic_manager_frame_only(DpbShared& shared) : ref_pic_manager(shared) {}

    void StorePicture(DecodingContext& context) override {
        // Cleared before any marking, so a value set by an earlier picture does not carry over to
        // this one.
        shared_.mmco5 = 0;
        context.lastWasBottomField = context.picture->Structure == 2;
        const SliceHeader& header = context.slice.header;
        // A non-reference picture marks nothing and therefore leaves the spare in place.
        if (header.idr || context.picture->Reference == 1) DropSpare();
        // The adaptive operations below find their targets by PicNum, so the numbers must first be
        // made relative to this picture's frame_num.
        if (!header.idr && context.picture->Reference == 1) NumberShortTermPictures(context);
        if (header.idr)
            IdrMarking(context);
        else if (context.picture->Reference == 1 && header.adaptive_ref_pic_marking_mode_flag == 1)
            AdaptiveMarking(context);
        MarkAndStore(context);
    }

    void InitRefLists(DecodingContext& context) override {
        const SliceHeader& header = context.slice.header;
        const FrameStore* excluded = ExcludedStore(context);
        if (!header.idr) NumberShortTermPictures(context);
        // LongTermPicNum of every long-term frame (8.2.4.1), for the marking of I pictures as well.
        for (FrameStore* store : LongTermRefs)
            store->Frame->LongTermPicNum = store->Frame->LongTermFrameIdx;
        RefLists& lists = context.lists;
        lists.list[0].fill(nullptr);
        lists.list[1].fill(nullptr);
        lists.length[0] = lists.length[1] = 0;
        if (header.slice_type == kSliceI) return;

        InitFrameLists(context, excluded, false);
        if (header.slice_type == kSliceB)
            SwapIfListsEqual(lists.list[0], lists.list[1], lists.length[0], lists.length[1]);
    }

    // Streams of this form have no MBAFF frames, so there are no field lists to build and 0
    // reports success.
    int InitMbaffLists(DecodingContext&) override { return 0; }

  protected:
    void NumberShortTermPictures(DecodingContext& context) override {
        const int32_t frameNum = context.slice.header.frame_num;
        for (FrameStore* store : ShortTermRefs) {
            // Dropping a reference changes the store's flags but not ShortTermRefs, so stores
            // already unmarked or turned long-term can still turn up here.
            if (store->Frame->Reference != 1 || store->LongTermMask != 0) continue;
            // A larger frame_num than the current one belongs to the time before the counter
            // wrapped. With MaxFrameNum 16 and current frame_num 2, a stored 14 becomes -2 while a
            // stored 1 stays 1, so the newer frame keeps the higher number.
            store->FrameNumWrap = store->FrameNum > frameNum
                                      ? store->FrameNum - context.slice.geometry.MaxFrameNum
                                      : store->FrameNum;
            store->Frame->PicNum = store->FrameNumWrap;
        }
    }
    int32_t PicNumFromDiff(const DecodingContext& context, int32_t d) override {
        // The result is not wrapped, because PicNum may be negative too: FrameNum 2 with d 3 gives
        // -2, which matches frame 14 when MaxFrameNum is 16.
        return context.picture->FrameNum - d - 1;
    }
    DecodedPicture* FindShortTermByPicNum(const DecodingContext& context, int32_t picNum) override {
        const FrameStore* excluded = ExcludedStore(context);
        for (FrameStore* store : ShortTermRefs) {
            if (store != excluded && store->RefMask == 3 && store->Frame->LongTerm == 0 &&
                store->Frame->PicNum == picNum)
                return store->Frame.get();
        }
        return nullptr;
    }
    DecodedPicture* FindLongTermByPicNum(const DecodingContext&, int32_t longTermPicNum) override {
        for (FrameStore* store : LongTermRefs) {
            if (store->RefMask == 3 && store->Frame->LongTerm == 1 &&
                store->Frame->LongTermPicNum == longTermPicNum)
                return store->Frame.get();
        }
        return nullptr;
    }
    void DropReference(FrameStore& store) override {
        // Only the marking goes; UsedMask and OutputDone stay, so the frame can still wait for
        // output.
        store.Frame->Reference = 0;
        store.RefMask = 0;
    }
    void DropLongTermReference(FrameStore& store) override {
        store.Frame->Reference = store.Frame->LongTerm = 0;
        store.RefMask = store.LongTermMask = 0;
    }
    // Turns the short-term frame numbered picNumX into a long-term one. Its store remains in
    // ShortTermRefs until that list is rebuilt, but the LongTerm flag and mask set here make later
    // short-term searches pass over it. Without a match nothing changes.
    void MakeLongTerm(int32_t idx, int32_t picNumX) {
        for (FrameStore* store : ShortTermRefs) {
            DecodedPicture& frame = *store->Frame;
            if (store->RefMask != 3 || frame.LongTerm != 0 || frame.PicNum != picNumX) continue;
            frame.LongTermFrameIdx = frame.LongTermPicNum = idx;
            frame.LongTerm = 1;
            store->LongTermFrameIdx = idx;
            store->LongTermMask = 3;
            return;
        }
    }
    void Mmco1UnmarkShortTerm(DecodingContext& context, int32_t d) override {
        const int32_t picNumX = PicNumFromDiff(context, d);
        for (FrameStore* store : ShortTermRefs) {
            if (store->RefMask == 3 && store->LongTermMask == 0 && store->Frame->PicNum == picNumX) {
                DropReference(*store);
                return;
            }
        }
    }
    void Mmco2UnmarkLongTerm(DecodingContext&, int32_t n) override {
        // The loop goes on after a match, so every long-term frame carrying number n loses its
        // marking.
        for (FrameStore* store : std::vector<FrameStore*>(LongTermRefs)) {
            if (store->RefMask == 3 && store->LongTermMask == 3 && store->Frame->LongTermPicNum == n)
                DropLongTermReference(*store);
        }
    }
    void Mmco3AssignLongTerm(DecodingContext& context, int32_t d, int32_t idx) override {
        const int32_t picNumX = PicNumFromDiff(context, d);
        // The index is freed before it is assigned; in the reverse order the new holder would be
        // unmarked as well.
        UnmarkLongTermByFrameIdx(idx);
        MakeLongTerm(idx, picNumX);
    }
    void Mmco6MarkCurrentLongTerm(DecodingContext& context, int32_t idx) override {
        UnmarkLongTermByFrameIdx(idx);
        // The current picture is not in its store yet, so only the picture is changed here.
        // InsertIntoStore later carries the flag and index over to the store.
        context.picture->LongTermFrameIdx = context.picture->LongTermPicNum = idx;
        context.picture->LongTerm = 1;
    }
    bool HoldsReference(const FrameStore& store) const override { return store.RefMask != 0; }
    bool HoldsShortTermReference(const FrameStore& store) const override {
        return store.UsedMask == 3 && store.Frame->Reference == 1 && store.Frame->LongTerm == 0;
    }
    bool HoldsLongTermReference(const FrameStore& store) const override {
        return store.UsedMask == 3 && store.Frame->Reference == 1 && store.Frame->LongTerm == 1;
    }
    void InsertIntoStore(DecodingContext&, FrameStore& store, DecodedPicture& picture) override {
        store.UsedMask = 3;
        store.PicOrderCnt = picture.PicOrderCnt;
        if (picture.Reference == 1) {
            // DropReference clears RefMask but leaves OrigRefMask, which thus still tells that the
            // picture was stored as a reference.
            store.RefMask = store.OrigRefMask = 3;
            if (picture.LongTerm == 1) store.LongTermMask = 3;
        }
        // The store's number comes from PicNum, so at this point PicNum must hold the value that
        // later pictures compare with their frame_num.
        store.FrameNum = store.FrameNumWrap = picture.PicNum;
        store.OutputDone = picture.OutputDone;
        store.LongTermFrameIdx = picture.LongTermFrameIdx;
    }
    void PicNumRange(const DecodingContext& context, int32_t& currPicNum, int32_t& maxPicNum) const override {
        currPicNum = context.slice.header.frame_num;
        maxPicNum = context.slice.geometry.MaxFrameNum;
    }
    void EmitStore(const FrameStore&, OutputPicture& out) const override { out.structure = 3; }
};

}  // namespace

std::unique_ptr<ref_pic_manager> MakeFrameOnlyManager(DpbShared& shared) {
    // The manager keeps a reference to shared, which must outlive it.
    return std::make_unique<ref_pic_manager_frame_only>(shared);
}
