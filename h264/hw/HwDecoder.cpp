/*
 * Turns one NAL unit per call into work for the accelerator and at most one finished surface for
 * the caller. Parameter sets are only stored; a slice has its header parsed, which may end the
 * open picture, activate other sets and start a new picture, and then goes to the macroblock
 * layer. state_ says what the slices of the current picture are worth: decoded, skipped, or
 * dropped for want of a surface. Ending a picture marks its references with header_, so the old
 * header must stay in place until the open picture has been finished.
 */
#include "h264/hw/HwDecoder.h"

#include <algorithm>

#include "h264/hw/HwDecodeKind.h"
#include "h264/hw/HwNalUnit.h"

// The tables exist from the start because MakeSliceContext dereferences them; ActivateSets fills
// them in when a picture parameter set takes effect.
HwDecoder::HwDecoder() : dequant_(std::make_unique<DequantTables>()) {}

HwDecoder::~HwDecoder() {
    // A picture still open is ended, so that the accelerator does not keep a frame begun for good.
    submitter_.FinishFrame();
}

// Keeps its own copy of the record and of the buffer table, with the type count held between 0 and
// kMaxCompBufferTypes.
int HwDecoder::Setup(const HwDecoderSetup* setup) {
    if (!setup) return 1;
    setup_ = *setup;
    const int types = std::clamp(setup->bufferTypeCount, 0, kMaxCompBufferTypes);
    bufferInfo_.assign(setup->bufferInfo, setup->bufferInfo ? setup->bufferInfo + types : setup->bufferInfo);
    if (!submitter_.Setup(setup->accelerator, bufferInfo_.data(), types)) return 1;
    // The stored record must point at the member copy, as the caller's array may be gone after
    // this call.
    setup_.bufferInfo = bufferInfo_.data();
    pool_.SetSurfacesOffered(setup->surfaceCount);
    // On a repeated call the sequence may already be active, and ActivateSets sets the capacity
    // only when the sequence changes.
    if (sets_.ActiveSps()) submitter_.SetCapacityFor(sets_.Geometry().FrameSizeInMbs());
    return 0;
}

// Null data means drain: an unfinished picture is ended and one surface is handed out, with
// picturesWaiting telling the caller what the pool still counts. Parameter sets are taken before
// the decode kind is looked at, so an unknown kind holds back slices only.
int HwDecoder::DecodeNalUnit(HwNalRequest& request) {
    request.pictureOut = 0;
    request.status = kHwNoOutput;
    request.damaged = 0;
    if (!request.data) {
        // Draining ends a picture that is still waiting for slices, so that its surface comes out.
        if (state_ == State::Decoding) {
            FinishPicture();
            state_ = State::NewPicture;
        }
        HwSurface* out = nullptr;
        int waiting = 0;
        pool_.NextOutput(&out, true, &waiting);
        request.picturesWaiting = waiting;
        if (out) Report(*out, request, kHwDecodedPicture, waiting);
        return kHwDecodeOk;
    }
    HwNalHeader nal;
    const uint8_t* payload = nullptr;
    int32_t payloadSize = 0;
    if (!LoadNalUnit(request.data, request.size, unit_, nal, reader_, &payload, &payloadSize))
        return kHwDecodeOk;
    switch (nal.nal_unit_type) {
        case 7:
            sets_.ParseSeqParamSet(reader_);
            return kHwDecodeOk;
        case 8:
            sets_.ParsePicParamSet(reader_, payload, payloadSize);
            return kHwDecodeOk;
        case 2:
        case 3:
        case 4:
            return kHwDataPartition;
        case 1:
        case 5:
            break;
        default:
            return kHwDecodeOk;
    }
    // An input of an unknown decode kind is refused: no mode says how to treat its pictures.
    const std::optional<int32_t> mode = HwDecodeKindMode(request.kind);
    if (!mode) return kHwDecodeOk;
    return DecodeSlice(nal, request.timeStamp, *mode, request);
}

// Pictures can end at several points below, in the header parse as well as after the slice data,
// and each sets finishedThisCall_. Even when two end in one call, or the new slice is refused
// after the old picture ended, a single output is asked for.
int HwDecoder::DecodeSlice(const HwNalHeader& nal, int64_t timeStamp, int32_t mode, HwNalRequest& request) {
    finishedThisCall_ = false;
    const int result = ParseSliceHeader(nal, mode);
    if (result == kHwDecodeOk && current_) {
        // Later slices, and a second field sharing the surface, keep the time stamp that was
        // stored first.
        if (current_->timeStamp == kHwNoTimeStamp) current_->timeStamp = timeStamp;
        if (state_ == State::Decoding) {
            DecodeSliceData();
        } else if (state_ == State::Skipped) {
            FinishPicture();  // a skipped picture ends at its first slice
            state_ = State::SliceOfSkipped;
        }
    }
    if (finishedThisCall_) ReportNextOutput(request);
    return result;
}

void HwDecoder::DecodeSliceData() {
    // A picture holds kMaxHwSlices slices; a further one is left out and the picture ends damaged.
    if (sliceCount_ >= kMaxHwSlices) return;
    HwSliceContext context = MakeSliceContext();
    // A slice that fails is not counted, so the next one reuses its entry in slices_. The picture
    // stays open until it is complete, another picture starts, the sets change or the stream is
    // drained.
    if (!layer_ || layer_->DecodeSlice(context) != 0) return;
    ++sliceCount_;
    // The layer raises decodedMbs_ through the reference in its context. With 120 by 68
    // macroblocks a frame is complete at 8160, and one of its fields at 4080.
    if (decodedMbs_ < sets_.Geometry().PicWidthInMbs * picHeightInMbs_) return;
    FinishPicture();
    state_ = State::NewPicture;
}

// Parses into locals and commits them to the members only after the checks have passed, so a
// refused header does not replace header_, order_ or pocMemory_. The sets are activated between
// the two halves because the rest of the header cannot be read without them.
int HwDecoder::ParseSliceHeader(const HwNalHeader& nal, int32_t mode) {
    SliceHeader next;
    if (ParseSliceHeaderStart(reader_, nal.nal_unit_type, nal.nal_ref_idc, next) != 0)
        return kHwHeaderRefused;
    const int activation = ActivateSets(next.pic_parameter_set_id);
    if (activation != kHwDecodeOk) return activation;
    const SeqParamSet& sps = *sets_.ActiveSps();
    const PicParamSet& pps = *sets_.ActivePps();
    if (ParseSliceHeaderRest(reader_, sps, pps, next) != 0) return kHwHeaderRefused;
    // Map types 3 to 5 depend on the slice's change cycle, so the map is rebuilt when that value
    // differs from the one it was built with.
    if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5 &&
        next.slice_group_change_cycle != groups_.SliceGroupChangeCycle() &&
        !groups_.Build(sps, pps, next.slice_group_change_cycle))
        return kHwHeaderRefused;
    PictureOrder order;
    PocMemory memory = pocMemory_;
    if (DecodePictureOrderCount(sps, next, memory, order) != 0) return kHwHeaderRefused;

    const int32_t count = next.structure == kHwFrame      ? order.PicOrderCnt
                          : next.structure == kHwTopField ? order.TopFieldOrderCnt
                                                          : order.BottomFieldOrderCnt;
    // With slice groups the slice holding macroblock 0 need not come first: it starts a picture only when
    // the open picture has had its own.
    const bool zeroStarts = state_ != State::Decoding || sawFirstMb_;
    // A different order count starts a picture. With an equal count, a slice at macroblock 0 does
    // so only if the open picture has already had such a slice; for profile 88 the count alone
    // decides.
    const bool startsPicture =
        count != lastPictureCount_ || (next.first_mb_in_slice == 0 && sps.profile_idc != 88 && zeroStarts);
    if (startsPicture) {
        // The open picture never got all its macroblocks: end it as it stands rather than leave its
        // surface in use for good.
        if (state_ == State::Decoding) FinishPicture();
        state_ = State::NewPicture;
        lastPictureCount_ = count;
    }
    // Cleared before it is set, so that a slice which starts a picture at macroblock 0 counts for
    // the new picture, not the old one.
    if (startsPicture) sawFirstMb_ = false;
    if (next.first_mb_in_slice == 0) sawFirstMb_ = true;
    header_ = std::move(next);
    pocMemory_ = memory;
    order_ = order;
    structure_ = header_.structure;
    picHeightInMbs_ = sets_.Geometry().FrameHeightInMbs / (structure_ == kHwFrame ? 1 : 2);
    // In an MBAFF frame first_mb_in_slice counts macroblock pairs: a value of 60 becomes address
    // 120.
    currMbAddr_ = header_.first_mb_in_slice * (1 + header_.MbaffFrameFlag);

    // The state, not startsPicture, is tested: it is also NewPicture after a completed picture or
    // a sequence change.
    if (state_ == State::NewPicture) {
        StartPicture(mode);
    } else if (state_ == State::Skipped || state_ == State::SliceOfSkipped) {
        state_ = State::SliceOfSkipped;
    }
    // Slices of a skipped picture, or of one without a surface, end here with success.
    if (state_ != State::Decoding) return kHwDecodeOk;
    if (pps.num_slice_groups_minus1 > 0) pictureFlags_ |= 0x20;
    if (header_.MbaffFrameFlag) pictureFlags_ |= 0x40;
    if (header_.weighted_prediction) pictureFlags_ |= 0x80;
    if (sliceCount_ < kMaxHwSlices) FillSliceParams(slices_[sliceCount_]);
    refs_.BuildLists(header_, order_, pool_, lists_);  // lists that fail the slice stand as far as they got
    return kHwDecodeOk;
}

// Tries the sets with the open picture in place first, and ends that picture only if this fails.
// The second try then runs with no picture open.
int HwDecoder::ActivateSets(int ppsId) {
    HwActivation changed;
    int result = sets_.Activate(ppsId, state_ == State::Decoding, changed);
    if (result != kHwParamSetOk && state_ == State::Decoding) {
        // Other sets can only start another picture: the open one ends here, incomplete.
        FinishPicture();
        state_ = State::NewPicture;
        result = sets_.Activate(ppsId, false, changed);
    }
    if (result != kHwParamSetOk) return kHwHeaderRefused;
    const SeqParamSet& sps = *sets_.ActiveSps();
    const PicParamSet& pps = *sets_.ActivePps();
    if (changed.sequenceChanged) {
        const HwGeometry& g = sets_.Geometry();
        submitter_.SetCapacityFor(g.FrameSizeInMbs());
        if (setup_.pictureSize)
            setup_.pictureSize(setup_.callbackValue,
                               {g.PicWidthInMbs * 16, g.FrameHeightInMbs * 16,
                                sps.frame_mbs_only_flag ? 0 : 1, sps.sar_width, sps.sar_height});
        // The records are rebuilt: the references are gone, pictures still waiting for output come out first.
        current_ = nullptr;
        state_ = State::NewPicture;
        // The result is kept because later slices of the same sequence do not come through here
        // again, yet must be refused as well.
        poolResult_ = pool_.Init(g.PicWidthInMbs, g.FrameHeightInMbs, sps.num_ref_frames);
        refs_.Init(sps, pool_);
        if (layer_) layer_->OnSequenceActivated(g);
    }
    // Without surface records no picture of the sequence could start: say so instead of dropping each.
    if (poolResult_ != kHwPoolOk) return kHwTooFewSurfaces;
    if (changed.pictureChanged) {
        BuildDequantTables(sps, pps, ScalingMatrixFlagFor(sps, pps), *dequant_);
        // Built with cycle 0 for now; ParseSliceHeader rebuilds types 3 to 5 once the slice's own
        // cycle is known.
        if (pps.num_slice_groups_minus1 > 0 && !groups_.Build(sps, pps, 0)) return kHwHeaderRefused;
    }
    return kHwDecodeOk;
}

// Gaps in frame_num are filled before the picture asks for its surface, since the made-up frames
// take surfaces and reference places ahead of it.
void HwDecoder::StartPicture(int32_t mode) {
    decodedMbs_ = 0;
    sliceCount_ = 0;
    pictureFlags_ = 0;
    submitter_.previousIntra = 0;
    refs_.FillFrameNumGap(header_, order_, pocMemory_, pool_);
    HwSurface* surface = nullptr;
    if (pool_.NewPicture(structure_, &surface) != kHwPoolOk) {
        // Every surface is in use: the picture is dropped rather than written over one of them.
        current_ = nullptr;
        state_ = State::NoSurface;
        return;
    }
    current_ = surface;
    const bool firstOfFrame = surface->state == 0;
    refs_.StartPicture(*surface, firstOfFrame, header_, order_);
    StoreOrderCounts(*surface, firstOfFrame);
    // Not cleared for a second field, so damage in the first field still marks the whole frame.
    if (firstOfFrame) surface->damaged = false;
    // Mode 5 has bit 2 set (4 + 1) and skips a picture whose nal_ref_idc is 0; mode 1 decodes it.
    // A second field follows the first, whatever its own mode says.
    const bool skip = firstOfFrame ? (mode & kHwSkipNonReference) && header_.nal_ref_idc == 0 : skipping_;
    if (skip) {
        state_ = State::Skipped;
        skipping_ = true;
        surface->state |= kHwSkipped;
        return;
    }
    skipping_ = false;
    state_ = State::Decoding;
    submitter_.StartFrame(MakePictureRecord());
    // The slice's parameters and reference lists are filled in only after this method returns, so
    // the layer must not rely on them in this call.
    if (layer_) layer_->OnPictureStarted(MakeSliceContext());
}

// Clears the entry first, so without explicit weights the tables stay zero. Implicit weighting
// needs a B slice and weighted_bipred_idc 2.
void HwDecoder::FillSliceParams(HwSliceParams& params) const {
    params = {};
    params.slice_type = static_cast<uint8_t>(header_.slice_type);
    const PicParamSet& pps = *sets_.ActivePps();
    params.explicitWeights = header_.has_pred_weight_table ? 1 : 0;
    params.implicitWeights = header_.slice_type == kSliceB && pps.weighted_bipred_idc == 2 ? 1 : 0;
    if (!params.explicitWeights) return;
    params.luma_log2_weight_denom = static_cast<uint8_t>(header_.luma_log2_weight_denom);
    params.chroma_log2_weight_denom = static_cast<uint8_t>(header_.chroma_log2_weight_denom);
    for (int list = 0; list < 2; ++list) {
        for (int i = 0; i < std::min(header_.num_ref_idx_active[list], kMaxHwRefIdx); ++i) {
            // The last index is 0 for luma, 1 for Cb and 2 for Cr. Weights need 16 bits: the
            // default at denominator 7 is 128, too large for int8_t.
            params.lumaWeight[list][i] = static_cast<int16_t>(header_.weight[list][i][0]);
            params.cbWeight[list][i] = static_cast<int16_t>(header_.weight[list][i][1]);
            params.crWeight[list][i] = static_cast<int16_t>(header_.weight[list][i][2]);
            params.lumaOffset[list][i] = static_cast<int8_t>(header_.offset[list][i][0]);
            params.cbOffset[list][i] = static_cast<int8_t>(header_.offset[list][i][1]);
            params.crOffset[list][i] = static_cast<int8_t>(header_.offset[list][i][2]);
        }
    }
}

PictureRecord HwDecoder::MakePictureRecord() const {
    const uint32_t structure = structure_ == kHwTopField      ? kPictureTopField
                               : structure_ == kHwBottomField ? kPictureBottomField
                               : header_.MbaffFrameFlag       ? kPictureMbaffFrame
                                                              : kPictureFrame;
    return {static_cast<uint32_t>(current_->surfaceIndex), structure,
            static_cast<uint32_t>(sets_.Geometry().PicWidthInMbs * 16),
            static_cast<uint32_t>(picHeightInMbs_ * 16)};
}

// The context refers to members rather than copying them, so it is good for the current slice
// only, and current_ must not be null. The index is capped to stay inside slices_ when the picture
// is full.
HwSliceContext HwDecoder::MakeSliceContext() {
    const bool groups = sets_.ActivePps()->num_slice_groups_minus1 > 0;
    return {reader_,
            header_,
            *sets_.ActiveSps(),
            *sets_.ActivePps(),
            sets_.Geometry(),
            structure_,
            header_.MbaffFrameFlag != 0,
            picHeightInMbs_,
            currMbAddr_,
            std::min(sliceCount_, kMaxHwSlices - 1),
            slices_[static_cast<size_t>(std::min(sliceCount_, kMaxHwSlices - 1))],
            *current_,
            pool_,
            lists_,
            groups ? &groups_ : nullptr,
            *dequant_,
            submitter_,
            decodedMbs_};
}

// Leaves state_ and current_ as they are: the caller must change state_ afterwards, or a second
// call would mark the same picture again. For a skipped picture only the marking runs, as no frame
// was begun on the accelerator.
void HwDecoder::FinishPicture() {
    if (!current_) return;
    if (state_ == State::Decoding) {
        submitter_.FinishFrame();
        if (submitter_.Damaged() || decodedMbs_ < sets_.Geometry().PicWidthInMbs * picHeightInMbs_)
            current_->damaged = true;
    }
    pictureFlags_ = 0;
    sliceCount_ = 0;
    // After operation 5 the picture counts from its own order count (8.2.1): it comes out after the
    // pictures before it, which the marking moved ahead, and before those that follow.
    if (refs_.FinishPicture(header_, pocMemory_, order_, pool_)) StoreOrderCounts(*current_, false);
    finishedThisCall_ = true;
}

void HwDecoder::StoreOrderCounts(HwSurface& surface, bool firstOfFrame) const {
    if (structure_ == kHwFrame) {
        surface.PicOrderCnt[kHwFrame] = order_.PicOrderCnt;
        surface.PicOrderCnt[kHwTopField] = order_.TopFieldOrderCnt;
        surface.PicOrderCnt[kHwBottomField] = order_.BottomFieldOrderCnt;
        return;
    }
    // A field keeps the count of its pair's other field: the frame's count is the smaller of the two.
    surface.PicOrderCnt[structure_] = order_.PicOrderCnt;
    // 3 - structure_ is the other field (1 and 2 swap). With top 8 and bottom 9 the frame's count
    // is 8. A first field has no partner yet, so its own count stands for the frame.
    surface.PicOrderCnt[kHwFrame] =
        firstOfFrame ? order_.PicOrderCnt : std::min(order_.PicOrderCnt, surface.PicOrderCnt[3 - structure_]);
}

void HwDecoder::ReportNextOutput(HwNalRequest& request) {
    HwSurface* out = nullptr;
    int waiting = 0;
    pool_.NextOutput(&out, false, &waiting);
    request.picturesWaiting = waiting;
    if (!out) return;
    // The bit is read before it is cleared, as it decides the status; the other state bits stay.
    const bool skipped = (out->state & kHwSkipped) != 0;
    out->state &= ~kHwSkipped;
    Report(*out, request, skipped ? kHwSkippedPicture : kHwDecodedPicture, waiting);
}

void HwDecoder::Report(const HwSurface& surface, HwNalRequest& request, int32_t status, int waiting) const {
    request.pictureOut = 1;
    request.status = status;
    // Sizes are kept in macroblocks, so 120 by 68 is reported as 1920 by 1088, without cropping.
    request.width = surface.width * 16;
    request.height = surface.height * 16;
    request.surfaceIndex = surface.surfaceIndex;
    request.outTimeStamp = surface.timeStamp;
    request.picturesWaiting = waiting;
    request.damaged = surface.damaged ? 1 : 0;
}
