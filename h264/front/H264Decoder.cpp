#include "h264/front/H264Decoder.h"

#include "h264/front/SliceDriver.h"

#include "h264/front/PictureBoundary.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/NalUnitReader.h"

namespace {

// The rest of the input after a refused slice is not decoded.
constexpr int kSliceRefused = -1;

void RememberUnit(const NalUnit& unit, std::vector<uint8_t>& bytes) {
    bytes.assign(unit.data, unit.data + std::max(unit.payloadSize, 0));
}

}  // namespace

H264Decoder::H264Decoder(const Params& params) : params_(params) {}

int H264Decoder::CreateSoftwareDecoder(const Params& params, std::unique_ptr<H264Decoder>& out) {
    out.reset();
    if (params.threads < -1 || params.threads > 1) return -1;
    std::unique_ptr<H264Decoder> decoder(new (std::nothrow) H264Decoder(params));
    if (!decoder || decoder->InitDecoder() != 0) return -1;
    out = std::move(decoder);
    return 0;
}

int H264Decoder::InitDecoder() {
    try {
        FillDspKernels(kernels_, KernelFeatureLevel());
        spsStore_.assign(kMaxSeqParamSets, SeqParamSet{});
        ppsStore_.assign(kMaxPicParamSets, PicParamSet{});
        storedSpsUnits_.resize(kMaxSeqParamSets);
        storedPpsUnits_.resize(kMaxPicParamSets);
        for (size_t i = 0; i < contexts_.size(); ++i) {
            contexts_[i] = std::make_unique<DecodingContext>();
            contexts_[i]->index = static_cast<int32_t>(i);
        }
        if (params_.threads == 1)
            workers_ = std::make_unique<PictureWorkers>([this](int worker) { DecodeQueuedPicture(worker); });
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int H264Decoder::OnSeqParamSet(const NalUnit& unit) {
    SeqParamSet fresh;
    const int read = ReadSeqParamSetUnit(unit.data, unit.payloadSize, fresh);
    if (read == kSeqParamSetOfOtherStream) {
        unsupportedSps_[static_cast<size_t>(fresh.seq_parameter_set_id)] = true;
        return -1;
    }
    if (read != 0) {
        // The parser refused it: the syntax of another profile may differ past seq_parameter_set_id. Read
        // profile_idc, the constraint byte and level_idc, then seq_parameter_set_id.
        BitReader reader;
        if (InitBitReaderOnNalPayload(reader, unit.data, unit.payloadSize)) {
            const uint32_t profile = GetBits(8, reader);
            GetBits(16, reader);
            const uint32_t id = ReadUE(reader);
            if (id < kMaxSeqParamSets && profile != 66 && profile != 77 && profile != 100)
                unsupportedSps_[id] = true;
        }
        return -1;
    }
    unsupportedSps_[static_cast<size_t>(fresh.seq_parameter_set_id)] = false;
    if (activeSps_ && activeSps_->seq_parameter_set_id == fresh.seq_parameter_set_id) {
        if (!SeqParamSetsEqual(*activeSps_, fresh)) {
            FinishPicture(*contexts_[0]);
            activeSps_ = nullptr;  // the next slice activates the new set afresh
        } else if (params_.callback) {
            const PictureSizeRecord size = PictureSizeOf(fresh);
            params_.callback(params_.callbackValue, &size);
        }
    }
    spsStore_[fresh.seq_parameter_set_id] = fresh;
    RememberUnit(unit, storedSpsUnits_[static_cast<size_t>(fresh.seq_parameter_set_id)]);
    return 0;
}

bool H264Decoder::SliceOfUnsupportedStream(const NalUnit& unit) const {
    BitReader reader;
    SliceHeader header;
    if (!InitBitReaderOnNalPayload(reader, unit.data, unit.payloadSize) ||
        ParseSliceHeaderStart(reader, unit.nal_unit_type, unit.nal_ref_idc, header) != 0)
        return false;
    const int32_t ppsId = header.pic_parameter_set_id;
    if (ppsId < 0 || ppsId >= kMaxPicParamSets || !ppsStore_[static_cast<size_t>(ppsId)].valid) return false;
    const int32_t spsId = ppsStore_[static_cast<size_t>(ppsId)].seq_parameter_set_id;
    return spsId >= 0 && spsId < kMaxSeqParamSets && unsupportedSps_[static_cast<size_t>(spsId)];
}

bool H264Decoder::RepeatsStoredSet(const NalUnit& unit) const {
    try {
        int32_t id = 0;
        const std::vector<uint8_t>* stored = nullptr;
        if (unit.nal_unit_type == 7) {
            SeqParamSet fresh;
            if (ReadSeqParamSetUnit(unit.data, unit.payloadSize, fresh) != 0) return false;
            id = fresh.seq_parameter_set_id;
            stored = &storedSpsUnits_[static_cast<size_t>(id)];
        } else {
            PicParamSet fresh;
            if (ReadPicParamSetUnit(unit.data, unit.payloadSize, fresh) != 0) return false;
            id = fresh.pic_parameter_set_id;
            stored = &storedPpsUnits_[static_cast<size_t>(id)];
        }
        return std::equal(stored->begin(), stored->end(), unit.data, unit.data + unit.payloadSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int H264Decoder::OnPicParamSet(const NalUnit& unit) {
    try {
        PicParamSet fresh;
        if (ReadPicParamSetUnit(unit.data, unit.payloadSize, fresh) != 0) return -1;
        PicParamSet& slot = ppsStore_[fresh.pic_parameter_set_id];
        if (slot.valid && !PicParamSetsEqual(slot, fresh)) {
            for (auto& context : contexts_) {
                if (context->activePps != &slot) continue;
                // A picture in progress is finished (deblocked) with the set it was decoded with.
                FinishPicture(*context);
                context->activePps = nullptr;
            }
        }
        RememberUnit(unit, storedPpsUnits_[static_cast<size_t>(fresh.pic_parameter_set_id)]);
        slot = std::move(fresh);
    } catch (const std::bad_alloc&) {
        return -1;  // the set is refused; the slot keeps what it held
    }
    return 0;
}

// Everything that points into the reference manager's stores goes with it; pictures it still held for
// output are counted as lost.
void H264Decoder::ForgetPictures() {
    if (manager_) shared_.lostPictures += manager_->WaitingCount();
    for (auto& context : contexts_) {
        context->store = nullptr;
        context->picture = nullptr;
        context->lastFieldStore = nullptr;
        context->lists = RefLists{};
    }
    manager_.reset();
}

// At a change of picture size the old buffer is kept until its waiting pictures have been handed out. A
// buffer still draining from an earlier change loses what it holds.
void H264Decoder::RetirePictureBuffer() {
    if (retiring_) shared_.lostPictures += retiring_->WaitingCount();
    retiring_.reset();
    if (manager_ && manager_->WaitingCount() > 0) {
        retiring_ = std::move(manager_);
        retiringSps_ = managerSps_;
    }
    ForgetPictures();
}

int H264Decoder::ActivateSeqParamSet(const SeqParamSet& sps, DecodingContext& context) {
    if (&sps == activeSps_ && manager_) return 0;
    FinishPicture(context);
    if (params_.callback) {
        const PictureSizeRecord size = PictureSizeOf(sps);
        params_.callback(params_.callbackValue, &size);
    }
    const bool sameGeometry =
        activeSps_ && manager_ && activeSps_->pic_width_in_mbs_minus1 == sps.pic_width_in_mbs_minus1 &&
        activeSps_->pic_height_in_map_units_minus1 == sps.pic_height_in_map_units_minus1 &&
        activeSps_->frame_mbs_only_flag == sps.frame_mbs_only_flag;
    activeSps_ = &sps;
    for (auto& each : contexts_)
        each->slice.geometry = GeometryOf(sps, 0);
    if (sameGeometry) return 0;
    RetirePictureBuffer();
    try {
        manager_ = ref_pic_manager::Create(sps, shared_, params_.outputDelaySwitch);
        managerSps_ = sps;
    } catch (const std::bad_alloc&) {
        manager_.reset();
    }
    if (!manager_) {
        // No memory for the pictures of this size: no set is active, every slice of it is refused.
        activeSps_ = nullptr;
        return -1;
    }
    return 0;
}

int H264Decoder::ActivateParamSets(int32_t ppsId, DecodingContext& context) {
    if (ppsId < 0 || ppsId >= kMaxPicParamSets || !ppsStore_[ppsId].valid) return -1;
    const PicParamSet& pps = ppsStore_[ppsId];
    if (pps.seq_parameter_set_id < 0 || pps.seq_parameter_set_id >= kMaxSeqParamSets) return -1;
    const SeqParamSet& sps = spsStore_[pps.seq_parameter_set_id];
    if (!sps.valid || sps.pic_order_cnt_type > 2) return -1;
    if (&sps == activeSps_ && manager_ && &pps == context.activePps) return 0;
    if (ActivateSeqParamSet(sps, context) != 0) return -1;
    if (context.activePps != &pps) {
        FinishPicture(context);
        context.activePps = &pps;
        context.transform_8x8_mode_flag = pps.transform_8x8_mode_flag;
    }
    return 1;
}

int H264Decoder::DecodeSlice(const NalUnit& unit, DecodingContext& context, bool startOnly) {
    std::unique_lock lists(listsLock_);
    SliceHeader header;
    if (ReadSliceHeaderUnit(unit.data, unit.payloadSize, spsStore_.data(), ppsStore_.data(), header) != 0) {
        context.errorFlag = 1;
        return kSliceRefused;
    }
    if (ActivateParamSets(header.pic_parameter_set_id, context) < 0) {
        context.errorFlag = 1;
        return kSliceRefused;
    }
    const SeqParamSet& sps = *activeSps_;
    // A slice at macroblock 0 starts a picture unless it continues one in progress that still misses
    // macroblocks and has the same header fields (with slice groups, macroblock 0 may lie in a later slice).
    // The first slice of a picture ends the one before (its marking sets up the order counts that follow).
    const bool startsPicture =
        header.first_mb_in_slice == 0 &&
        (!context.picture || context.macroblocksDecoded >= context.slice.geometry.PicSizeInMbs ||
         HeadersBelongToDifferentPictures(context.slice.header, header, sps));
    // A worker decodes the one picture it was given: a slice that would begin another is not its own.
    if (context.onWorker && context.picture && startsPicture) return 0;
    if (startsPicture) FinishPicture(context);
    PocMemory memory = context.slice.pocMemory;
    PictureOrder order;
    if (DecodePictureOrderCount(sps, header, memory, order) != 0) {
        context.errorFlag = 1;
        return kSliceRefused;
    }
    const bool newPicture = order.PicOrderCnt != context.slice.previousSlicePicOrderCnt || startsPicture;
    if (context.onWorker && context.picture && newPicture) return 0;
    if (newPicture) FinishPicture(context);

    SliceContext& slice = context.slice;
    NoteSlice(sps, std::move(header), memory, order, slice);

    if (newPicture) {
        if (StartPicture(context) != 0) return kSliceRefused;
        // Queued pictures were given their decision when they were queued, in decode order.
        const bool firstOfFrame = (context.decodeCounter & 1) == 0;
        context.skipped =
            !context.onWorker && skipping_.Skips(kind_, slice.header.nal_ref_idc != 0,
                                                 slice.header.slice_type == kSliceI, firstOfFrame);
    }
    if (!context.picture) return kSliceRefused;  // a slice that starts no picture can only continue one
    if (startOnly) return 0;
    // A skipped picture keeps its store and order count; none of its macroblocks is decoded.
    if (context.skipped) return 0;
    // A picture marked when it was dispatched had the lists of its one slice built before that.
    if (!std::exchange(context.listsReady, false) && BuildSliceLists(context) != 0) return kSliceRefused;
    lists.unlock();
    // The reader stands behind the header again for the macroblock layer. Macroblock data that cannot be
    // decoded leaves the picture damaged; the access unit goes on.
    BitReader reader;
    SliceHeader again;
    if (!InitBitReaderOnNalPayload(reader, unit.data, unit.payloadSize) ||
        ParseSliceHeaderStart(reader, unit.nal_unit_type, unit.nal_ref_idc, again) != 0 ||
        ParseSliceHeaderRest(reader, sps, *context.activePps, again) != 0 ||
        DecodeSliceData(kernels_, sps, context, reader) != 0)
        context.errorFlag = 1;
    return 0;
}

int H264Decoder::BuildSliceLists(DecodingContext& context) {
    ++context.sliceCount;
    context.lastSliceType = context.slice.header.slice_type;
    manager_->InitRefLists(context);
    if (manager_->ModifyRefLists(context) != 0 ||
        (context.slice.header.MbaffFrameFlag && manager_->InitMbaffLists(context) != 0)) {
        context.errorFlag = 1;
        return -1;
    }
    return 0;
}

int H264Decoder::StartPicture(DecodingContext& context) {
    FinishPicture(context);
    const SeqParamSet& sps = *activeSps_;
    const SliceHeader& header = context.slice.header;
    if (ref_pic_manager::SkipsFrameNums(sps, header, context.PrevRefFrameNum))
        manager_->FillFrameNumGap(context, sps);
    context.PrevRefFrameNum = header.frame_num;
    context.macroblocksDecoded = 0;

    // A second field goes into the store of its first field when it completes the pair.
    FrameStore* store = ref_pic_manager::PairedFieldStore(context);
    const bool secondField = store != nullptr;
    if (!secondField) {
        store = context.reservedStore ? std::exchange(context.reservedStore, nullptr)
                                      : manager_->AcquireFrameStore();
        store->PictureTag = context.tag;
    }
    ref_pic_manager::BeginPicture(context, *store, secondField);
    context.errorFlag = 0;
    DecodedPicture& picture = *context.picture;
    // A queued picture brings the time stamp it was queued with.
    int64_t& pendingTimeStamp = &context == &CallerContext() ? pendingTimeStamp_ : context.timeStamp;
    if (pendingTimeStamp != -1) {
        picture.Frame->TimeStamp = pendingTimeStamp;
        pendingTimeStamp = -1;
    } else if (!secondField) {
        picture.Frame->TimeStamp = -1;
    }
    picture.Damaged = 0;
    if (!secondField) picture.Frame->Damaged = 0;
    context.sliceCount = 0;
    return 0;
}

void H264Decoder::FinishPicture(DecodingContext& context) {
    if (!context.picture || !manager_ || context.onWorker) return;
    DecodedPicture& picture = *context.picture;
    picture.Reference = context.slice.header.nal_ref_idc != 0;
    const bool incomplete =
        context.macroblocksDecoded != context.slice.geometry.PicSizeInMbs || context.errorFlag;
    if (incomplete) {
        if (picture.Reference) shared_.errorPropagation = 1;
    } else if (context.lastSliceType == kSliceI) {
        shared_.errorPropagation = 0;
    }
    const bool damaged = incomplete || shared_.errorPropagation;
    picture.Damaged = damaged;
    if (damaged) picture.Frame->Damaged = 1;
    // A frame marked before it was decoded gave its field views the state it had then.
    if (context.markedBeforeDispatch && picture.Structure == 0 && picture.TopField && picture.BottomField)
        picture.TopField->Damaged = picture.BottomField->Damaged = picture.Damaged;
    // Reference pictures are deblocked (with the slice drivers' filters) and their borders extended for
    // motion compensation, whatever their size; damaged ones are left as they are. A worker has done it
    // already for the pictures it could tell intact.
    if (!damaged && picture.Reference && !context.deblockedOnWorker) {
        DeblockFinishedPicture(kernels_, context, kind_);
        ExtendPictureBorders(picture);
    }
    context.deblockedOnWorker = false;
    if (!std::exchange(context.markedBeforeDispatch, false)) manager_->StorePicture(context);
    context.picture = nullptr;
    context.store = nullptr;
    context.slice.sliceTypeSummary = kSliceI;
    if (shared_.mmco5) context.PrevRefFrameNum = 0;
}

void H264Decoder::HandOut(const OutputPicture& out, const SeqParamSet& sps, AccessUnit& au) {
    for (int i = 0; i < 3; ++i)
        au.planes[i] = out.planes[i];
    au.stride = out.stride;
    au.width = out.width;
    au.height = out.height;
    au.structure = out.structure;
    au.timeStamp = out.timeStamp;
    au.secondTime = out.timeStamp + 100000;
    au.status = out.status;
    au.tag = out.tag;
    au.sar_width = sps.sar_width;
    au.sar_height = sps.sar_height;
    if (au.status == 1 && firstOutput_) {
        if (au.timeStamp == -1) {
            au.timeStamp = 0;
            au.secondTime = 100000;
        }
        firstOutput_ = 0;
    }
}

// Pictures not yet finished: the queued ones and the one in progress on the caller's thread. A drain
// finishes them, so a caller that drains while pictures wait gets them all.
int32_t H264Decoder::Unfinished() const {
    return queued_ + (contexts_[0]->picture ? 1 : 0);
}

void H264Decoder::SelectOutput(AccessUnit& au) {
    au.picturesWaiting = 0;
    // The old buffer goes once empty (its last picture was handed out by the previous call).
    if (retiring_ && retiring_->WaitingCount() == 0) retiring_.reset();
    OutputPicture out;
    if (retiring_) {
        if (retiring_->OutputOnePicture(false, retiringSps_, out)) HandOut(out, retiringSps_, au);
        au.picturesWaiting =
            retiring_->WaitingCount() + (manager_ ? manager_->WaitingCount() : 0) + Unfinished();
        return;
    }
    if (!activeSps_ || !manager_) return;
    if (manager_->OutputOnePicture(au.data != nullptr, *activeSps_, out)) HandOut(out, *activeSps_, au);
    au.picturesWaiting = manager_->WaitingCount() + Unfinished();
}

int H264Decoder::DecodeAccessUnit(AccessUnit& au) {
    au.status = 0;
    au.consumed = 0;
    kind_ = au.kind;
    for (const auto* buffer : {&manager_, &retiring_}) {
        if (*buffer) (*buffer)->SetOutputInDecodeOrder(kind_ == 5);
    }
    if (au.timeStamp != -1) pendingTimeStamp_ = au.timeStamp;
    // Pictures handed out in decode order may not overtake a queued one that a later picture passed.
    if (kind_ == 5 && queued_ > 0 && queue_[0].leftBehind) RunQueuedPictures();
    DecodingContext& context = CallerContext();
    if (au.command == 1) {
        static const uint8_t marker = 0;
        au.data = &marker;
        SelectOutput(au);
        return 0;
    }
    if (au.command == 2 || !au.data) {
        // A drain: the queued pictures are decoded, the picture in progress is complete as far as it came,
        // and every waiting picture may go.
        RunQueuedPictures();
        FinishPicture(context);
        au.data = nullptr;
        SelectOutput(au);
        return 0;
    }
    // The NAL unit reader rewrites what it reads and its readers may look past a payload's end: it works on
    // a private copy with zeros behind it, and the caller's bytes stay as they were.
    const size_t size = static_cast<size_t>(std::max(au.size, 0));
    unitBytes_.resize(size + QueuedPicture::kPadding);
    std::copy_n(au.data, size, unitBytes_.begin());
    std::fill(unitBytes_.begin() + static_cast<ptrdiff_t>(size), unitBytes_.end(), uint8_t{0});
    const bool withWorkers = UsesWorkers();
    ++accessUnits_;
    int result = 1;
    ForEachNalUnit(unitBytes_.data(), au.size, [&](const NalUnit& unit) {
        if (result == kSliceRefused) return;
        switch (unit.nal_unit_type) {
            case 1:
            case 5:
                if (SliceOfUnsupportedStream(unit)) au.unsupported = 1;
                context.tag = au.tag;
                result = withWorkers ? OnSliceWithWorkers(unit) : DecodeSlice(unit, context);
                break;
            case 2:
            case 3:
            case 4:
                au.unsupported = 1;
                std::fputs("Do not support extended profile! ignore it\n", stderr);
                break;
            case 7:
                // Queued pictures read the stored sets; a set repeated as it is (at every key picture of many
                // streams) leaves them queued.
                if (!RepeatsStoredSet(unit)) RunQueuedPictures();
                OnSeqParamSet(unit);
                break;
            case 8:
                if (!RepeatsStoredSet(unit)) RunQueuedPictures();
                OnPicParamSet(unit);
                break;
            default:
                break;
        }
    });
    au.consumed = au.size;
    // A refused slice drops the rest of its input, but the call still hands a picture out: else every refusal
    // would hold one more picture back, until a full buffer gave pictures up unseen (and the worker path,
    // whose queued pictures fail on the workers, would give other pictures than this one).
    SelectOutput(au);
    return result == kSliceRefused ? result : 0;
}
