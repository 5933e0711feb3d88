/*
 * Walks the macroblocks of one slice and leaves the parsing to ops_. DecodeSlice numbers the
 * slice, lets the operations start it and picks a loop by entropy coding and MBAFF; the loop
 * alternates between an operation and Advance until the picture is full or the slice ends. Advance
 * records slice number and field bit per macroblock, and InferField reads these maps for skipped
 * pairs.
 */
#include "h264/hw/HwSliceLoop.h"

#include <algorithm>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/H264MbToSliceGroup.h"

void HwSliceLoop::OnSequenceActivated(const HwGeometry& geometry) {
    const auto mbs = static_cast<size_t>(geometry.FrameSizeInMbs());
    sliceOf_.assign(mbs, -1);
    field_.assign(mbs, 0);
}

void HwSliceLoop::OnPictureStarted(const HwSliceContext&) {
    std::fill(sliceOf_.begin(), sliceOf_.end(), -1);
    std::fill(field_.begin(), field_.end(), 0);
}

int HwSliceLoop::DecodeSlice(HwSliceContext& slice) {
    // A loop put in after its sequence was activated sizes its maps now.
    if (sliceOf_.size() != static_cast<size_t>(slice.geometry.FrameSizeInMbs()))
        OnSequenceActivated(slice.geometry);
    // The number is not reset between pictures. The first slice gets 1, so a slice's number does
    // not match the -1 that marks an undecoded macroblock.
    ++sliceNumber_;
    ops_->StartSlice(slice);
    if (slice.pps.entropy_coding_mode_flag) return DecodeCabac(slice);
    return slice.mbaff ? DecodeCavlcMbaff(slice) : DecodeCavlc(slice);
}

void HwSliceLoop::Advance(HwSliceContext& slice, bool field, bool followGroups) {
    const auto at = static_cast<size_t>(slice.CurrMbAddr);
    if (at < sliceOf_.size()) {
        sliceOf_[at] = sliceNumber_;
        field_[at] = field ? 1 : 0;
    }
    ++slice.decodedMbs;
    const int32_t total = slice.geometry.PicWidthInMbs * slice.PicHeightInMbs;
    // Only the plain CAVLC loop passes followGroups; the other two step to the next address.
    if (followGroups && slice.groups) {
        slice.CurrMbAddr =
            slice.groups->NextMbAddress(slice.CurrMbAddr, total, slice.structure != 0 ? 1 : 0, 0);
    } else {
        ++slice.CurrMbAddr;
    }
}

int HwSliceLoop::DecodeCabac(HwSliceContext& slice) {
    const int32_t total = slice.geometry.PicWidthInMbs * slice.PicHeightInMbs;
    const uint32_t f = slice.structure != 0 ? kHwMbField : 0;
    while (slice.CurrMbAddr < total && slice.decodedMbs < total) {
        ops_->ParseMacroblock(slice, f);
        const bool top = slice.mbaff && slice.CurrMbAddr % 2 == 0;
        Advance(slice, f != 0, false);
        if (slice.decodedMbs >= total) return 0;
        if (top) continue;  // end_of_slice_flag follows bottom macroblocks only
        // A slice whose end flag is set counts as whole; the overrun test applies only when the
        // loop would go on.
        if (ops_->EndOfSlice(slice)) return 0;
        if (ReaderOverrun(slice.reader)) return 1;
    }
    return 0;
}

int HwSliceLoop::DecodeCavlc(HwSliceContext& slice) {
    const int32_t total = slice.geometry.PicWidthInMbs * slice.PicHeightInMbs;
    const uint32_t f = slice.structure != 0 ? kHwMbField : 0;
    const uint32_t skipped = f | (slice.header.slice_type == kSliceB ? kHwSkippedB : kHwSkippedP);
    for (;;) {
        if (slice.header.slice_type != kSliceI) {
            uint32_t run = ReadUE(slice.reader);
            // The run is tested before use, because a count read beyond the data would skip
            // macroblocks the slice never coded.
            if (ReaderOverrun(slice.reader)) return 1;
            // A run never goes past the picture: the loop stops at its last macroblock.
            for (; run > 0 && slice.CurrMbAddr < total && slice.decodedMbs < total; --run) {
                ops_->SkipMacroblock(slice, skipped);
                Advance(slice, f != 0, true);
            }
            // A slice may end with its skip run, so nothing is parsed when no data follows.
            // Otherwise, without slice groups, a run of 3 at address 5 skips 5, 6 and 7, and the
            // parse takes 8.
            if (slice.decodedMbs >= total || slice.CurrMbAddr >= total || !MoreRbspData(slice.reader))
                return 0;
        }
        ops_->ParseMacroblock(slice, f);
        Advance(slice, f != 0, true);
        if (ReaderOverrun(slice.reader)) return 1;
        if (slice.decodedMbs >= total || slice.CurrMbAddr >= total || !MoreRbspData(slice.reader)) return 0;
    }
}

// Both macroblocks of a pair hold the same bit, so the top one, at twice the pair index, stands
// for the pair. With a width of 4, address 10 is pair 5: its left neighbour is pair 4 (entry 8),
// its upper one pair 1 (entry 2).
bool HwSliceLoop::InferField(const HwSliceContext& slice) const {
    const int32_t width = slice.geometry.PicWidthInMbs;
    const int32_t pair = slice.CurrMbAddr / 2;
    auto inSlice = [&](int32_t otherPair) {
        return sliceOf_[static_cast<size_t>(2 * otherPair)] == sliceNumber_;
    };
    if (pair % width > 0 && inSlice(pair - 1)) return field_[static_cast<size_t>(2 * (pair - 1))] != 0;
    if (pair >= width && inSlice(pair - width)) return field_[static_cast<size_t>(2 * (pair - width))] != 0;
    return false;
}

int HwSliceLoop::DecodeCavlcMbaff(HwSliceContext& slice) {
    const int32_t total = slice.geometry.PicWidthInMbs * slice.PicHeightInMbs;
    const uint32_t skipBits = slice.header.slice_type == kSliceB ? kHwSkippedB : kHwSkippedP;
    bool pairField = false;
    bool flagRead = false;  // the pair's mb_field_decoding_flag came right after the skip run
    for (;;) {
        flagRead = false;
        if (slice.header.slice_type != kSliceI) {
            uint32_t run = ReadUE(slice.reader);
            if (ReaderOverrun(slice.reader)) return 1;
            for (; run > 0 && slice.CurrMbAddr < total && slice.decodedMbs < total; --run) {
                if (slice.CurrMbAddr % 2 == 0) {
                    // A run of 1 on a top macroblock means the bottom one is coded, and its flag
                    // holds for both, so it is read ahead here. A run of 3 at address 4 infers the
                    // bit for 4 and 5, reads the flag at 6 and parses 7 with it.
                    if (run == 1) {
                        pairField = GetBit(slice.reader) != 0;  // the bottom macroblock's flag
                        flagRead = true;
                    } else {
                        pairField = InferField(slice);
                    }
                }
                ops_->SkipMacroblock(slice, (pairField ? kHwMbField : 0) | skipBits);
                Advance(slice, pairField, false);
            }
            if (slice.decodedMbs >= total || slice.CurrMbAddr >= total || !MoreRbspData(slice.reader))
                return 0;
        }
        if (slice.CurrMbAddr % 2 == 0 && !flagRead) pairField = GetBit(slice.reader) != 0;
        ops_->ParseMacroblock(slice, pairField ? kHwMbField : 0);
        Advance(slice, pairField, false);
        if (ReaderOverrun(slice.reader)) return 1;
        if (slice.decodedMbs >= total || slice.CurrMbAddr >= total || !MoreRbspData(slice.reader)) return 0;
    }
}
