// The worker path of the decoder: the caller's thread reads the header of every slice, decodes reference
// pictures that cannot pair (below) and skips the pictures the decode kind skips itself while nothing is
// queued, and sets other pictures aside for the two picture workers, which decode two of them at a time.
// Pictures are finished (marked, stored, handed to output) on the caller's thread, in decode order but for
// one case below, so the output equals that of the path without workers.
//
// The queue holds at most three pictures in decode order (four for a pair passing two, below): non-reference
// pictures, and one reference picture only as the last (or the first of a pipelined pair, below). So every
// picture that may refer to a queued one is decoded after it, and each queued picture starts from the state
// that the pictures before it leave. When the third is a reference picture it is decoded beside the first,
// and the second (non-reference, without intra slices) waits for the next dispatch: the reference manager
// leaves pictures later in decode order out of its lists and keeps one reference frame more than the stream's
// count, so its lists are those it would have had before, and it is finished with the error propagation it
// would have met. A reference picture that changes the marking of the others (IDR, marking commands) never
// passes a queued picture.
//
// A reference frame with an even number of queued pictures before it may instead pair with the picture after
// it (a pipelined pair): the pictures before go first, two at a time; then the reference is started and
// marked on the caller's thread (as its finish would mark it before the next picture builds its lists) and
// decoded on worker 1, which finishes it row by row (RowFinisher), while worker 0 decodes the next picture,
// waiting for the rows of the reference it reads (ReferenceRowWaits) and, held up, filtering the rows the
// reference has reconstructed so far in place of worker 1. B pyramids chain P -> reference B -> P,
// which whole pictures cannot overlap. A reference frame met with nothing queued waits for the picture after
// it; one that does not pair goes alone. Marking commands of a reference are carried out at dispatch only
// for a picture of one slice, whose lists are built before them and kept.
//
// When the picture after the reference is one that may wait (non-reference, without intra slices), and the
// picture after that a reference frame that may pass it (as above: it keeps the marking), those two reference
// frames make the pair instead, and the picture between goes with the next dispatch (PassesBetween); a second
// picture that may wait is held with the first for a reference frame that passes both (HoldsForPassing).
// Decode order P B b P B b or P B b b P: the two reference pictures of a pair cost alike, while a b picture
// (never deblocked) beside its reference would spend much of its time waiting for the reference's rows. Two
// pictures passed go in the pair's dispatch, after it in decode order: each worker done with its picture of
// the pair takes the next, waiting for the rows of the reference it reads, and they are finished before the
// pair's later picture. One alone would leave a worker idle: it goes with the next dispatch, or beside the
// next reference frame, before any other reference picture is marked: the reference manager keeps the
// frames the passing one unmarked only until then.
//
// When the later picture of two is a reference frame (beside a non-reference picture, or the second of a
// pipelined pair), the worker done first takes its filtering over (RowFinisher::Beside).
#include <algorithm>
#include <cassert>
#include <chrono>
#include <utility>

#include "h264/front/H264Decoder.h"
#include "h264/front/PictureBoundary.h"
#include "h264/front/RefPicManager.h"
#include "h264/front/RowFinishing.h"
#include "h264/front/SliceDriver.h"
#include "h264/pipeline/NalUnitReader.h"

namespace {

NalUnit UnitOf(QueuedSlice& slice) {
    NalUnit unit;
    unit.data = slice.bytes.data();
    unit.payloadSize = slice.payloadSize;
    unit.bytesAvailable = static_cast<int32_t>(slice.bytes.size());
    unit.nal_unit_type = slice.nal_unit_type;
    unit.nal_ref_idc = slice.nal_ref_idc;
    return unit;
}

// What the marking of a picture sets on it (long-term state; the counts and numbers that
// memory_management_control_operation 5 makes relative to it) and starting the picture again resets.
struct MarkedState {
    int32_t LongTerm = 0, LongTermFrameIdx = 0, LongTermPicNum = 0;
    int32_t TopFieldOrderCnt = 0, BottomFieldOrderCnt = 0, PicOrderCnt = 0, FramePoc = 0;
    int32_t FrameNum = 0, PicNum = 0, storeOrderCnt = 0;

    static MarkedState Of(const DecodedPicture& p, const FrameStore& store) {
        return {
            p.LongTerm,    p.LongTermFrameIdx, p.LongTermPicNum, p.TopFieldOrderCnt, p.BottomFieldOrderCnt,
            p.PicOrderCnt, p.FramePoc,         p.FrameNum,       p.PicNum,           store.PicOrderCnt};
    }
    void Restore(DecodedPicture& p, FrameStore& store) const {
        p.LongTerm = LongTerm;
        p.LongTermFrameIdx = LongTermFrameIdx;
        p.LongTermPicNum = LongTermPicNum;
        p.TopFieldOrderCnt = TopFieldOrderCnt;
        p.BottomFieldOrderCnt = BottomFieldOrderCnt;
        p.PicOrderCnt = PicOrderCnt;
        p.FramePoc = FramePoc;
        p.FrameNum = FrameNum;
        p.PicNum = PicNum;
        store.PicOrderCnt = storeOrderCnt;
    }
};

}  // namespace

bool H264Decoder::UsesWorkers() const {
    // An observer is called from one thread only.
    return HasWorkers() && !contexts_[0]->observer && !contexts_[0]->parseOnly;
}

bool H264Decoder::Queueable(const SliceHeader& header, const PictureCarry& from) const {
    const PicParamSet& pps = ppsStore_[static_cast<size_t>(header.pic_parameter_set_id)];
    const SeqParamSet& sps = *activeSps_;
    // Fields pair with their partners in the store of the first; slice groups and redundant slices make a
    // picture's end depend on its macroblock count; frame numbers to fill in take made-up frames.
    if (header.field_pic_flag || from.lastFieldStore || pps.num_slice_groups_minus1 > 0 ||
        pps.redundant_pic_cnt_present_flag)
        return false;
    return !ref_pic_manager::SkipsFrameNums(sps, header, from.PrevRefFrameNum);
}

bool H264Decoder::QueuePicture(const NalUnit& unit, const SliceHeader& header, const PictureCarry& from,
                               int32_t tag) {
    PocMemory memory = from.slice.pocMemory;
    PictureOrder order;
    if (DecodePictureOrderCount(*activeSps_, header, memory, order) != 0) return false;
    QueuedPicture& picture = queue_[static_cast<size_t>(queued_++)];
    picture.sliceCount = 0;
    picture.reference = header.nal_ref_idc != 0;
    picture.leftBehind = false;
    picture.hasIntraSlice = header.slice_type == kSliceI;
    picture.deblockMode = kSliceI;
    picture.frameRows = true;
    picture.changesMarking = header.idr || header.adaptive_ref_pic_marking_mode_flag != 0;
    picture.endsOrderCounts = std::any_of(header.mmco.begin(), header.mmco.end(), [](const MmcoCommand& c) {
        return c.memory_management_control_operation == 5;
    });
    picture.pipelined = false;
    picture.NoteSliceKind(header.slice_type, header.field_pic_flag);
    picture.pic_parameter_set_id = header.pic_parameter_set_id;
    picture.timeStamp = std::exchange(pendingTimeStamp_, -1);
    picture.tag = tag;
    picture.before = from;
    // What finishing a non-reference frame leaves; a reference picture is always the last in the queue and
    // leaves its own state when it has been finished.
    picture.after = from;
    picture.after.decodeCounter = (from.decodeCounter + 2) & ~1;
    picture.after.PrevRefFrameNum = header.frame_num;
    picture.after.lastFieldStore = nullptr;
    picture.after.lastWasBottomField = 0;
    NoteSlice(*activeSps_, header, memory, order, picture.after.slice);
    picture.after.slice.sliceTypeSummary = kSliceI;
    picture.Append(unit.data, unit.payloadSize, unit.nal_unit_type, unit.nal_ref_idc, accessUnits_);
    // Pictures the decode kind skips are decoded (skipped) on the caller's thread, never queued; the
    // decision is taken here in decode order.
    skipping_.Skips(kind_, picture.reference, header.slice_type == kSliceI, true);
    return true;
}

int H264Decoder::OnSliceWithWorkers(const NalUnit& unit) {
    DecodingContext& caller = CallerContext();
    for (;;) {
        SliceHeader header;
        if (ReadSliceHeaderUnit(unit.data, unit.payloadSize, spsStore_.data(), ppsStore_.data(), header) !=
            0) {
            RunQueuedPictures(true);
            return DecodeSlice(unit, caller);  // refused there
        }
        if (!activeSps_ || !manager_ ||
            &spsStore_[static_cast<size_t>(
                ppsStore_[static_cast<size_t>(header.pic_parameter_set_id)].seq_parameter_set_id)] !=
                activeSps_) {
            // A slice that activates other sets: as without workers, after the queue. Its picture may then
            // be queued like any other (the first of a stream pairs with the picture after it).
            RunQueuedPictures();
            if (ActivateParamSets(header.pic_parameter_set_id, caller) < 0) {
                caller.errorFlag = 1;
                return -1;  // refused, as the slice decoding would refuse it
            }
        }
        const SeqParamSet& sps = *activeSps_;
        // The newest picture in decode order is in the caller's context when nothing is queued, or when the
        // queued pictures were left behind by the reference picture just finished.
        if (queued_ == 0 || queue_[static_cast<size_t>(queued_ - 1)].leftBehind) {
            if (queued_ == 0 && caller.picture) {
                // The same tests as the slice decoding's, on the picture in progress.
                PocMemory memory = caller.slice.pocMemory;
                PictureOrder order;
                if (DecodePictureOrderCount(sps, header, memory, order) != 0)
                    return DecodeSlice(unit, caller);
                const bool starts = header.first_mb_in_slice == 0 &&
                                    (caller.macroblocksDecoded >= caller.slice.geometry.PicSizeInMbs ||
                                     HeadersBelongToDifferentPictures(caller.slice.header, header, sps));
                const bool newPicture = starts || order.PicOrderCnt != caller.slice.previousSlicePicOrderCnt;
                if (!newPicture) return DecodeSlice(unit, caller);
                // The picture before is finished as the new one's first slice would finish it, and the new
                // one joins the queue: a reference picture after one decoded here (the first of a stream)
                // may pair with the picture after it.
                FinishPicture(caller);
            }
            // A reference picture is decoded at once when nothing waits and the pictures before it are
            // damaged (unless it begins with an I slice: one of I slices only pairs all the same), or the
            // decode kind skips or decodes alone; else it waits for the picture after it.
            if (queued_ == 0 && header.nal_ref_idc != 0 &&
                (kind_ >= 2 || (shared_.errorPropagation && header.slice_type != kSliceI)))
                return DecodeSlice(unit, caller);
            if (!Queueable(header, CarryOf(caller)) ||
                skipping_.WouldSkipFrame(kind_, header.nal_ref_idc != 0, header.slice_type == kSliceI) ||
                !QueuePicture(unit, header, CarryOf(caller), caller.tag)) {
                RunQueuedPictures();
                return DecodeSlice(unit, caller);
            }
            return 0;
        }
        QueuedPicture& last = queue_[static_cast<size_t>(queued_ - 1)];
        PocMemory memory = last.after.slice.pocMemory;
        PictureOrder order;
        if (DecodePictureOrderCount(sps, header, memory, order) != 0) {
            RunQueuedPictures(true);
            return DecodeSlice(unit, caller);  // refused there
        }
        const bool newPicture = (header.first_mb_in_slice == 0 &&
                                 HeadersBelongToDifferentPictures(last.after.slice.header, header, sps)) ||
                                order.PicOrderCnt != last.after.slice.previousSlicePicOrderCnt;
        if (!newPicture) {
            if (header.pic_parameter_set_id != last.pic_parameter_set_id) {
                RunQueuedPictures();
                return DecodeSlice(unit, caller);  // refused there, as without workers
            }
            last.hasIntraSlice = last.hasIntraSlice || header.slice_type == kSliceI;
            last.NoteSliceKind(header.slice_type, header.field_pic_flag);
            NoteSlice(sps, std::move(header), memory, order, last.after.slice);
            last.after.slice.sliceTypeSummary = kSliceI;
            last.Append(unit.data, unit.payloadSize, unit.nal_unit_type, unit.nal_ref_idc, accessUnits_);
            return 0;
        }
        // A pipelined pair goes as soon as the picture after its reference is complete, unless a reference
        // frame after it may pass that picture (PassesBetween), or one more that may wait too: the two
        // reference frames then make the pair.
        if (const int32_t planned = PlannedPairPicture(); planned > 0) {
            if (planned > 1) {
                DecodeRecords(0, planned, false);  // one picture between stays queued; two go with the pair
            } else if (PassesBetween(header) || HoldsForPassing(header)) {
                const bool passes = header.nal_ref_idc != 0;
                if (!QueuePicture(unit, header, last.after, caller.tag)) {
                    RunQueuedPictures();
                } else {
                    if (passes) {
                        queue_[1].pipelined = false;
                        queue_[static_cast<size_t>(queued_ - 1)].pipelined = true;
                    }
                    return 0;
                }
            } else {
                DecodeRecords(0, 1, false);  // a picture held for passing stays queued
            }
            continue;
        }
        // With an even number of pictures before the reference (they go two at a time), the reference and
        // this picture make a pair.
        const bool pairs = queued_ % 2 == 1 && Pipelineable(last, header, last.after);
        if (!pairs && last.reference && queued_ == 1) {
            // A reference picture queued alone goes alone before a picture that does not pair with it.
            RunQueuedPictures();
            continue;
        }
        if (pairs) {
            // The pictures before the reference go first, in decode order.
            while (queued_ > 1)
                DecodeRecords(0, queued_ > 2 ? 1 : -1, false);
            const PictureCarry from = queue_[0].after;
            if (!QueuePicture(unit, header, from, caller.tag)) {
                RunQueuedPictures();
                continue;
            }
            queue_[1].pipelined = true;
            return 0;
        }
        // At most one reference picture is queued, as the last (or first of a pipelined pair); one that
        // changes the marking of the others (IDR, marking commands) must not be decoded before a queued
        // picture that still refers to them.
        const bool queuedReference = last.reference;
        const bool reference = header.nal_ref_idc != 0;
        const bool full =
            queued_ >= kQueueLength ||
            (queued_ == 2 && (queuedReference ||
                              (reference && (header.idr || header.adaptive_ref_pic_marking_mode_flag != 0))));
        if (full || (reference && queuedReference) || !Queueable(header, last.after) ||
            skipping_.WouldSkipFrame(kind_, reference, header.slice_type == kSliceI)) {
            RunQueuedForNewPicture();
            continue;  // the slice meets the state the queued pictures left
        }
        if (!QueuePicture(unit, header, last.after, caller.tag)) {
            RunQueuedPictures();
            continue;
        }
        return 0;
    }
}

void H264Decoder::RunQueuedPictures(bool beforeRefusedSlice) {
    if (const int32_t planned = PlannedPairPicture(); planned > 1) {
        // Before a refused slice, in decode order: the reference alone, then two at a time, so that the
        // newest is the one marked damaged.
        QueuedPicture& later = queue_[static_cast<size_t>(planned)];
        if (beforeRefusedSlice) later.pipelined = false;
        DecodeRecords(0, later.pipelined ? planned : -1, false);
    }
    while (queued_ > 0) {
        const bool lastRound = queued_ <= PictureWorkers::kWorkers;
        DecodeRecords(0, queued_ > 1 ? 1 : -1, beforeRefusedSlice && lastRound);
    }
}

void H264Decoder::RunQueuedForNewPicture() {
    // Pictures handed out in decode order may not overtake one left behind.
    if (queued_ == kQueueLength && kind_ != 5) {
        const QueuedPicture& middle = queue_[1];
        if (!queue_[2].reference) return DecodeRecords(0, 1, false);
        // The reference picture does not refer to the picture between (a non-reference one), and that one
        // is decoded later with the reference lists it would have had before it. One passed already keeps
        // its lists only until the next reference picture is marked.
        if (!middle.hasIntraSlice && !middle.leftBehind) return DecodeRecords(0, 2, false);
    }
    RunQueuedPictures();
}

int32_t H264Decoder::PlannedPairPicture() const {
    for (int32_t i = 1; i < queued_; ++i)
        if (queue_[static_cast<size_t>(i)].pipelined) return i;
    return 0;
}

bool H264Decoder::MayBePassed(const QueuedPicture& picture) const {
    return !picture.reference && !picture.hasIntraSlice && !picture.leftBehind;
}

bool H264Decoder::PassesBetween(const SliceHeader& header) const {
    // The reference frame passes non-reference pictures without intra slices, as a reference picture decoded
    // beside an older one does (RunQueuedForNewPicture); it must not change the marking the pictures between
    // build their lists from, nor may the pair's reference end the order counts they start from.
    if (queued_ < 2 || queued_ >= kQueueRecords || kind_ == 5 || queue_[0].endsOrderCounts) return false;
    for (int32_t i = 1; i < queued_; ++i)
        if (!MayBePassed(queue_[static_cast<size_t>(i)])) return false;
    return header.nal_ref_idc != 0 && !header.idr && !header.adaptive_ref_pic_marking_mode_flag &&
           Pipelineable(queue_[0], header, queue_[static_cast<size_t>(queued_ - 1)].after);
}

bool H264Decoder::HoldsForPassing(const SliceHeader& header) const {
    // A second picture that may be passed waits with the first for the picture after it (decode order
    // B b b P): the pair goes when that one does not pass both.
    const QueuedPicture& between = queue_[1];
    return queued_ == 2 && kind_ < 2 && !queue_[0].endsOrderCounts && MayBePassed(between) &&
           header.nal_ref_idc == 0 && header.slice_type != kSliceI && Queueable(header, between.after) &&
           !skipping_.WouldSkipFrame(kind_, false, false);
}

bool H264Decoder::Pipelineable(const QueuedPicture& reference, const SliceHeader& header,
                               const PictureCarry& from) const {
    // Frames only (MBAFF or not; the field views of a frame take its rows as they are finished). An IDR
    // picture or marking commands are carried out at dispatch, after the lists of all its slices were built.
    // memory_management_control_operation 5 renumbers the order counts of the picture, which B slices decode
    // with, and the picture after it counts its frame numbers from 0.
    const bool endsCounts =
        reference.endsOrderCounts &&
        (reference.deblockMode == kSliceB || ref_pic_manager::SkipsFrameNums(*activeSps_, header, 0));
    return reference.reference && reference.frameRows && !endsCounts && !reference.leftBehind && kind_ < 2 &&
           !DamagedBefore(reference) && Queueable(header, from) &&
           !skipping_.WouldSkipFrame(kind_, header.nal_ref_idc != 0, header.slice_type == kSliceI);
}

bool H264Decoder::DamagedBefore(const QueuedPicture& reference) const {
    // Finished intact, a picture whose last slice is an I slice ends the propagation, and a damaged
    // reference picture starts it again: either way the picture's outcome alone decides.
    return shared_.errorPropagation && !(reference.reference && reference.IntraOnly());
}

void H264Decoder::PrepareWorkerContext(DecodingContext& context, const QueuedPicture& picture) {
    ApplyCarry(picture.before, context);
    context.picture = nullptr;
    context.store = nullptr;
    context.reservedStore = manager_->AcquireFrameStore();
    context.timeStamp = picture.timeStamp;
    context.tag = picture.tag;
    context.onWorker = true;
    context.deblockedOnWorker = false;
}

void H264Decoder::ResetForDecodingAgain(DecodingContext& context, const QueuedPicture& picture,
                                        int32_t errorFlag) {
    if (context.store) context.reservedStore = std::exchange(context.store, nullptr);
    context.picture = nullptr;
    ApplyCarry(picture.before, context);
    context.timeStamp = picture.timeStamp;
    context.errorFlag = errorFlag;
    context.deblockedOnWorker = false;
    context.listsReady = false;
    context.macroblocks->motionPicture = nullptr;  // its macroblock state starts afresh
}

void H264Decoder::FinishIntactReference(DecodingContext& context) {
    if (!IntactReference(context)) return;
    DeblockFinishedPicture(kernels_, context, kind_);
    ExtendPictureBorders(*context.picture);
    context.deblockedOnWorker = true;
}

bool H264Decoder::DecodePairReference(DecodingContext& context, QueuedPicture& picture) {
    // Whatever ends the decoding, the picture beside stops waiting.
    struct Release {
        RowFinisher& rows;
        bool finished = false;
        ~Release() {
            if (!finished) rows.Abandon();
        }
    } release{*pairFinisher_};
    // Unmarked, it is no reference of the picture beside: both are decoded again one after the other.
    if (!context.markedBeforeDispatch) return false;
    context.rowFinisher = pairFinisher_.get();
    DecodeQueuedSlices(context, picture, picture.changesMarking ? &pairLists_ : nullptr);
    context.rowFinisher = nullptr;
    if (!IntactReference(context) || !pairFinisher_->InOrder() ||
        context.slice.sliceTypeSummary != pairFinisher_->Mode())
        return false;
    pairFinisher_->FinishRest();
    context.deblockedOnWorker = true;
    release.finished = true;
    ++picturesFinishedByRows_;
    return true;
}

bool H264Decoder::PrepareReferenceLists(DecodingContext& context, const QueuedPicture& picture) {
    pairLists_.clear();
    if (BuildSliceLists(context) != 0) return false;
    pairLists_.push_back(context.lists);
    // The later slices' headers are noted as their decoding will note them, then the first's put back: the
    // worker meets the first slice again as the one that started the picture.
    const SliceContext first = context.slice;
    const SeqParamSet& sps = *activeSps_;
    bool ok = true;
    for (int32_t k = 1; ok && k < picture.sliceCount; ++k) {
        const QueuedSlice& slice = picture.slices[static_cast<size_t>(k)];
        SliceHeader header;
        PocMemory memory = context.slice.pocMemory;
        PictureOrder order;
        ok = ReadSliceHeaderUnit(slice.bytes.data(), slice.payloadSize, spsStore_.data(), ppsStore_.data(),
                                 header) == 0 &&
             header.pic_parameter_set_id == context.slice.header.pic_parameter_set_id &&
             DecodePictureOrderCount(sps, header, memory, order) == 0 &&
             order.PicOrderCnt == context.slice.previousSlicePicOrderCnt &&
             !(header.first_mb_in_slice == 0 &&
               HeadersBelongToDifferentPictures(context.slice.header, header, sps));
        if (!ok) break;
        NoteSlice(sps, std::move(header), memory, order, context.slice);
        ok = BuildSliceLists(context) == 0;
        pairLists_.push_back(context.lists);
    }
    context.slice = first;
    context.lists = pairLists_[0];
    return ok;
}

void H264Decoder::StartPipelinedPair() {
    QueuedPicture& reference = queue_[static_cast<size_t>(assigned_[0])];
    QueuedPicture& later = queue_[static_cast<size_t>(assigned_[1])];
    DecodingContext& first = *contexts_[1];
    DecodingContext& second = *contexts_[2];
    // The reference starts in its store and is marked here, as its finish would mark it before the next
    // picture takes its store and builds its lists (its own lists leave it out: it is not older than itself).
    PrepareWorkerContext(first, reference);
    pairErrorFlag_[0] = first.errorFlag;
    const NalUnit unit = UnitOf(reference.slices[0]);
    // A slice refused here is refused again on the worker: the reference then ends unfinished and the pair
    // is decoded again one after the other.
    if (DecodeSlice(unit, first, true) == 0 && first.picture &&
        (!reference.changesMarking || PrepareReferenceLists(first, reference))) {
        // A manager with fields leaves the copy into the frame's field views to the rows' finishing.
        first.fieldsByRows = !activeSps_->frame_mbs_only_flag;
        const SliceContext slice = first.slice;
        manager_->StorePicture(first);
        first.markedBeforeDispatch = true;
        if (shared_.mmco5) {
            // The picture after it counts from the order counts and frame number the operation left; the
            // reference's own slices are decoded with the counts they started with.
            assert(assigned_[1] == assigned_[0] + 1 &&
                   "a reference ending the order counts is passed by none");
            later.before.slice.pocMemory = first.slice.pocMemory;
            later.before.slice.order = first.slice.order;
            later.before.PrevRefFrameNum = 0;
            first.slice = slice;
        }
    }
    // A store that the reference's marking commands freed may still be one of its references.
    const auto readByReference = [&](const FrameStore& store) {
        if (!first.markedBeforeDispatch || !reference.changesMarking) return false;
        for (const RefLists& lists : pairLists_)
            for (size_t l = 0; l < 2; ++l)
                for (int32_t i = 0; i < lists.length[l]; ++i) {
                    const DecodedPicture* entry = lists.list[l][static_cast<size_t>(i)];
                    if (entry && entry->Frame == store.Frame.get()) return true;
                }
        return false;
    };
    // Stores are taken in decode order: the pictures passed take theirs before the later picture.
    for (int32_t k = 0; k < pairPassed_; ++k) {
        DecodingContext& passed = *contexts_[static_cast<size_t>(kFirstPassedContext + k)];
        PrepareWorkerContext(passed, queue_[static_cast<size_t>(assigned_[0] + 1 + k)]);
        passedStoreConflict_[static_cast<size_t>(k)] = readByReference(*passed.reservedStore);
        passedErrorFlag_[static_cast<size_t>(k)] = passed.errorFlag;
    }
    PrepareWorkerContext(second, later);
    pairStoreConflict_ = readByReference(*second.reservedStore);
    pairErrorFlag_[1] = second.errorFlag;
    pairFinisher_ = std::make_unique<RowFinisher>(kernels_, first, kind_, reference.deblockMode, progress_[0],
                                                  true, first.fieldsByRows);
    progress_[0].Reset();
    // The later picture and the pictures it passes wait for the rows of the reference they read.
    const int32_t rowHeight = RowFinisher::RowHeight(first.slice.header.MbaffFrameFlag != 0);
    if (first.picture) pairWaits_.Start(*first.picture, progress_[0], *pairFinisher_, rowHeight);
    second.rowWaits = first.picture ? &pairWaits_ : nullptr;
    for (int32_t k = 0; k < pairPassed_; ++k) {
        ReferenceRowWaits& waits = passedWaits_[static_cast<size_t>(k)];
        if (first.picture) waits.Start(*first.picture, progress_[0], *pairFinisher_, rowHeight);
        contexts_[static_cast<size_t>(kFirstPassedContext + k)]->rowWaits = first.picture ? &waits : nullptr;
    }
    pairInProgress_ = true;
}

void H264Decoder::DecodePairPicture(int role) {
    DecodingContext& context = *contexts_[static_cast<size_t>(1 + role)];
    QueuedPicture& picture = queue_[static_cast<size_t>(assigned_[static_cast<size_t>(role)])];
    if (role == 0) {
        pairReferenceFinished_ = DecodePairReference(context, picture);
        pairReferenceEnd_ = std::chrono::steady_clock::now();
        return;
    }
    // A picture whose store the reference still reads waits for the whole reference; when that is abandoned
    // it is decoded afterwards only.
    const int32_t lastRow = pairWaits_.LastRow();
    // In a pair, the picture filtered beside is this one.
    if (pairStoreConflict_ && !pairFinisher_->FilterUntilFinal(lastRow)) {
        if (besideWorker_ >= 0) besideFinisher_->EndDecoding(false);
        return;
    }
    if (besideWorker_ >= 0) return DecodeFilteredBeside(context, picture);
    DecodeQueuedSlices(context, picture);
    // Its filter waits for the reference's outcome: a damaged reference damages it too.
    if (pairFinisher_->FilterUntilFinal(lastRow)) FinishIntactReference(context);
}

void H264Decoder::EndPipelinedPair() {
    DecodingContext& first = *contexts_[1];
    DecodingContext& second = *contexts_[2];
    QueuedPicture& reference = queue_[static_cast<size_t>(assigned_[0])];
    QueuedPicture& later = queue_[static_cast<size_t>(assigned_[1])];
    pairTimes_.rowWaits += pairWaits_.TakeWaited();
    second.rowWaits = nullptr;
    for (int32_t k = 0; k < pairPassed_; ++k) {
        pairTimes_.rowWaits += passedWaits_[static_cast<size_t>(k)].TakeWaited();
        contexts_[static_cast<size_t>(kFirstPassedContext + k)]->rowWaits = nullptr;
    }
    pairInProgress_ = false;
    ++pairsDecoded_;
    if (assigned_[1] > assigned_[0] + 1) ++pairsPassing_;
    passedInPairs_ += pairPassed_;
    if (pairPassed_ == 0) pairTimes_.afterReference += std::chrono::steady_clock::now() - pairReferenceEnd_;
    const bool fieldsByRows = std::exchange(first.fieldsByRows, false);
    if (pairReferenceFinished_) {
        if (besideWorker_ >= 0) EndFilteringBeside(second, later);
        return;
    }
    besideWorker_ = -1;  // nothing was filtered beside: the reference's worker never got to it
    // The reference is decoded again as the plain decoding leaves it, then the pictures after it, which read
    // its rows.
    ++pairsAbandoned_;
    pairFinisher_->RestoreMargins();
    const bool marked = first.markedBeforeDispatch;
    // Starting again resets what its marking at dispatch made it (a long-term picture, the order counts of
    // memory_management_control_operation 5): that stays.
    DecodedPicture* const markedPicture = marked ? first.picture : nullptr;
    FrameStore* const markedStore = first.store;
    const MarkedState markedState =
        markedPicture ? MarkedState::Of(*markedPicture, *markedStore) : MarkedState{};
    ResetForDecodingAgain(first, reference, pairErrorFlag_[0]);
    // With the lists built before its marking.
    DecodeQueuedSlices(first, reference, marked && reference.changesMarking ? &pairLists_ : nullptr);
    if (markedPicture && first.picture == markedPicture) markedState.Restore(*markedPicture, *markedStore);
    FinishIntactReference(first);
    // Its field views take it whole, as its marking would have given them.
    if (fieldsByRows && first.picture) SplitFrameRows(*first.picture, 0, first.picture->Height);
    // The picture after it builds its lists from its marking, as without workers.
    if (first.picture && !first.markedBeforeDispatch) {
        manager_->StorePicture(first);
        first.markedBeforeDispatch = true;
    }
    const bool referenceIntact = !first.picture || first.deblockedOnWorker;
    for (int32_t k = 0; k < pairPassed_; ++k) {
        DecodingContext& passed = *contexts_[static_cast<size_t>(kFirstPassedContext + k)];
        QueuedPicture& picture = queue_[static_cast<size_t>(assigned_[0] + 1 + k)];
        ResetForDecodingAgain(passed, picture, passedErrorFlag_[static_cast<size_t>(k)]);
        DecodeQueuedSlices(passed, picture);
    }
    ResetForDecodingAgain(second, later, pairErrorFlag_[1]);
    DecodeQueuedSlices(second, later);
    if (referenceIntact) FinishIntactReference(second);
}

void H264Decoder::DecodeRecords(int32_t first, int32_t second, bool beforeRefusedSlice) {
    const int32_t count = second < 0 ? 1 : 2;
    const bool pair = count == 2 && queue_[static_cast<size_t>(second)].pipelined;
    const QueuedPicture& oldest = queue_[static_cast<size_t>(first)];
    if (pair && (first != 0 || DamagedBefore(oldest))) {
        // Damage met since the pair was queued: the pictures go one after the other.
        queue_[static_cast<size_t>(second)].pipelined = false;
        DecodeRecords(first, -1, false);
        return DecodeRecords(0, -1, beforeRefusedSlice);
    }
    assigned_ = {first, second};
    // The reference of a pair ends the damage before it or is damaged itself (it is a reference picture of
    // I slices only, or nothing is damaged): the picture beside meets the damage of the reference only.
    errorPropagationAtDispatch_ = pair ? 0 : shared_.errorPropagation;
    // Two pictures the later picture of a pair passes go in the pair's dispatch, each worker taking one once
    // done with its picture of the pair. (One alone would leave a worker idle: it waits for the next.)
    const int32_t passed = pair && second - first - 1 == 2 ? 2 : 0;
    pairPassed_ = passed;
    if (pair) {
        nextPairTask_ = 2;
        StartPipelinedPair();
    } else {
        // Stores are taken in decode order, as the pictures would take them one after another.
        for (int32_t i = 0; i < count; ++i)
            PrepareWorkerContext(*contexts_[static_cast<size_t>(1 + i)],
                                 queue_[static_cast<size_t>(assigned_[static_cast<size_t>(i)])]);
    }
    QueuedPicture* const later = second >= 0 ? &queue_[static_cast<size_t>(second)] : nullptr;
    besideWorker_ = -1;
    if (later && later->reference && later->frameRows && kind_ < 2 && !errorPropagationAtDispatch_) {
        // The later picture is decoded on worker 0 (RoleOf), beside the earlier one on worker 1.
        besideWorker_ = 0;
        StartFilteringBeside(*contexts_[2], *later);
    }
    if (count > 1) {
        // A failure thrown from a worker leaves no pair in progress behind.
        struct PairReset {
            H264Decoder& decoder;
            bool pair;
            ~PairReset() {
                if (!pair) return;
                decoder.pairInProgress_ = false;
                for (const int32_t waiting : {2, 3, 4})
                    decoder.contexts_[static_cast<size_t>(waiting)]->rowWaits = nullptr;
            }
        } reset{*this, pair};
        workers_->Run(count);
        picturesInParallel_ += count + passed;
    } else {
        DecodeQueuedPicture(0);
    }
    if (pair) {
        EndPipelinedPair();
    } else if (besideWorker_ >= 0) {
        EndFilteringBeside(*contexts_[2], *later);
    }
    if (beforeRefusedSlice) contexts_[static_cast<size_t>(count)]->errorFlag = 1;
    // Beside two that are no pair, a picture between the two waits for a later dispatch; it sees the error
    // propagation that the first one leaves.
    for (int32_t i = first + 1; passed == 0 && i < second; ++i)
        queue_[static_cast<size_t>(i)].leftBehind = true;
    // Finished in decode order (the pictures a pair's later picture passed after its reference).
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t k = 0; i == 1 && k < passed; ++k)
            FinishWorkerPicture(kFirstPassedContext + k, first + 1 + k);
        FinishWorkerPicture(1 + i, assigned_[static_cast<size_t>(i)]);
        if (i == 0 && passed == 0) {
            for (int32_t k = first + 1; k < second; ++k)
                queue_[static_cast<size_t>(k)].errorPropagationBefore = shared_.errorPropagation;
        }
    }
    // The newest picture decoded carries its state to the caller's context, unless a later one was decoded
    // before it.
    const QueuedPicture& newest = queue_[static_cast<size_t>(assigned_[static_cast<size_t>(count - 1)])];
    if (!newest.leftBehind) ApplyCarry(CarryOf(*contexts_[static_cast<size_t>(count)]), CallerContext());
    // The records left keep their order at the front; their buffers stay with the decoder.
    int32_t kept = 0;
    for (int32_t i = 0; i < queued_; ++i) {
        if (i == first || i == second || (i > first && i < second && passed > 0)) continue;
        std::swap(queue_[static_cast<size_t>(kept++)], queue_[static_cast<size_t>(i)]);
    }
    queued_ = kept;
}

void H264Decoder::FinishWorkerPicture(int32_t context, int32_t record) {
    DecodingContext& decoded = *contexts_[static_cast<size_t>(context)];
    decoded.onWorker = false;
    FinishQueuedPicture(decoded, queue_[static_cast<size_t>(record)]);
}

void H264Decoder::FinishQueuedPicture(DecodingContext& context, const QueuedPicture& picture) {
    if (picture.leftBehind) {
        // A non-reference picture without intra slices leaves the propagation as it found it.
        const int32_t now = std::exchange(shared_.errorPropagation, picture.errorPropagationBefore);
        FinishPicture(context);
        shared_.errorPropagation = now;
    } else {
        FinishPicture(context);
    }
    // A picture whose slices were all refused gives its store back.
    if (context.reservedStore) std::exchange(context.reservedStore, nullptr)->OutputDone = 1;
}

void H264Decoder::DecodeQueuedSlices(DecodingContext& context, QueuedPicture& picture,
                                     const std::vector<RefLists>* lists) {
    int64_t refusedInput = -1;
    for (int32_t k = 0; k < picture.sliceCount; ++k) {
        QueuedSlice& slice = picture.slices[static_cast<size_t>(k)];
        if (slice.accessUnit == refusedInput) continue;
        if (lists && static_cast<size_t>(k) < lists->size()) {
            context.lists = (*lists)[static_cast<size_t>(k)];
            context.listsReady = true;
        }
        if (DecodeSlice(UnitOf(slice), context) != 0) {
            // The rest of the input the slice came in is not decoded, as without workers.
            context.errorFlag = 1;
            refusedInput = slice.accessUnit;
        }
    }
    context.listsReady = false;  // none left for a slice that ended before its lists
}

bool H264Decoder::IntactReference(const DecodingContext& context) const {
    return context.picture && context.slice.header.nal_ref_idc != 0 &&
           context.macroblocksDecoded == context.slice.geometry.PicSizeInMbs && !context.errorFlag &&
           !errorPropagationAtDispatch_;
}

bool H264Decoder::DecodeQueuedPictureByRows(DecodingContext& context, QueuedPicture& picture,
                                            PictureProgress& progress) {
    const int32_t errorFlagBefore = context.errorFlag;
    RowFinisher finisher(kernels_, context, kind_, picture.deblockMode, progress, false);
    context.rowFinisher = &finisher;
    DecodeQueuedSlices(context, picture);
    context.rowFinisher = nullptr;
    if (IntactReference(context) && finisher.InOrder() && context.slice.sliceTypeSummary == finisher.Mode()) {
        finisher.FinishRest();
        context.deblockedOnWorker = true;
        return true;
    }
    // A damaged reference stays unfiltered, as without workers: one whose rows were filtered already is
    // decoded again from its slices, in the store it took, from the state it started from.
    progress.Abandon();
    if (!finisher.Filtered() || !context.store) return false;
    ++picturesDecodedAgain_;
    context.reservedStore = std::exchange(context.store, nullptr);
    context.picture = nullptr;
    ApplyCarry(picture.before, context);
    context.timeStamp = picture.timeStamp;
    context.errorFlag = errorFlagBefore;
    context.macroblocks->motionPicture = nullptr;  // its macroblock state starts afresh
    DecodeQueuedSlices(context, picture);
    return false;
}

void H264Decoder::StartFilteringBeside(DecodingContext& context, const QueuedPicture& picture) {
    besideErrorFlag_ = context.errorFlag;
    besideRows_.Reset();
    besideFinisher_ = std::make_unique<RowFinisher>(RowFinisher::Beside{}, kernels_, context, kind_,
                                                    picture.deblockMode, besideRows_);
}

void H264Decoder::DecodeFilteredBeside(DecodingContext& context, QueuedPicture& picture) {
    RowFinisher& finisher = *besideFinisher_;
    // Whatever ends the decoding, the worker filtering beside stops waiting.
    struct End {
        RowFinisher& finisher;
        bool intact = false;
        ~End() { finisher.EndDecoding(intact); }
    } end{finisher};
    context.rowFinisher = &finisher;
    DecodeQueuedSlices(context, picture);
    context.rowFinisher = nullptr;
    // Beside a pipelined reference, only once that is finished: else both are decoded again.
    end.intact = IntactReference(context) && context.slice.sliceTypeSummary == finisher.Mode() &&
                 (!pairInProgress_ || pairFinisher_->FilterUntilFinal(pairWaits_.LastRow()));
}

void H264Decoder::EndFilteringBeside(DecodingContext& context, QueuedPicture& picture) {
    besideWorker_ = -1;
    if (besideFinisher_->Complete()) {
        context.deblockedOnWorker = true;
        ++picturesFinishedByRows_;
        ++picturesFilteredBeside_;
        return;
    }
    // A damaged reference stays unfiltered, as without workers: one with rows filtered already is decoded
    // again from its slices, in the store it took, from the state it started from.
    if (besideFinisher_->Filtered()) {
        ++picturesDecodedAgain_;
        ResetForDecodingAgain(context, picture, besideErrorFlag_);
        DecodeQueuedSlices(context, picture);
    }
    FinishIntactReference(context);
}

void H264Decoder::DecodeQueuedPicture(int worker) {
    bool decodedBeside = worker == besideWorker_;  // this worker decoded the picture filtered beside
    if (pairInProgress_) {
        decodedBeside = DecodePairTasks(worker);
    } else if (decodedBeside) {
        return DecodeFilteredBeside(*contexts_[2], queue_[static_cast<size_t>(assigned_[1])]);
    } else {
        DecodeAssignedPicture(worker);
    }
    // Done with its own pictures, a worker filters the rows of the one decoded beside (in a pair, only once
    // the reference that picture reads is finished: else both are decoded again).
    if (besideWorker_ >= 0 && !decodedBeside &&
        (!pairInProgress_ || pairFinisher_->FilterUntilFinal(pairWaits_.LastRow())))
        besideFinisher_->FilterBeside();
}

bool H264Decoder::DecodePairTasks(int worker) {
    // Task 0, the reference, goes to worker 1 and task 1, the picture after it, to worker 0: the caller's
    // thread finishes the pictures afterwards and takes the lighter of the two. The rest are the pictures
    // that one passed.
    for (int32_t task = 1 - worker; task < 2 + pairPassed_; task = nextPairTask_.fetch_add(1)) {
        if (task < 2) {
            DecodePairPicture(task);
        } else {
            DecodePassedPicture(task - 2);
        }
    }
    return worker == 0;
}

void H264Decoder::DecodePassedPicture(int32_t passed) {
    // One whose store the reference still reads waits for the whole reference; when that is abandoned it is
    // decoded afterwards only.
    if (passedStoreConflict_[static_cast<size_t>(passed)] &&
        !pairFinisher_->FilterUntilFinal(pairWaits_.LastRow()))
        return;
    DecodeQueuedSlices(*contexts_[static_cast<size_t>(kFirstPassedContext + passed)],
                       queue_[static_cast<size_t>(assigned_[0] + 1 + passed)]);
}

size_t H264Decoder::RoleOf(int worker) const {
    return assigned_[1] < 0 ? 0 : static_cast<size_t>(PictureWorkers::kWorkers - 1 - worker);
}

void H264Decoder::DecodeAssignedPicture(int worker) {
    const size_t role = RoleOf(worker);
    DecodingContext& context = *contexts_[1 + role];
    QueuedPicture& picture = queue_[static_cast<size_t>(assigned_[role])];
    PictureProgress& progress = progress_[role];
    progress.Reset();
    // A reference frame that nothing known damages is finished row by row while it decodes.
    if (picture.reference && picture.frameRows && kind_ < 2 && !errorPropagationAtDispatch_) {
        if (DecodeQueuedPictureByRows(context, picture, progress)) {
            ++picturesFinishedByRows_;
            return;
        }
    } else {
        DecodeQueuedSlices(context, picture);
    }
    // An intact reference picture is deblocked and its borders extended here, beside the other worker. Its
    // finish on the caller's thread does the same for one that only the pictures finished before it made
    // intact (an I picture ending the error propagation).
    if (!IntactReference(context)) return;
    DeblockFinishedPicture(kernels_, context, kind_);
    ExtendPictureBorders(*context.picture);
    context.deblockedOnWorker = true;
}
