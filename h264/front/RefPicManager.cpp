#include "h264/front/RefPicManager.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "h264/front/RefListOrder.h"

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/PictureOrderCount.h"

namespace {

// MaxDPB of Table A-1 in bytes by level_idc; levels not listed (9 for 1b, 51 and unknown ones) get the
// largest.
int64_t MaxDpbBytes(int32_t level_idc) {
    switch (level_idc) {
        case 10:
            return 152064;
        case 11:
            return 345600;
        case 12:
        case 13:
        case 20:
            return 912384;
        case 21:
            return 1824768;
        case 22:
        case 30:
            return 3110400;
        case 31:
            return 6912000;
        case 32:
            return 7864320;
        case 40:
        case 41:
        case 42:
            return 12582912;
        case 50:
            return 42393600;
        default:
            return 70778880;
    }
}

}  // namespace

int32_t MaxDpbFrames(const SeqParamSet& sps) {
    const int64_t frameBytes = int64_t{sps.pic_width_in_mbs_minus1 + 1} * (2 - sps.frame_mbs_only_flag) *
                               (sps.pic_height_in_map_units_minus1 + 1) * 384;
    return static_cast<int32_t>(std::min<int64_t>(MaxDpbBytes(sps.level_idc) / frameBytes, 16));
}

std::unique_ptr<ref_pic_manager> ref_pic_manager::Create(const SeqParamSet& sps, DpbShared& shared,
                                                         int32_t outputDelaySwitch) {
    auto manager = sps.frame_mbs_only_flag ? MakeFrameOnlyManager(shared) : MakeNonFrameOnlyManager(shared);
    const int32_t dpbFrames = MaxDpbFrames(sps);
    manager->MaxRefFrames = std::max(sps.num_ref_frames, 1);
    manager->OutputDelay = dpbFrames + 4;
    if (!sps.frame_mbs_only_flag && outputDelaySwitch != 0)
        manager->OutputDelay = std::min(sps.num_ref_frames + 6, dpbFrames + 4);
    const int32_t storeCount = dpbFrames + manager->MaxRefFrames + 7;  // one for the spare
    PictureGeometry geometry;
    geometry.width = 16 * (sps.pic_width_in_mbs_minus1 + 1);
    geometry.height = 16 * (2 - sps.frame_mbs_only_flag) * (sps.pic_height_in_map_units_minus1 + 1);
    geometry.chromaWidth = geometry.width / 2;
    geometry.chromaHeight = geometry.height / 2;
    geometry.withFields = sps.frame_mbs_only_flag == 0;
    // The stores get their planes when a picture first takes them (see AcquireFrameStore): a stream that
    // keeps fewer pictures at once than the level allows never pays for the rest. The first is made now, so
    // that a size there is no memory for is refused at once.
    for (int32_t i = 0; i < storeCount; ++i) {
        auto store = CreateFrameRecord(geometry.withFields);
        store->OutputDone = 1;
        manager->Stores.push_back(std::move(store));
    }
    if (!AllocateStoreBuffers(*manager->Stores.front(), geometry)) return nullptr;
    manager->lazyGeometry_ = geometry;
    shared.mmco5 = 0;
    return manager;
}

std::unique_ptr<ref_pic_manager> ref_pic_manager::CreateRecordsOnly(const SeqParamSet& sps, DpbShared& shared,
                                                                    int32_t storeCount) {
    auto manager = sps.frame_mbs_only_flag ? MakeFrameOnlyManager(shared) : MakeNonFrameOnlyManager(shared);
    manager->MaxRefFrames = std::max(sps.num_ref_frames, 1);
    manager->OutputDelay = MaxDpbFrames(sps) + 4;
    for (int32_t i = 0; i < storeCount; ++i) {
        auto store = CreateFrameRecord(sps.frame_mbs_only_flag == 0);
        store->OutputDone = 1;
        manager->Stores.push_back(std::move(store));
    }
    shared.mmco5 = 0;
    return manager;
}

FrameStore* ref_pic_manager::PairedFieldStore(const DecodingContext& context) {
    const SliceHeader& header = context.slice.header;
    FrameStore* last = context.lastFieldStore;
    const bool pairs =
        header.field_pic_flag && last && last->UsedMask == (header.bottom_field_flag ? 1 : 2) &&
        last->FrameNum == header.frame_num && (last->OrigRefMask != 0) == (header.nal_ref_idc != 0);
    return pairs ? last : nullptr;
}

void ref_pic_manager::BeginPicture(DecodingContext& context, FrameStore& store, bool secondField) {
    const SliceHeader& header = context.slice.header;
    context.store = &store;
    context.decodeCounter = secondField ? context.decodeCounter + 1 : (context.decodeCounter + 2) & ~1;
    store.DecodeOrder = context.decodeCounter & ~1;
    DecodedPicture& picture = header.structure == 0   ? *store.Frame
                              : header.structure == 1 ? *store.TopField
                                                      : *store.BottomField;
    context.picture = &picture;
    picture.DecodeOrder = context.decodeCounter;
    if (header.structure == 0 && store.TopField)
        store.TopField->DecodeOrder = store.BottomField->DecodeOrder = context.decodeCounter;
    const PictureOrder& order = context.slice.order;
    picture.TopFieldOrderCnt = order.TopFieldOrderCnt;
    picture.BottomFieldOrderCnt = order.BottomFieldOrderCnt;
    picture.PicOrderCnt = picture.FramePoc = order.PicOrderCnt;
    store.PicOrderCnt = picture.PicOrderCnt;
    picture.OutputDone = 0;
    // What tells reference pictures apart (the filter's strengths, direct prediction's co-located
    // references): the store's place in decode order, odd for a bottom field. Order counts repeat after
    // memory_management_control_operation 5, and made-up frames have none.
    picture.RefPicId = store.DecodeOrder + (header.structure == 2);
    picture.FrameNum = picture.PicNum = header.frame_num;
    picture.CodedAsFrame = header.structure == 0;
    picture.Reference = header.nal_ref_idc != 0;
    picture.LongTerm = picture.LongTermFrameIdx = picture.LongTermPicNum = 0;
}

bool ref_pic_manager::Usable(FrameStore& store) {
    if (!lazyGeometry_ || store.Frame->storage) return true;
    return AllocateStoreBuffers(store, *lazyGeometry_);
}

FrameStore* ref_pic_manager::AcquireFrameStore() {
    // Stores are taken first to last, so the ones with planes are always the first ones: the first free
    // store is the one an eagerly filled buffer would choose, its planes as zero as they would be there.
    FrameStore* chosen = nullptr;
    for (auto& store : Stores) {
        if (store->OutputDone == 1 && !HoldsReference(*store)) {
            if (Usable(*store)) chosen = store.get();
            break;
        }
    }
    if (!chosen) {
        // Full, or no memory for another store's planes: the oldest store that has them.
        chosen = std::min_element(Stores.begin(), Stores.end(), [](const auto& a, const auto& b) {
                     const bool aHas = a->Frame->storage != nullptr, bHas = b->Frame->storage != nullptr;
                     return aHas != bHas ? aHas : a->DecodeOrder < b->DecodeOrder;
                 })->get();
        // A full buffer: what the taken-over store held is lost, and that is told, not hidden.
        if (HoldsReference(*chosen)) shared_.errorPropagation = 1;
        if (chosen->UsedMask == 3 && chosen->OutputDone == 0) ++shared_.lostPictures;
    }
    ResetStore(*chosen);
    return chosen;
}

void ref_pic_manager::ResetStore(FrameStore& store) {
    const bool wasReference = HoldsReference(store);
    if (&store == spare_) spare_ = nullptr;
    store.UsedMask = store.RefMask = store.LongTermMask = store.OrigRefMask = 0;
    store.OutputDone = 0;
    if (wasReference) {
        DropLongTermReference(store);
        RebuildShortTermList();
        RebuildLongTermList();
    }
}

bool ref_pic_manager::SkipsFrameNums(const SeqParamSet& sps, const SliceHeader& header,
                                     int32_t prevRefFrameNum) {
    const int32_t maxFrameNum = 1 << (sps.log2_max_frame_num_minus4 + 4);
    return sps.gaps_in_frame_num_value_allowed_flag && !header.idr && header.frame_num != prevRefFrameNum &&
           header.frame_num != (prevRefFrameNum + 1) % maxFrameNum;
}

void ref_pic_manager::FillFrameNumGap(DecodingContext& context, const SeqParamSet& sps,
                                      const std::function<FrameStore*()>& acquire) {
    SliceHeader& header = context.slice.header;
    const SliceHeader saved = header;
    const int32_t maxFrameNum = 1 << (sps.log2_max_frame_num_minus4 + 4);
    header.delta_pic_order_cnt[0] = header.delta_pic_order_cnt[1] = 0;
    header.adaptive_ref_pic_marking_mode_flag = 0;
    header.idr = 0;
    header.nal_ref_idc = 1;
    header.structure = header.field_pic_flag = header.bottom_field_flag = 0;
    DecodedPicture* const savedPicture = context.picture;
    FrameStore* const savedStore = context.store;
    // Each made-up frame slides the oldest short-term reference out, so of a long gap only the last
    // MaxRefFrames frames can remain: the ones before them are not made at all (a damaged frame_num would
    // otherwise make up to 65535 frames for one picture).
    const int32_t gap =
        ((saved.frame_num - context.PrevRefFrameNum - 1) % maxFrameNum + maxFrameNum) % maxFrameNum;
    const int32_t skipped = std::max(0, gap - MaxRefFrames);
    for (int32_t n = (context.PrevRefFrameNum + 1 + skipped) % maxFrameNum; n != saved.frame_num;
         n = (n + 1) % maxFrameNum) {
        FrameStore* store = acquire ? acquire() : AcquireFrameStore();
        if (!store) break;
        DecodedPicture& picture = *store->Frame;
        context.store = store;
        context.picture = &picture;
        // A made-up frame takes its place in decode order, so that the lists of later pictures rank it by
        // age.
        context.decodeCounter = (context.decodeCounter + 2) & ~1;
        store->DecodeOrder = picture.DecodeOrder = picture.RefPicId = context.decodeCounter;
        picture.CodedAsFrame = 1;
        picture.PicNum = picture.FrameNum = n;
        picture.OutputDone = 1;
        picture.Reference = 1;
        picture.LongTerm = 0;
        header.frame_num = n;
        PictureOrder order;
        if (sps.pic_order_cnt_type != 0 &&
            DecodePictureOrderCount(sps, header, context.slice.pocMemory, order) == 0) {
            picture.TopFieldOrderCnt = order.TopFieldOrderCnt;
            picture.BottomFieldOrderCnt = order.BottomFieldOrderCnt;
            picture.FramePoc = picture.PicOrderCnt = order.PicOrderCnt;
        }
        StorePicture(context);
        context.PrevRefFrameNum = n;
    }
    header = saved;
    context.picture = savedPicture;
    context.store = savedStore;
}

void ref_pic_manager::RebuildShortTermList() {
    ShortTermRefs.clear();
    for (auto& store : Stores) {
        if (HoldsShortTermReference(*store)) ShortTermRefs.push_back(store.get());
    }
}

void ref_pic_manager::RebuildLongTermList() {
    LongTermRefs.clear();
    for (auto& store : Stores) {
        if (HoldsLongTermReference(*store)) LongTermRefs.push_back(store.get());
    }
}

void ref_pic_manager::NoteLatestReference(const DecodedPicture& picture) {
    if (picture.Reference == 1 && picture.LongTerm == 0 && shared_.LatestRefDecodeOrder < picture.DecodeOrder)
        shared_.LatestRefDecodeOrder = picture.DecodeOrder;
}

void ref_pic_manager::MarkAndStore(DecodingContext& context) {
    const SliceHeader& header = context.slice.header;
    DecodedPicture& picture = *context.picture;
    if (!header.idr && picture.Reference == 1 && header.adaptive_ref_pic_marking_mode_flag == 0)
        SlidingWindow(context);
    InsertIntoStore(context, *context.store, picture);
    context.lastFieldStore = picture.Structure != 0 ? context.store : nullptr;
    RebuildShortTermList();
    RebuildLongTermList();
    NoteLatestReference(picture);
}

void ref_pic_manager::UnmarkAllButCurrent(const DecodingContext& context) {
    for (auto& store : Stores) {
        if (store.get() != context.store) DropReference(*store);
    }
}

int32_t ref_pic_manager::FindWaitingMaxPoc() const {
    int32_t maxPoc = INT32_MIN;
    for (const auto& store : Stores) {
        if (store->OutputDone == 0) maxPoc = std::max(maxPoc, store->PicOrderCnt);
    }
    return maxPoc;
}

void ref_pic_manager::LowerWaitingOrderCounts(const DecodingContext& context, int32_t by) {
    const int32_t maxPoc = FindWaitingMaxPoc();
    for (auto& store : Stores) {
        if (store.get() != context.store && store->OutputDone == 0)
            store->PicOrderCnt = static_cast<int32_t>(int64_t{store->PicOrderCnt} - maxPoc - by);
    }
}

void ref_pic_manager::IdrMarking(DecodingContext& context) {
    const SliceHeader& header = context.slice.header;
    DecodedPicture& picture = *context.picture;
    if (header.no_output_of_prior_pics_flag) {
        for (auto& store : Stores) {
            store->UsedMask = store->RefMask = store->LongTermMask = store->OrigRefMask = 0;
            store->OutputDone = 1;
        }
    } else {
        UnmarkAllButCurrent(context);
        LowerWaitingOrderCounts(context, 32);
    }
    RebuildShortTermList();
    RebuildLongTermList();
    context.lastFieldStore = nullptr;
    if (header.long_term_reference_flag) {
        MaxLongTermFrameIdx = 0;
        picture.LongTermFrameIdx = 0;
        picture.LongTerm = 1;
    } else {
        MaxLongTermFrameIdx = -1;
        picture.LongTerm = 0;
    }
}

void ref_pic_manager::DropSpare() {
    if (!spare_) return;
    DropReference(*spare_);
    spare_ = nullptr;
    RebuildShortTermList();
}

void ref_pic_manager::SlidingWindow(DecodingContext& context) {
    assert(!spare_);  // the marking of every reference picture drops the spare first
    if (static_cast<int32_t>(ShortTermRefs.size() + LongTermRefs.size()) >= MaxRefFrames) {
        FrameStore* oldest = nullptr;
        for (auto& store : Stores) {
            if (store.get() == context.store || store->RefMask == 0 || store->LongTermMask != 0) continue;
            if (!oldest || store->FrameNumWrap < oldest->FrameNumWrap) oldest = store.get();
        }
        spare_ = oldest;
    }
    context.picture->LongTerm = 0;
}

void ref_pic_manager::SetMaxLongTermFrameIdx(int32_t max_long_term_frame_idx_plus1) {
    MaxLongTermFrameIdx = max_long_term_frame_idx_plus1 - 1;
    for (FrameStore* store : std::vector<FrameStore*>(LongTermRefs)) {
        if (store->LongTermFrameIdx > MaxLongTermFrameIdx) DropLongTermReference(*store);
    }
}

void ref_pic_manager::UnmarkLongTermByFrameIdx(int32_t idx) {
    for (FrameStore* store : std::vector<FrameStore*>(LongTermRefs)) {
        if (store->LongTermFrameIdx == idx) DropLongTermReference(*store);
    }
}

void ref_pic_manager::AdaptiveMarking(DecodingContext& context) {
    DecodedPicture& picture = *context.picture;
    for (const MmcoCommand& command : context.slice.header.mmco) {
        switch (command.memory_management_control_operation) {
            case 1:
                Mmco1UnmarkShortTerm(context, command.difference_of_pic_nums_minus1);
                RebuildShortTermList();
                break;
            case 2:
                Mmco2UnmarkLongTerm(context, command.long_term_pic_num);
                RebuildLongTermList();
                break;
            case 3:
                Mmco3AssignLongTerm(context, command.difference_of_pic_nums_minus1,
                                    command.long_term_frame_idx);
                RebuildShortTermList();
                RebuildLongTermList();
                break;
            case 4:
                SetMaxLongTermFrameIdx(command.max_long_term_frame_idx_plus1);
                RebuildLongTermList();
                break;
            case 5:
                UnmarkAllButCurrent(context);
                SetMaxLongTermFrameIdx(0);
                LowerWaitingOrderCounts(context, 2);
                RebuildShortTermList();
                RebuildLongTermList();
                shared_.mmco5 = 1;
                break;
            case 6:
                Mmco6MarkCurrentLongTerm(context, command.long_term_frame_idx);
                break;
            default:
                break;
        }
    }
    if (!shared_.mmco5) return;
    // The picture's counts become relative to itself, and the next picture counts from them (8.2.1).
    const int32_t t = picture.PicOrderCnt;
    picture.PicOrderCnt = picture.FrameNum = picture.PicNum = 0;
    if (picture.Structure == 0) {
        picture.TopFieldOrderCnt -= t;
        picture.BottomFieldOrderCnt -= t;
    } else if (picture.Structure == 1) {
        picture.TopFieldOrderCnt = 0;
    } else {
        picture.BottomFieldOrderCnt = 0;
    }
    picture.FramePoc = std::min(picture.TopFieldOrderCnt, picture.BottomFieldOrderCnt);
    ApplyMemoryManagement5(context.slice.header, context.slice.pocMemory, context.slice.order);
}

const FrameStore* ref_pic_manager::ExcludedStore(const DecodingContext& context) const {
    return context.decodeCounter > shared_.LatestRefDecodeOrder ? spare_ : nullptr;
}

void ref_pic_manager::InitFrameLists(DecodingContext& context, const FrameStore* excluded,
                                     bool completeOnly) {
    const SliceHeader& header = context.slice.header;
    const int32_t c = context.decodeCounter;
    std::vector<DecodedPicture*> shortTerm, longTerm;
    for (FrameStore* store : ShortTermRefs) {
        if (store == excluded || (completeOnly && store->UsedMask != 3) || store->Frame->Reference != 1 ||
            store->DecodeOrder >= c)
            continue;
        if (header.slice_type == kSliceP ? store->LongTermMask == 0 : store->Frame->LongTerm == 0)
            shortTerm.push_back(store->Frame.get());
    }
    for (FrameStore* store : LongTermRefs) {
        if ((completeOnly && store->UsedMask != 3) || store->Frame->LongTerm != 1 || store->DecodeOrder >= c)
            continue;
        longTerm.push_back(store->Frame.get());
    }
    SortByKey(
        longTerm, [](const DecodedPicture* p) { return p->LongTermPicNum; }, false);
    std::vector<DecodedPicture*> list0, list1;
    if (header.slice_type == kSliceP) {
        SortByKey(
            shortTerm, [](const DecodedPicture* p) { return p->PicNum; }, true);
        list0 = shortTerm;
    } else {
        const int32_t poc = context.slice.order.PicOrderCnt;
        std::vector<DecodedPicture*> before, after;
        for (DecodedPicture* p : shortTerm) {
            if (p->PicOrderCnt < poc) before.push_back(p);
            if (p->PicOrderCnt > poc) after.push_back(p);
        }
        SortByKey(
            before, [](const DecodedPicture* p) { return p->PicOrderCnt; }, true);
        SortByKey(
            after, [](const DecodedPicture* p) { return p->PicOrderCnt; }, false);
        list0 = before;
        list0.insert(list0.end(), after.begin(), after.end());
        list1 = after;
        list1.insert(list1.end(), before.begin(), before.end());
        list1.insert(list1.end(), longTerm.begin(), longTerm.end());
    }
    list0.insert(list0.end(), longTerm.begin(), longTerm.end());
    for (int list = 0; list < 2; ++list) {
        const auto& pictures = list == 0 ? list0 : list1;
        const size_t length = std::min<size_t>(pictures.size(), kRefListEntries - 1);
        std::copy_n(pictures.begin(), length, context.lists.list[list].begin());
        context.lists.length[list] = static_cast<int32_t>(length);
    }
}

int ref_pic_manager::ModifyRefList(DecodingContext& context, int list) {
    const SliceHeader& header = context.slice.header;
    RefPicList& entries = context.lists.list[list];
    const int32_t n = header.num_ref_idx_active[list] - 1;
    if (n < 0 || n + 1 >= kRefListEntries) return -1;
    int32_t currPicNum = 0, maxPicNum = 0;
    PicNumRange(context, currPicNum, maxPicNum);
    int32_t picNumPred = currPicNum;
    int32_t refIdx = 0;
    for (const RefPicListCommand& command : header.ref_pic_list_modification[list]) {
        const int32_t idc = command.modification_of_pic_nums_idc;
        if (idc == 3) break;
        if (idc > 3 || refIdx > n) return -1;
        DecodedPicture* picture = nullptr;
        bool longTerm = idc == 2;
        int32_t number = 0;
        if (longTerm) {
            number = command.long_term_pic_num;
            picture = FindLongTermByPicNum(context, number);
        } else {
            const int32_t step = command.abs_diff_pic_num_minus1 + 1;
            int32_t noWrap = idc == 0 ? picNumPred - step : picNumPred + step;
            if (noWrap < 0) noWrap += maxPicNum;
            if (noWrap >= maxPicNum) noWrap -= maxPicNum;
            picNumPred = noWrap;
            number = noWrap > currPicNum ? noWrap - maxPicNum : noWrap;
            picture = FindShortTermByPicNum(context, number);
        }
        // A named picture that is not in the buffer leaves no hole in the list: the slice cannot be decoded.
        if (!picture) return -1;
        for (int32_t i = n + 1; i > refIdx; --i)
            entries[i] = entries[i - 1];
        entries[refIdx++] = picture;
        int32_t kept = refIdx;
        for (int32_t i = refIdx; i <= n + 1; ++i) {
            DecodedPicture* entry = entries[i];
            const bool same = entry && (longTerm ? entry->LongTerm && entry->LongTermPicNum == number
                                                 : !entry->LongTerm && entry->PicNum == number);
            if (entry && !same) entries[kept++] = entry;
        }
        for (int32_t i = kept; i <= n + 1; ++i)
            entries[i] = nullptr;
    }
    context.lists.length[list] = n + 1;
    return 0;
}

int ref_pic_manager::ModifyRefLists(DecodingContext& context) {
    const SliceHeader& header = context.slice.header;
    for (int list = 0; list < 2; ++list) {
        if (header.slice_type == kSliceI || (list == 1 && header.slice_type != kSliceB)) break;
        const int32_t active = header.num_ref_idx_active[list];
        if (active < 1 || active >= kRefListEntries) return -1;
        if (header.ref_pic_list_modification_flag[list] && ModifyRefList(context, list) != 0) return -1;
        // Every entry the slice may use names a picture.
        for (int32_t i = 0; i < active; ++i) {
            if (!context.lists.list[list][i]) return -1;
        }
        context.lists.length[list] = active;
    }
    return 0;
}

int32_t ref_pic_manager::WaitingCount() const {
    int32_t waiting = 0;
    for (const auto& store : Stores) {
        if (store->UsedMask == 3 && store->OutputDone == 0) ++waiting;
    }
    return waiting;
}

int ref_pic_manager::OutputOnePicture(bool holdBack, const SeqParamSet& sps, OutputPicture& out) {
    FrameStore* next = nullptr;
    for (auto& store : Stores) {
        if (store->UsedMask != 3 || store->OutputDone != 0) continue;
        // Equal order counts go out in decode order, whichever stores the pictures took.
        if (!next || (OutputInDecodeOrder || store->PicOrderCnt == next->PicOrderCnt
                          ? store->DecodeOrder < next->DecodeOrder
                          : store->PicOrderCnt < next->PicOrderCnt))
            next = store.get();
    }
    if (!next) return 0;
    if (!OutputInDecodeOrder && holdBack && WaitingCount() < OutputDelay) return 0;
    EmitStore(*next, out);
    // Cropping (crop units of 2 columns, and 2 rows for frames only, 4 with fields).
    const DecodedPicture& frame = *next->Frame;
    const int32_t left = sps.frame_cropping_flag ? 2 * sps.frame_crop_left_offset : 0;
    const int32_t right = sps.frame_cropping_flag ? 2 * sps.frame_crop_right_offset : 0;
    const int32_t rowUnit = sps.frame_mbs_only_flag ? 2 : 4;
    const int32_t top = sps.frame_cropping_flag ? rowUnit * sps.frame_crop_top_offset : 0;
    const int32_t bottom = sps.frame_cropping_flag ? rowUnit * sps.frame_crop_bottom_offset : 0;
    out.width = frame.Width - left - right;
    out.height = frame.Height - top - bottom;
    out.stride = frame.LumaStride;
    out.planes[0] = frame.Luma[top] + left;
    out.planes[1] = frame.Cb[top / 2] + left / 2;
    out.planes[2] = frame.Cr[top / 2] + left / 2;
    out.timeStamp = frame.TimeStamp;
    out.status = 1 + (frame.Damaged != 0);
    out.tag = next->PictureTag;
    next->OutputDone = 1;
    return 1;
}
