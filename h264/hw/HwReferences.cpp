/*
 * Runs the software decoder's reference manager beside the surface pool and matches the two by
 * index. Init comes first; then, for each picture, FillFrameNumGap covers skipped frame numbers,
 * StartPicture binds the picture to a store, BuildLists serves its slices and FinishPicture marks
 * and stores it. NoteSlice loads the shared context_ before the manager reads it, and CopyMarking
 * carries the resulting marking back into the state of the surfaces.
 */
#include "h264/hw/HwReferences.h"

#include <cassert>
#include <utility>
#include <vector>

#include "h264/hw/HwSurfacePool.h"

namespace {

// The reference bits of a store's marking: per field, and for the frame when both fields hold alike.
uint32_t ReferenceBits(const FrameStore& store) {
    // A store without field pictures holds one whole frame, which counts only when both fields are
    // in (UsedMask 3) and its Reference is exactly 1.
    if (!store.TopField) {
        const DecodedPicture& frame = *store.Frame;
        if (store.UsedMask != 3 || frame.Reference != 1) return 0;
        return frame.LongTerm ? kHwLongTermBits : kHwShortTermBits;
    }
    uint32_t bits = 0;
    for (const int parity : {kHwTopField, kHwBottomField}) {
        const DecodedPicture& field = parity == kHwTopField ? *store.TopField : *store.BottomField;
        if ((store.UsedMask & parity) && field.Reference == 1)
            bits |= HwFieldBit(field.LongTerm ? kHwLongTermTop : kHwShortTermTop, parity);
    }
    // The frame bit needs both fields marked the same way: a short-term top field beside a
    // long-term bottom field keeps its two field bits and gets neither frame bit.
    if ((bits & (kHwShortTermTop | kHwShortTermBottom)) == (kHwShortTermTop | kHwShortTermBottom))
        bits |= kHwShortTermFrame;
    if ((bits & (kHwLongTermTop | kHwLongTermBottom)) == (kHwLongTermTop | kHwLongTermBottom))
        bits |= kHwLongTermFrame;
    return bits;
}

}  // namespace

void HwReferences::Init(const SeqParamSet& sps, const HwSurfacePool& pool) {
    sps_ = sps;
    context_.store = context_.lastFieldStore = nullptr;
    context_.picture = nullptr;
    context_.lists = RefLists{};
    currentIndex_ = -1;
    // The old manager refers to shared_, so it has to be gone before a new one is created over the
    // same object.
    manager_.reset();
    manager_ = ref_pic_manager::CreateRecordsOnly(sps, shared_, pool.Count());
}

void HwReferences::NoteSlice(const SliceHeader& header, const PictureOrder& order) {
    context_.slice.header = header;
    context_.slice.order = order;
    context_.slice.geometry = GeometryOf(sps_, header.field_pic_flag);
}

void HwReferences::FillFrameNumGap(const SliceHeader& header, const PictureOrder& order, PocMemory& memory,
                                   HwSurfacePool& pool) {
    if (!manager_) return;
    const int32_t previous = std::exchange(context_.PrevRefFrameNum, header.frame_num);
    if (!ref_pic_manager::SkipsFrameNums(sps_, header, previous)) return;
    NoteSlice(header, order);
    context_.slice.pocMemory = memory;
    // The manager has to see the number from before the gap while it fills, so the old value goes
    // back in until the fill is done.
    context_.PrevRefFrameNum = previous;
    std::vector<int> made;  // the surfaces of the made-up frames
    manager_->FillFrameNumGap(context_, sps_, [&]() -> FrameStore* {
        HwSurface* surface = nullptr;
        if (pool.NewPicture(kHwFrame, &surface) != kHwPoolOk) return nullptr;
        // Out of the pool's choice for the next frame until the marking gives the surface its bits.
        surface->state |= kHwShortTermBits;
        made.push_back(surface->surfaceIndex);
        FrameStore& store = *manager_->Stores[static_cast<size_t>(surface->surfaceIndex)];
        manager_->ResetStore(store);
        return &store;
    });
    manager_->DropSpare();
    context_.PrevRefFrameNum = header.frame_num;
    memory = context_.slice.pocMemory;
    for (const int index : made) {
        const DecodedPicture& frame = *manager_->Stores[static_cast<size_t>(index)]->Frame;
        HwSurface& surface = pool.Record(index);
        surface.PicOrderCnt[kHwFrame] = frame.PicOrderCnt;
        surface.PicOrderCnt[kHwTopField] = frame.TopFieldOrderCnt;
        surface.PicOrderCnt[kHwBottomField] = frame.BottomFieldOrderCnt;
    }
    // This replaces the provisional short-term bits: a made-up frame that later ones already
    // pushed out of the references loses them here.
    CopyMarking(pool);
}

void HwReferences::StartPicture(const HwSurface& surface, bool fresh, const SliceHeader& header,
                                const PictureOrder& order) {
    assert(manager_ && surface.surfaceIndex < static_cast<int>(manager_->Stores.size()));
    NoteSlice(header, order);
    currentIndex_ = surface.surfaceIndex;
    FrameStore& store = *manager_->Stores[static_cast<size_t>(surface.surfaceIndex)];
    // A second field shares the store of its first field, so that store is not reset even when
    // `fresh` is set: the reset would discard the first field.
    const bool secondField = ref_pic_manager::PairedFieldStore(context_) == &store;
    if (fresh && !secondField) manager_->ResetStore(store);
    ref_pic_manager::BeginPicture(context_, store, secondField);
}

// Fields and frames are both looked up through the frame they belong to. The entry is empty for a
// null picture and for one whose frame no store holds.
HwRefEntry HwReferences::EntryOf(const DecodedPicture* picture, HwSurfacePool& pool) const {
    if (!picture) return {};
    for (size_t i = 0; i < manager_->Stores.size(); ++i) {
        if (manager_->Stores[i]->Frame.get() == picture->Frame)
            return {&pool.Record(static_cast<int>(i)), static_cast<uint8_t>(picture->Structure)};
    }
    return {};
}

int HwReferences::BuildLists(const SliceHeader& header, const PictureOrder& order, HwSurfacePool& pool,
                             HwRefLists& lists) {
    lists.Clear();
    if (!manager_ || !context_.picture) return 5;
    NoteSlice(header, order);
    manager_->InitRefLists(context_);
    // The MBAFF lists build on the finished frame lists, so they are made only when the
    // modifications succeeded. After a failure the first two lists are still copied out.
    const bool served = manager_->ModifyRefLists(context_) == 0 &&
                        (!header.MbaffFrameFlag || manager_->InitMbaffLists(context_) == 0);
    const int kinds = header.MbaffFrameFlag && served ? kHwListKinds : 2;
    for (int kind = 0; kind < kinds; ++kind) {
        const auto k = static_cast<size_t>(kind);
        for (int32_t i = 0; i < context_.lists.length[k]; ++i)
            lists.Append(kind, EntryOf(context_.lists.list[k][static_cast<size_t>(i)], pool));
    }
    return served ? 0 : 5;
}

void HwReferences::CopyMarking(HwSurfacePool& pool) const {
    for (int i = 0; i < pool.Count(); ++i) {
        HwSurface& surface = pool.Record(i);
        const FrameStore& store = *manager_->Stores[static_cast<size_t>(i)];
        surface.state = (surface.state & ~kHwReferenceBits) | ReferenceBits(store);
    }
}

bool HwReferences::FinishPicture(const SliceHeader& header, PocMemory& memory, PictureOrder& order,
                                 HwSurfacePool& pool) {
    if (!manager_ || !context_.picture || currentIndex_ < 0 || currentIndex_ >= pool.Count()) return false;
    HwSurface& current = pool.Record(currentIndex_);
    NoteSlice(header, order);
    context_.slice.pocMemory = memory;
    const bool reference = header.nal_ref_idc != 0;
    context_.picture->Reference = reference;
    manager_->StorePicture(context_);
    // One picture at a time: no picture decoded later lists the frame the sliding window took out.
    manager_->DropSpare();
    context_.picture = nullptr;
    context_.store = nullptr;
    const bool restarted = shared_.mmco5 != 0;
    // After operation 5 the picture counts as having frame_num 0. If it was coded with 9 and the
    // next picture carries 1, comparing with 9 would look like a gap, while comparing with 0 does
    // not.
    if (restarted) context_.PrevRefFrameNum = 0;
    memory = context_.slice.pocMemory;
    order = context_.slice.order;
    // The pictures waiting for output go ahead of one that starts the counts anew.
    if (reference && (header.idr || restarted))
        pool.PrepareIdr(header.idr && header.no_output_of_prior_pics_flag, current);
    CopyMarking(pool);
    current.state |= header.structure == 0 ? kHwLockBits : HwFieldBit(kHwDecodedTop, header.structure);
    return restarted;
}
