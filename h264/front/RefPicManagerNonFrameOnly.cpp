// ref_pic_manager_non_frame_only: pictures may be frames (MBAFF or not) or single fields. Each store keeps
// its field views in step with its frame: a stored frame is split into fields, a completed field pair
// combined.
#include <algorithm>
#include <cstring>

#include "h264/front/RefListOrder.h"
#include "h264/front/RefPicManager.h"

namespace {

// Bit of a field parity in the stores' masks: 1 top, 2 bottom.
int32_t ParityBit(int32_t structure) {
    // Every structure except 2 gives 1, a frame's 0 included, so callers deal with frames before
    // asking. The other parity is 3 minus the result.
    return structure == 2 ? 2 : 1;
}

DecodedPicture* FieldOf(FrameStore& store, int32_t bit) {
    // Takes a single bit: a full mask of 3 would yield the bottom field. The store keeps ownership
    // of the view.
    return bit == 1 ? store.TopField.get() : store.BottomField.get();
}

// Fills rows [first, end) of a view, side columns included, with row `from` extended by its edge samples.
void ExtendRowInto(const RowTable<uint8_t>& rows, int from, int first, int end, int width, int side) {
    // Each target row receives side copies of the first sample, the width samples and side copies
    // of the last one; width 16 with side 24 writes 64 bytes. Row numbers may be negative for
    // margins above the picture. The source row must lie outside [first, end), since memcpy may
    // not copy a row onto itself.
    const uint8_t* source = rows[from];
    const size_t sideBytes = static_cast<size_t>(side);
    for (int r = first; r < end; ++r) {
        uint8_t* row = rows[r];
        std::memset(row - side, source[0], sideBytes);
        std::memcpy(row, source, static_cast<size_t>(width));
        std::memset(row + width, source[width - 1], sideBytes);
    }
}

// Manages references whose two fields can be marked, numbered and listed separately. The store's
// masks carry one bit per parity, while the frame and field views carry their own Reference and
// LongTerm flags; each operation has to keep both in step. InsertIntoStore brings the views
// together by splitting a frame or combining a completed pair. Frame decoding then takes only
// stores with both fields marked, while field decoding looks at each parity by itself.
class ref_pic_manager_non_frame_only final : public ref_pic_manager {
  public:
    explicit ref_pic_manager_non_frame_only(DpbShared& shared) : ref_pic_manager(shared) {}

    void StorePicture(DecodingContext& context) override {
        shared_.mmco5 = 0;
        DecodedPicture& picture = *context.picture;
        context.lastWasBottomField = picture.Structure == 2;
        const SliceHeader& header = context.slice.header;
        if (header.idr || picture.Reference == 1) DropSpare();
        // Must precede AdaptiveMarking, whose operations look up fields or frames by PicNum. When
        // a second field is marked, the first field can already be among the references numbered
        // here.
        if (!header.idr && picture.Reference == 1) NumberShortTermPictures(context);
        if (header.idr)
            IdrMarking(context);
        else if (picture.Reference == 1 && header.adaptive_ref_pic_marking_mode_flag == 1)
            AdaptiveMarking(context);
        FrameStore* last = context.lastFieldStore;
        // A field completes the last one only if the frame number agrees, the store holds just the
        // opposite parity and both fields are references or both are not. A bottom field, for
        // example, needs UsedMask 1. OrigRefMask is tested instead of RefMask because the first
        // field may have been unmarked since it was stored, perhaps by the second field's own
        // operations, and the two still form one frame.
        if (picture.Structure != 0 && last && last->FrameNum == picture.PicNum &&
            last->UsedMask == (picture.Structure == 1 ? 2 : 1) &&
            ((picture.Reference == 1 && last->OrigRefMask != 0) ||
             (picture.Reference == 0 && last->OrigRefMask == 0))) {
            // The second field joins the frame already stored, so it bypasses MarkAndStore;
            // context.store must be the first field's store here.
            InsertIntoStore(context, *context.store, picture);
            // The insertion may have given the store its first short-term or long-term field, so
            // both lists are derived again from the stores.
            RebuildShortTermList();
            RebuildLongTermList();
            // The pair is complete; a following field must start a new one.
            context.lastFieldStore = nullptr;
            return;
        }
        MarkAndStore(context);
    }

    void InitRefLists(DecodingContext& context) override {
        const SliceHeader& header = context.slice.header;
        const int32_t structure = header.structure;
        const FrameStore* excluded = ExcludedStore(context);
        if (!header.idr) NumberShortTermPictures(context);
        // The parity of the current picture decides the numbers of long-term fields, so they are
        // worked out again for each slice rather than kept from the assignment.
        NumberLongTermPictures(structure);
        RefLists& lists = context.lists;
        lists.list[0].fill(nullptr);
        lists.list[1].fill(nullptr);
        lists.length[0] = lists.length[1] = 0;
        if (header.slice_type == kSliceI) return;
        // A store may hold a single field, which a frame cannot reference, so the frame lists ask
        // for complete stores only.
        if (structure == 0)
            InitFrameLists(context, excluded, true);
        else
            InitFieldLists(context, excluded, structure);
        if (header.slice_type == kSliceB)
            SwapIfListsEqual(lists.list[0], lists.list[1], lists.length[0], lists.length[1]);
    }

    int InitMbaffLists(DecodingContext& context) override {
        RefLists& lists = context.lists;
        // All four field lists are emptied first, so entries beyond the new lengths are null.
        for (int i = 2; i < 6; ++i) {
            lists.list[i].fill(nullptr);
            lists.length[i] = 0;
        }
        // Lists 2 and 3 put the top field of each frame first, lists 4 and 5 the bottom field.
        // From frames A, B in list 0, list 2 becomes A top, A bottom, B top, B bottom, and list 4
        // becomes A bottom, A top, B bottom, B top. Lists 0 and 1 must be in their final order by
        // now, and each entry within their length must be a frame with its field links set.
        for (int list = 0; list < 2; ++list) {
            // The length is checked list by list, so a failure on list 1 leaves the field lists
            // made from list 0 filled.
            const int32_t length = lists.length[list];
            // Two fields per frame in lists of 32 references: an MBAFF slice uses at most 16 frames per list.
            if (2 * length > kRefListEntries - 1) return -1;
            for (int32_t i = 0; i < length; ++i) {
                DecodedPicture* frame = lists.list[list][i];
                lists.list[2 + list][2 * i] = frame->TopField;
                lists.list[2 + list][2 * i + 1] = frame->BottomField;
                lists.list[4 + list][2 * i] = frame->BottomField;
                lists.list[4 + list][2 * i + 1] = frame->TopField;
            }
            lists.length[2 + list] = lists.length[4 + list] = 2 * length;
        }
        return 0;
    }

  protected:
    void NumberShortTermPictures(DecodingContext& context) override {
        const int32_t structure = context.slice.header.structure;
        const int32_t frameNum = context.slice.header.frame_num;
        const int32_t maxFrameNum = context.slice.geometry.MaxFrameNum;
        for (FrameStore* store : ShortTermRefs) {
            // A frame picture can use only a store whose frame as a whole is a short-term
            // reference. For a field picture one marked field is enough, even when the other field
            // is missing or was unmarked.
            const bool frameCandidate =
                store->UsedMask == 3 && store->Frame->Reference == 1 && store->LongTermMask == 0;
            if (structure == 0 ? !frameCandidate : store->RefMask == 0) continue;
            // FrameNumWrap belongs to the store, so both of its fields share it; the parity only
            // enters PicNum below.
            store->FrameNumWrap =
                store->FrameNum > frameNum ? store->FrameNum - maxFrameNum : store->FrameNum;
            if (structure == 0) {
                store->Frame->PicNum = store->FrameNumWrap;
                continue;
            }
            // A field of the current picture's parity gets the odd number, the opposite one the
            // even number. With FrameNumWrap 5 and a top field being decoded, the stored top field
            // becomes 11 and the bottom field 10.
            if (store->RefMask & 1) store->TopField->PicNum = 2 * store->FrameNumWrap + (structure == 1);
            if (store->RefMask & 2) store->BottomField->PicNum = 2 * store->FrameNumWrap + (structure == 2);
        }
    }

    // LongTermPicNum of every long-term frame or field (8.2.4.1), for the marking of I pictures as well.
    void NumberLongTermPictures(int32_t structure) {
        for (FrameStore* store : LongTermRefs) {
            if (structure == 0) {
                // A single stored field has no frame to number, so it is passed over for frame
                // pictures.
                if (store->UsedMask == 3) store->Frame->LongTermPicNum = store->Frame->LongTermFrameIdx;
                continue;
            }
            for (int32_t bit : {1, 2}) {
                if (!(store->LongTermMask & bit)) continue;
                DecodedPicture* field = FieldOf(*store, bit);
                // With LongTermFrameIdx 2 and a bottom field being decoded, the bottom field
                // becomes 5 and the top field 4.
                field->LongTermPicNum = 2 * field->LongTermFrameIdx + (bit == ParityBit(structure));
            }
        }
    }

    // Orders whole stores first and leaves it to FieldListFromFrameList to pick fields from them
    // by parity. Short-term fields come first and the long-term ones are appended behind them.
    void InitFieldLists(DecodingContext& context, const FrameStore* excluded, int32_t structure) {
        const SliceHeader& header = context.slice.header;
        std::vector<FrameStore*> shortTerm;
        for (FrameStore* store : ShortTermRefs) {
            if (store != excluded) shortTerm.push_back(store);
        }
        // Sorting works on a copy, because LongTermRefs itself has to stay in the order of Stores.
        std::vector<FrameStore*> longTerm(LongTermRefs);
        SortByKey(
            longTerm, [](const FrameStore* s) { return s->LongTermFrameIdx; }, false);
        RefLists& lists = context.lists;
        if (header.slice_type == kSliceP) {
            std::vector<FrameStore*> refs;
            for (FrameStore* store : shortTerm) {
                // One marked field is enough to take part. When the second field of a frame is
                // decoded, this lets the first field of the same frame serve as a reference.
                if (store->RefMask != 0) refs.push_back(store);
            }
            SortByKey(
                refs, [](const FrameStore* s) { return s->FrameNumWrap; }, true);
            // The returned length is where the long-term fields start.
            int32_t length = FieldListFromFrameList(structure, refs, false, lists.list[0], 0);
            lists.length[0] = FieldListFromFrameList(structure, longTerm, true, lists.list[0], length);
            return;
        }
        // For B fields the stores are split around the current order count, nearest first on
        // either side. With current count 8 and stores at 4, 8, 12 and 16, list 0 takes the order
        // 8, 4, 12, 16 and list 1 the order 12, 16, 8, 4.
        const int32_t poc = context.slice.order.PicOrderCnt;
        std::vector<FrameStore*> before, after;
        for (FrameStore* store : shortTerm) {
            if (store->UsedMask == 0) continue;
            (store->PicOrderCnt <= poc ? before : after).push_back(store);
        }
        SortByKey(
            before, [](const FrameStore* s) { return s->PicOrderCnt; }, true);
        SortByKey(
            after, [](const FrameStore* s) { return s->PicOrderCnt; }, false);
        std::vector<FrameStore*> frames0 = before, frames1 = after;
        frames0.insert(frames0.end(), after.begin(), after.end());
        frames1.insert(frames1.end(), before.begin(), before.end());
        int32_t length0 = FieldListFromFrameList(structure, frames0, false, lists.list[0], 0);
        int32_t length1 = FieldListFromFrameList(structure, frames1, false, lists.list[1], 0);
        lists.length[0] = FieldListFromFrameList(structure, longTerm, true, lists.list[0], length0);
        lists.length[1] = FieldListFromFrameList(structure, longTerm, true, lists.list[1], length1);
    }

    // Fields of the stores alternately of the current parity and the other one (8.2.4.2.5), appended to the
    // list from `length`; the list keeps at most 32 of them.
    static int32_t FieldListFromFrameList(int32_t structure, const std::vector<FrameStore*>& stores,
                                          bool longTerm, RefPicList& list, int32_t length) {
        // A field qualifies by its own flags, so a store with one short-term and one long-term
        // field gives one field to each kind of pass. UsedMask is tested first because a view that
        // was not decoded has no valid marking.
        const auto passes = [&](FrameStore* store, int32_t bit) {
            if (!(store->UsedMask & bit)) return false;
            const DecodedPicture* field = FieldOf(*store, bit);
            return field->Reference == 1 && field->LongTerm == (longTerm ? 1 : 0);
        };
        const int32_t same = ParityBit(structure), other = 3 - same;
        // Each parity moves through the stores with its own cursor. A missing field is skipped
        // over and does not use up a turn.
        size_t cursorSame = 0, cursorOther = 0;
        bool takeSame = true;
        while (length < kRefListEntries - 1) {
            while (cursorSame < stores.size() && !passes(stores[cursorSame], same))
                ++cursorSame;
            while (cursorOther < stores.size() && !passes(stores[cursorOther], other))
                ++cursorOther;
            const bool haveSame = cursorSame < stores.size(), haveOther = cursorOther < stores.size();
            if (!haveSame && !haveOther) break;
            // Once one parity runs out, the rest of the other follows in store order. If A and C
            // have the current parity and A, B and C the other one, the result is A same, A other,
            // C same, B other, C other.
            if ((takeSame && haveSame) || !haveOther) {
                list[length++] = FieldOf(*stores[cursorSame++], same);
            } else {
                list[length++] = FieldOf(*stores[cursorOther++], other);
            }
            takeSame = !takeSame;
        }
        return length;
    }

    int32_t PicNumFromDiff(const DecodingContext& context, int32_t d) override {
        const DecodedPicture& p = *context.picture;
        // A field counts itself as 2 * FrameNum + 1, matching the numbering of stored fields. With
        // FrameNum 5, d 0 gives 10, the opposite-parity field of frame 5, and d 1 gives 9, the
        // field of the same parity in frame 4.
        const int32_t currPicNum = p.Structure != 0 ? 2 * p.FrameNum + 1 : p.FrameNum;
        return currPicNum - d - 1;
    }

    // The first field of the stores (top before bottom within a store) that is a reference of the wanted
    // kind and carries the number.
    static DecodedPicture* FindField(const std::vector<FrameStore*>& stores, bool longTerm, int32_t number,
                                     int32_t* bitOut = nullptr) {
        for (FrameStore* store : stores) {
            for (int32_t bit : {1, 2}) {
                DecodedPicture* field = FieldOf(*store, bit);
                if (!(store->RefMask & bit) || field->LongTerm != (longTerm ? 1 : 0)) continue;
                if ((longTerm ? field->LongTermPicNum : field->PicNum) != number) continue;
                // bitOut is written only on a match, so the caller has to preset it to recognise a
                // failed search.
                if (bitOut) *bitOut = bit;
                return field;
            }
        }
        return nullptr;
    }

    DecodedPicture* FindShortTermByPicNum(const DecodingContext& context, int32_t picNum) override {
        const FrameStore* excluded = ExcludedStore(context);
        std::vector<FrameStore*> listed;
        // The spare is filtered out beforehand, so field and frame searches alike cannot return
        // it.
        for (FrameStore* store : ShortTermRefs) {
            if (store != excluded) listed.push_back(store);
        }
        if (context.picture && context.picture->Structure != 0) return FindField(listed, false, picNum);
        for (FrameStore* store : listed) {
            // RefMask 3 is needed because a frame with one unmarked field can no longer be
            // referenced as a frame.
            if (store->RefMask == 3 && store->Frame->LongTerm == 0 && store->Frame->PicNum == picNum)
                return store->Frame.get();
        }
        return nullptr;
    }
    DecodedPicture* FindLongTermByPicNum(const DecodingContext& context, int32_t n) override {
        if (context.picture && context.picture->Structure != 0) return FindField(LongTermRefs, true, n);
        for (FrameStore* store : LongTermRefs) {
            if (store->RefMask == 3 && store->Frame->LongTerm == 1 && store->Frame->LongTermPicNum == n)
                return store->Frame.get();
        }
        return nullptr;
    }
    void DropReference(FrameStore& store) override {
        // The frame and both fields are separate records with flags of their own, so all three
        // must be cleared along with the mask.
        for (auto* picture : {store.Frame.get(), store.TopField.get(), store.BottomField.get()})
            picture->Reference = 0;
        store.RefMask = 0;
    }
    // Unmarks the whole store, not just its long-term part: if only one field is long-term, a
    // short-term field beside it loses its marking too. Only views that UsedMask reports as
    // present are changed.
    void DropLongTermReference(FrameStore& store) override {
        if (store.UsedMask & 1) store.TopField->Reference = store.TopField->LongTerm = 0;
        if (store.UsedMask & 2) store.BottomField->Reference = store.BottomField->LongTerm = 0;
        if (store.UsedMask == 3) store.Frame->Reference = store.Frame->LongTerm = 0;
        store.LongTermMask = store.RefMask = 0;
    }
    void MakeLongTerm(const DecodedPicture& current, int32_t idx, int32_t picNumX) {
        if (current.Structure == 0) {
            for (FrameStore* store : ShortTermRefs) {
                if (store->RefMask != 3 || store->Frame->LongTerm != 0 || store->Frame->PicNum != picNumX)
                    continue;
                // All three views become long-term together. The fields get the plain index as
                // LongTermPicNum for now; NumberLongTermPictures replaces it with a parity-based
                // number before a field picture uses it.
                for (auto* picture : {store->Frame.get(), store->TopField.get(), store->BottomField.get()}) {
                    picture->LongTermFrameIdx = picture->LongTermPicNum = idx;
                    picture->LongTerm = 1;
                }
                store->LongTermFrameIdx = idx;
                store->LongTermMask = 3;
                return;
            }
            return;
        }
        // A field picture converts a single field, so the store can be half short-term and half
        // long-term until a second operation names the other field.
        for (FrameStore* store : ShortTermRefs) {
            for (int32_t bit : {1, 2}) {
                DecodedPicture* field = FieldOf(*store, bit);
                if (!(store->RefMask & bit) || field->LongTerm != 0 || field->PicNum != picNumX) continue;
                field->LongTermFrameIdx = idx;
                // With idx 1 and a bottom field being decoded, a bottom field gets 3 and a top
                // field 2.
                field->LongTermPicNum = 2 * idx + (bit == ParityBit(current.Structure));
                field->LongTerm = 1;
                store->LongTermFrameIdx = idx;
                store->LongTermMask |= bit;
                // The frame view counts as long-term only when both of its fields do.
                if (store->LongTermMask == 3) {
                    store->Frame->LongTerm = 1;
                    store->Frame->LongTermPicNum = store->Frame->LongTermFrameIdx = idx;
                }
                return;
            }
        }
    }
    void Mmco1UnmarkShortTerm(DecodingContext& context, int32_t d) override {
        const int32_t picNumX = PicNumFromDiff(context, d);
        if (context.picture->Structure == 0) {
            for (FrameStore* store : ShortTermRefs) {
                if (store->RefMask == 3 && store->LongTermMask == 0 && store->Frame->PicNum == picNumX) {
                    DropReference(*store);
                    return;
                }
            }
            return;
        }
        // Only the field with this number is unmarked; its partner stays a reference for later
        // field pictures.
        for (FrameStore* store : ShortTermRefs) {
            for (int32_t bit : {1, 2}) {
                DecodedPicture* field = FieldOf(*store, bit);
                if (!(store->RefMask & bit) || (store->LongTermMask & bit) || field->PicNum != picNumX)
                    continue;
                field->Reference = 0;
                // Subtracting from 3 leaves the bit of the other parity: for bit 1 the mask is cut
                // down to 2.
                store->RefMask &= 3 - bit;
                // With one field gone the frame can no longer serve as a reference, so its own
                // flag must fall as well.
                if (store->UsedMask == 3) store->Frame->Reference = 0;
                return;
            }
        }
    }
    void Mmco2UnmarkLongTerm(DecodingContext& context, int32_t n) override {
        if (context.picture->Structure == 0) {
            for (FrameStore* store : std::vector<FrameStore*>(LongTermRefs)) {
                if (store->RefMask == 3 && store->LongTermMask == 3 && store->Frame->LongTermPicNum == n)
                    DropLongTermReference(*store);
            }
            return;
        }
        // Removes one field's long-term marking and leaves the other field as it was, unlike
        // DropLongTermReference, which clears the whole store.
        for (FrameStore* store : LongTermRefs) {
            for (int32_t bit : {1, 2}) {
                DecodedPicture* field = FieldOf(*store, bit);
                if (!(store->RefMask & bit) || !(store->LongTermMask & bit) || field->LongTermPicNum != n)
                    continue;
                field->Reference = field->LongTerm = 0;
                store->RefMask &= 3 - bit;
                store->LongTermMask &= 3 - bit;
                if (store->UsedMask == 3) store->Frame->Reference = store->Frame->LongTerm = 0;
                return;
            }
        }
    }
    // Frees a long-term frame index before a field takes it. Two fields of one frame may share an
    // index, so the present holder is spared when it is just the opposite field of the same frame;
    // otherwise its store is unmarked.
    void UnmarkLongTermFieldByFrameIdx(const DecodingContext& context, int32_t parity, int32_t idx,
                                       bool markCurrent, int32_t currFrameNum, int32_t currPicNum) {
        // Parity 0 means that mmco3 found no field with the requested number, so no index is going
        // to be assigned and nothing may be freed.
        if (parity == 0) return;
        // Undoes the wrap so that halving gives a real frame number. With MaxFrameNum 16, -3
        // becomes 29 and 29 / 2 is 14, the frame_num whose FrameNumWrap was -2.
        if (currPicNum < 0) currPicNum += 2 * context.slice.geometry.MaxFrameNum;
        const FrameStore* last = context.lastFieldStore;
        for (FrameStore* store : std::vector<FrameStore*>(LongTermRefs)) {
            if (store->LongTermFrameIdx != idx) continue;
            // If the index already belongs to a field of this parity, or to a complete frame, that
            // is an older use of it and has to go.
            const bool bothOrThis = store->LongTermMask == 3 || store->LongTermMask == parity;
            bool drop = bothOrThis;
            // For the current picture, the index may stay only with its first field, meaning the
            // last field store with the same frame number.
            if (!drop && markCurrent) drop = !last || store != last || last->FrameNum != currFrameNum;
            // For a stored field, the holder is kept if its frame number is that of the field
            // about to be converted.
            if (!drop && !markCurrent) drop = store->FrameNum != currPicNum / 2;
            if (drop) DropLongTermReference(*store);
        }
    }
    void Mmco3AssignLongTerm(DecodingContext& context, int32_t d, int32_t idx) override {
        const int32_t picNumX = PicNumFromDiff(context, d);
        if (context.picture->Structure == 0) {
            UnmarkLongTermByFrameIdx(idx);
        } else {
            // The parity must be that of the field being converted, which can differ from the
            // current picture's. If FindField has no match, bit stays 0 and both the freeing and
            // MakeLongTerm leave everything unchanged.
            int32_t bit = 0;
            FindField(ShortTermRefs, false, picNumX, &bit);
            UnmarkLongTermFieldByFrameIdx(context, bit, idx, false, 0, picNumX);
        }
        MakeLongTerm(*context.picture, idx, picNumX);
    }
    void Mmco6MarkCurrentLongTerm(DecodingContext& context, int32_t idx) override {
        DecodedPicture& p = *context.picture;
        if (p.Structure == 0)
            UnmarkLongTermByFrameIdx(idx);
        else
            UnmarkLongTermFieldByFrameIdx(context, p.Structure, idx, true, p.PicNum, 0);
        p.LongTermFrameIdx = idx;
        // The current field has its own parity by definition, hence the odd number: idx 2 gives 5.
        // The store's mask and index follow in InsertIntoStore.
        p.LongTermPicNum = p.Structure == 0 ? idx : 2 * idx + 1;
        p.LongTerm = 1;
    }
    bool HoldsPictureReference(const FrameStore& store, int32_t longTerm) const {
        // A negative longTerm accepts either kind of reference.
        const auto holds = [&](const DecodedPicture& p) {
            return p.Reference == 1 && (longTerm < 0 || p.LongTerm == longTerm);
        };
        // One matching view is enough, so a store with a short-term and a long-term field counts
        // as holding both kinds. UsedMask keeps views without a picture out of the test.
        return (store.UsedMask == 3 && holds(*store.Frame)) ||
               ((store.UsedMask & 1) && holds(*store.TopField)) ||
               ((store.UsedMask & 2) && holds(*store.BottomField));
    }
    bool HoldsReference(const FrameStore& store) const override {
        return store.RefMask != 0 || HoldsPictureReference(store, -1);
    }
    bool HoldsShortTermReference(const FrameStore& store) const override {
        return HoldsPictureReference(store, 0);
    }
    bool HoldsLongTermReference(const FrameStore& store) const override {
        return HoldsPictureReference(store, 1);
    }

    void InsertIntoStore(DecodingContext& context, FrameStore& store, DecodedPicture& picture) override {
        if (picture.Structure == 0) {
            store.UsedMask = 3;
            store.PicOrderCnt = picture.PicOrderCnt;
            if (picture.Reference == 1) {
                store.RefMask = store.OrigRefMask = 3;
                if (picture.LongTerm == 1) store.LongTermMask = 3;
            }
            // The split copies the frame's marking and order counts to the fields, so the
            // picture's marking must be finished before it.
            SplitFrame(context, store);
        } else {
            const int32_t bit = ParityBit(picture.Structure);
            // Bits are added, not assigned, because the first field's bits must survive the
            // arrival of the second.
            store.UsedMask |= bit;
            if (picture.Reference == 1) {
                store.RefMask |= bit;
                store.OrigRefMask |= bit;
                if (picture.LongTerm == 1) {
                    store.LongTermMask |= bit;
                    store.LongTermFrameIdx = picture.LongTermFrameIdx;
                }
            }
            // A completed pair gets its order count and frame flags from CombineFieldPair; a lone
            // field lends the store its own order count until then.
            if (store.UsedMask == 3) {
                CombineFieldPair(store);
            } else {
                store.PicOrderCnt = picture.PicOrderCnt;
                const DecodedPicture& frame = *store.Frame;
                // Macroblocks of field pictures have field motion, so the frame's flags are set to
                // 1 as soon as the first field arrives. The second field needs no further write.
                for (int r = 0; r < frame.FieldMb.End(); ++r)
                    std::memset(frame.FieldMb[r], 1, frame.Width / 16);
            }
        }
        // PicNum must hold the plain frame number here, for fields too: StorePicture compares it
        // with the next field's PicNum, and the numbering derives FrameNumWrap from it.
        store.FrameNum = picture.PicNum;
        store.OutputDone = picture.OutputDone;
    }

    void SplitFrame(DecodingContext& context, FrameStore& store) {
        DecodedPicture& f = *store.Frame;
        DecodedPicture& t = *store.TopField;
        DecodedPicture& b = *store.BottomField;
        store.PicOrderCnt = f.PicOrderCnt;
        // Each field view takes its own order count, while FramePoc is the same in all three
        // views.
        t.PicOrderCnt = f.TopFieldOrderCnt;
        b.PicOrderCnt = f.BottomFieldOrderCnt;
        t.FramePoc = b.FramePoc = f.FramePoc;
        for (DecodedPicture* field : {&t, &b}) {
            field->TopFieldOrderCnt = f.TopFieldOrderCnt;
            field->BottomFieldOrderCnt = f.BottomFieldOrderCnt;
            field->Reference = f.Reference;
            field->LongTerm = f.LongTerm;
            field->LongTermFrameIdx = f.LongTermFrameIdx;
            // Tells these views from those of a real field pair, for which CombineFieldPair clears
            // the frame's flag.
            field->CodedAsFrame = 1;
            field->Frame = &f;
            field->TimeStamp = f.TimeStamp;
            field->Damaged = f.Damaged;
            field->DecodeOrder = f.DecodeOrder;
        }
        // The frame and its top field share one id and the bottom field takes the next, so ids of
        // different stores stay distinct only if their DecodeOrder values lie at least 2 apart.
        t.RefPicId = f.RefPicId = store.DecodeOrder;
        b.RefPicId = t.RefPicId + 1;
        store.LongTermFrameIdx = t.LongTermFrameIdx;
        // SplitFrameRows reaches the fields through these links, so they must be set before it is
        // called.
        f.TopField = &t;
        f.BottomField = &b;
        t.BottomField = &b;
        b.TopField = &t;
        const int wMb = f.Width / 16, hMb = f.Height / 16;
        // MBAFF frames keep the field flags their macroblock loop wrote; other frames have frame motion only.
        if (!context.slice.header.MbaffFrameFlag) {
            for (int r = 0; r < hMb; ++r)
                std::memset(f.FieldMb[r], 0, wMb);
        }
        // With fieldsByRows set, the samples may not be decoded yet, so the row-dependent part is
        // left to separate SplitFrameRows calls.
        if (!context.fieldsByRows) SplitFrameRows(f, 0, f.Height);
    }

    void CombineFieldPair(FrameStore& store) {
        DecodedPicture& f = *store.Frame;
        DecodedPicture& t = *store.TopField;
        DecodedPicture& b = *store.BottomField;
        const int wMb = f.Width / 16, hMb = f.Height / 16;
        // Row i of the top field's macroblock kinds becomes frame row 2 * i and that of the bottom
        // field row 2 * i + 1, so i 1 fills rows 2 and 3. SplitFrameRows does the reverse.
        for (int i = 0; i < hMb / 2; ++i) {
            std::memcpy(f.MbType.get() + 2 * i * wMb, t.MbType.get() + i * wMb, wMb);
            std::memcpy(f.MbType.get() + (2 * i + 1) * wMb, b.MbType.get() + i * wMb, wMb);
        }
        // A frame's order count is the smaller of its fields' counts: fields at 8 and 9 make a
        // frame at 8.
        const int32_t m = std::min(t.PicOrderCnt, b.PicOrderCnt);
        f.PicOrderCnt = f.FramePoc = store.PicOrderCnt = m;
        t.FramePoc = b.FramePoc = m;
        f.TopFieldOrderCnt = b.TopFieldOrderCnt = t.PicOrderCnt;
        f.BottomFieldOrderCnt = t.BottomFieldOrderCnt = b.PicOrderCnt;
        t.RefPicId = f.RefPicId = store.DecodeOrder;
        b.RefPicId = t.RefPicId + 1;
        // Reference and LongTerm need both fields, since a frame picture always refers to the
        // whole frame. Damage in one field is enough to mark the frame damaged.
        f.Reference = t.Reference == 1 && b.Reference == 1;
        f.LongTerm = t.LongTerm == 1 && b.LongTerm == 1;
        if (f.LongTerm) f.LongTermFrameIdx = store.LongTermFrameIdx;
        f.TopField = &t;
        f.BottomField = &b;
        t.Frame = b.Frame = &f;
        f.CodedAsFrame = 0;
        f.Damaged = t.Damaged || b.Damaged;
        // The fields were decoded into the frame's rows: only the frame's own margins are left to fill.
        if (!f.storage) return;
        ExtendPictureBorders(f);
    }

    void PicNumRange(const DecodingContext& context, int32_t& currPicNum, int32_t& maxPicNum) const override {
        const bool field = context.slice.header.field_pic_flag != 0;
        // Field numbers are 2 * n + 1 for the same parity, so the range doubles along with them:
        // frame_num 5 and MaxFrameNum 16 give 11 and 32 for a field, 5 and 16 for a frame.
        currPicNum = field ? 2 * context.slice.header.frame_num + 1 : context.slice.header.frame_num;
        maxPicNum = field ? 2 * context.slice.geometry.MaxFrameNum : context.slice.geometry.MaxFrameNum;
    }
    void EmitStore(const FrameStore& store, OutputPicture& out) const override {
        // 1 means that the top field has the lower order count; equal counts give 0.
        out.structure = store.Frame->TopFieldOrderCnt < store.Frame->BottomFieldOrderCnt ? 1 : 0;
    }
};

}  // namespace

void SplitFrameRows(DecodedPicture& frame, int32_t first, int32_t end) {
    DecodedPicture& t = *frame.TopField;
    DecodedPicture& b = *frame.BottomField;
    const int wMb = frame.Width / 16;
    // One macroblock pair row covers 32 luma rows and gives one macroblock row to each field. Rows
    // 32 to 95 mean i 1 and 2: frame macroblock rows 2 to 5 go to rows 1 and 2 of both fields.
    // Both bounds must be multiples of 32, or a partly covered pair is rounded away.
    for (int i = first / 32; i < end / 32; ++i) {
        std::memcpy(t.MbType.get() + i * wMb, frame.MbType.get() + 2 * i * wMb, wMb);
        std::memcpy(b.MbType.get() + i * wMb, frame.MbType.get() + (2 * i + 1) * wMb, wMb);
    }
    // Only reference pictures are predicted from as fields. The field views address the frame's rows (their
    // side columns extended with the frame's); only their own margin rows above and below are filled here.
    // Stores of records only have no planes.
    if (frame.Reference != 1 || !frame.storage) return;
    struct PlaneRows {
        const RowTable<uint8_t>&top, &bottom;
        int32_t width, height, side, above, below;
    };
    // ExtendPictureBorders's margins of each field view: 24 luma columns beside, 20 rows above and below;
    // 16 chroma columns, 8 rows above and 9 below.
    for (const PlaneRows& p : {PlaneRows{t.Luma, b.Luma, frame.Width, frame.Height, 24, 20, 20},
                               PlaneRows{t.Cb, b.Cb, frame.ChromaWidth, frame.ChromaHeight, 16, 8, 9},
                               PlaneRows{t.Cr, b.Cr, frame.ChromaWidth, frame.ChromaHeight, 16, 8, 9}}) {
        // Scales the luma row bound to the plane: with a 1088-row frame and 544 chroma rows, end
        // 64 becomes 32.
        const int32_t to = end * p.height / frame.Height;
        const int32_t fieldHeight = p.height / 2;
        for (const RowTable<uint8_t>* field : {&p.top, &p.bottom}) {
            const RowTable<uint8_t>& rows = *field;
            // The margin above repeats field row 0, which is the frame's row 0 or 1, so it can be
            // filled once the first pair row is decoded.
            if (first == 0) ExtendRowInto(rows, 0, -p.above, 0, p.width, p.side);
            // The margin below needs the last field row, so it waits for the call that reaches the
            // plane's end. In a 64-row luma plane, field row 31 is copied to rows 32 to 51.
            if (to == p.height)
                ExtendRowInto(rows, fieldHeight - 1, fieldHeight, fieldHeight + p.below, p.width, p.side);
        }
    }
}

std::unique_ptr<ref_pic_manager> MakeNonFrameOnlyManager(DpbShared& shared) {
    // As with the other form, shared is held by reference and must outlive the manager.
    return std::make_unique<ref_pic_manager_non_frame_only>(shared);
}
