#include "h264/hw/mb/HostParseLayer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "h264/front/SliceDriver.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/hw/HwRefLists.h"
#include "h264/hw/HwSurface.h"
#include "h264/hw/mb/ParsedMacroblock.h"

namespace h264_hw {

HostParseLayer::HostParseLayer() {
    FillDspKernels(kernels_, 0);
}

void HostParseLayer::OnSequenceActivated(const HwGeometry& geometry) {
    const PictureGeometry g{16 * geometry.PicWidthInMbs, 16 * geometry.FrameHeightInMbs,
                            8 * geometry.PicWidthInMbs, 8 * geometry.FrameHeightInMbs, false};
    if (g.width == geometry_.width && g.height == geometry_.height) return;
    geometry_ = g;
    DropShadows();
}

void HostParseLayer::OnPictureStarted(const HwSliceContext& first) {
    FinishShadow();
    // Streams with fields keep field views beside each shadow frame.
    const bool withFields = first.sps.frame_mbs_only_flag == 0;
    if (withFields != geometry_.withFields) {
        geometry_.withFields = withFields;
        DropShadows();
    }
    context_.decodeCounter += 2;  // the parse starts its picture state anew
}

DecodedPicture* HostParseLayer::Shadow(const HwSurface& surface, int parity) {
    if (surface.surfaceIndex < 0 || parity < 0 || parity > 2) return nullptr;
    const auto index = static_cast<std::size_t>(surface.surfaceIndex);
    if (index >= shadows_.size()) shadows_.resize(index + 1);
    if (!shadows_[index]) {
        shadows_[index] = CreateFrameStore(geometry_);
        if (shadows_[index]) shadows_[index]->Frame->CodedAsFrame = 1;
    }
    if (!shadows_[index]) return nullptr;
    FrameStore& store = *shadows_[index];
    DecodedPicture* frame = store.Frame.get();
    frame->TopFieldOrderCnt = surface.PicOrderCnt[kHwTopField];
    frame->BottomFieldOrderCnt = surface.PicOrderCnt[kHwBottomField];
    frame->PicOrderCnt = frame->FramePoc = surface.PicOrderCnt[kHwFrame];
    frame->RefPicId = 2 * frame->PicOrderCnt;
    frame->LongTerm = (surface.state & kHwLongTermBits) != 0;
    DecodedPicture* fields[2] = {store.TopField.get(), store.BottomField.get()};
    if (!fields[0] || !fields[1]) return parity == kHwFrame ? frame : nullptr;
    // Direct prediction reaches a frame's fields through the frame and the other way round.
    frame->TopField = fields[0];
    frame->BottomField = fields[1];
    for (const int fieldParity : {kHwTopField, kHwBottomField}) {
        DecodedPicture* field = fields[fieldParity - 1];
        field->TopFieldOrderCnt = frame->TopFieldOrderCnt;
        field->BottomFieldOrderCnt = frame->BottomFieldOrderCnt;
        field->PicOrderCnt = surface.PicOrderCnt[fieldParity];
        field->FramePoc = frame->FramePoc;
        field->RefPicId = frame->RefPicId + (fieldParity == kHwBottomField ? 1 : 0);
        field->LongTerm = (surface.state & HwFieldBit(kHwLongTermTop, fieldParity)) != 0;
        field->CodedAsFrame = frame->CodedAsFrame;
        field->Frame = frame;
        field->TopField = fields[0];
        field->BottomField = fields[1];
    }
    return parity == kHwFrame ? frame : fields[parity - 1];
}

void HostParseLayer::DropShadows() {
    // The picture last parsed goes with them: nothing may finish a shadow that no longer exists.
    lastStore_ = nullptr;
    shadows_.clear();
}

void HostParseLayer::FinishShadow() {
    FrameStore* store = lastStore_;
    lastStore_ = nullptr;
    if (!store || !store->TopField || !store->BottomField) return;
    DecodedPicture& f = *store->Frame;
    DecodedPicture* fields[2] = {store->TopField.get(), store->BottomField.get()};
    const int wMb = f.Width / 16, hMb = f.Height / 16;
    // What direct prediction reads of the picture through its other views: macroblock kinds by rows of
    // the frame or of each field, whether it was coded as a frame, and the field bit of each macroblock.
    for (int parity = 0; parity < 2; ++parity) {
        if (lastStructure_ != kHwFrame && lastStructure_ != parity + 1) continue;
        const bool split = lastStructure_ == kHwFrame;
        for (int i = 0; i < hMb / 2; ++i) {
            uint8_t* frameRow = f.MbType.get() + (2 * i + parity) * wMb;
            uint8_t* fieldRow = fields[parity]->MbType.get() + i * wMb;
            std::memcpy(split ? fieldRow : frameRow, split ? frameRow : fieldRow,
                        static_cast<std::size_t>(wMb));
        }
    }
    f.CodedAsFrame = lastStructure_ == kHwFrame ? 1 : 0;
    if (!lastMbaff_)
        for (int r = 0; r < hMb; ++r)
            std::memset(f.FieldMb[r], f.CodedAsFrame ? 0 : 1, static_cast<std::size_t>(wMb));
}

int HostParseLayer::DecodeSlice(HwSliceContext& s) {
    if (geometry_.width == 0) return 1;
    DecodingContext& c = context_;
    c.slice.header = s.header;
    c.slice.geometry = GeometryOf(s.sps, s.header.field_pic_flag);
    c.slice.currentQP = s.header.SliceQP;
    c.activePps = &s.pps;
    c.transform_8x8_mode_flag = s.pps.transform_8x8_mode_flag;
    c.picture = Shadow(s.surface, s.structure);
    if (!c.picture) return 1;
    lastStore_ = shadows_[static_cast<std::size_t>(s.surface.surfaceIndex)].get();
    lastStructure_ = s.structure;
    lastMbaff_ = s.mbaff;
    // The frame or field lists, and in MBAFF frames the field lists of each position in a pair.
    for (int kind = 0; kind < (s.mbaff ? kHwListKinds : 2); ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        const int length =
            s.header.slice_type == kSliceI ? 0 : std::min(s.lists.Length(kind), kMaxListEntries);
        HwReferenceList& named = lists_[k / 2][k % 2];
        named.count = length;
        for (int i = 0; i < length; ++i) {
            const HwRefEntry& entry = s.lists.List(kind)[i];
            c.lists.list[k][static_cast<std::size_t>(i)] =
                entry.surface ? Shadow(*entry.surface, entry.parity) : nullptr;
            named.identifier[static_cast<std::size_t>(i)] =
                static_cast<uint8_t>(entry.surface ? 4 * entry.surface->surfaceIndex + entry.parity : 0);
        }
        c.lists.list[k][static_cast<std::size_t>(length)] = nullptr;
        c.lists.length[k] = length;
    }
    const auto frameMbs = static_cast<std::size_t>(s.geometry.FrameSizeInMbs());
    if (parsed_.size() != frameMbs) {
        parsed_.assign(frameMbs, {});
        sliceOf_.assign(frameMbs, 0);
    }
    ++sliceStamp_;
    c.macroblocksDecoded = s.decodedMbs;
    c.errorFlag = 0;
    c.observer = this;
    c.parseOnly = true;
    slice_ = &s;
    unsent_ = false;
    sent_ = 0;
    const int result = DecodeSliceData(kernels_, s.sps, c, s.reader);
    // Only what reached the batches counts: a slice with a macroblock that could not be sent leaves its
    // picture short of macroblocks, so that it ends damaged.
    s.decodedMbs += sent_;
    slice_ = nullptr;
    return result == 0 && !unsent_ && !c.errorFlag ? 0 : 1;
}

namespace {

// The flags word of a surface's macroblock in the rows of a structure; null outside them.
uint32_t* MbFlagsAt(HwSurface& surface, int structure, int mbX, int mbY) {
    if (surface.mbFlags.empty() || mbX < 0 || mbX >= surface.width || mbY < 0 ||
        mbY >= surface.MbRows(structure))
        return nullptr;
    return surface.MbFlagsRow(structure, mbY) + mbX;
}

}  // namespace

std::optional<uint32_t> HostParseLayer::ColocatedFlags(const DecodingContext& c) const {
    if (slice_->header.slice_type != kSliceB || slice_->lists.Length(1) < 1) return std::nullopt;
    const HwRefEntry& colocated = slice_->lists.List(1)[0];
    if (!colocated.surface) return std::nullopt;
    const MbWorkArea& work = c.macroblocks->mb.work;
    const uint32_t* flags = MbFlagsAt(*colocated.surface, colocated.parity, work.mb_x, work.mb_y);
    return flags ? std::optional<uint32_t>(*flags) : std::nullopt;
}

void HostParseLayer::KeepFlags(const HwMacroblock& mb) const {
    if (uint32_t* flags = MbFlagsAt(slice_->surface, slice_->structure, mb.mbX, mb.mbY)) *flags = mb.flags;
}

void HostParseLayer::Parsed(const DecodingContext& c) {
    if (unsent_) return;  // the slice's records stop at the first macroblock that could not be sent
    const ParsedMacroblock mb = DescribeParsed(c, ColocatedFlags(c));
    KeepFlags(mb.hw);
    const int32_t addr = c.macroblocks->mb.work.CurrMbAddr;
    const bool mbaff = slice_->mbaff;
    // MBAFF: a field macroblock names the field lists of its position in the pair; the records tell of the
    // macroblock of the left pair in the same row when it belongs to this slice.
    const std::size_t lists =
        mbaff && (mb.hw.flags & kFlagField) ? 1 + static_cast<std::size_t>(addr % 2) : 0;
    const HwMacroblock* left = nullptr;
    if (addr < 0 || static_cast<std::size_t>(addr) >= parsed_.size()) {
        unsent_ = true;
        return;
    }
    if (mbaff && mb.hw.mbX > 0 && sliceOf_[static_cast<std::size_t>(addr - 2)] == sliceStamp_)
        left = &parsed_[static_cast<std::size_t>(addr - 2)];
    parsed_[static_cast<std::size_t>(addr)] = mb.hw;
    sliceOf_[static_cast<std::size_t>(addr)] = sliceStamp_;
    // The parse worked out the implicit weights of the slice from the shadows' order counts: of the frame
    // lists, and in MBAFF frames of each position's field lists.
    const SliceWeights& pairs = lists == 0 ? c.macroblocks->weights : c.macroblocks->fieldWeights[lists - 1];
    const ImplicitPairs* implicit = slice_->params.implicitWeights ? &pairs.pair[0] : nullptr;
    if (SendMacroblock(mb, c.macroblocks->mb.work.coefficients, lists_[lists], slice_->params,
                       slice_->submitter, mbaff, left, implicit) != 0)
        unsent_ = true;
    else if (!c.errorFlag)  // from a macroblock read with an error on, they go out uncounted: damaged
        ++sent_;
}

}  // namespace h264_hw
