// Parses every macroblock of a CAVLC stream with the CAVLC syntax reader, in the order of the macroblock
// layer syntax, without reconstructing anything: the parse of a slice must end exactly at its stop bit, and
// each macroblock's QP is kept per picture in decoding order, for comparison with another decoder's.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/PictureOrderCount.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/pipeline/DequantTables.h"
#include "h264/pipeline/H264SyntaxReaderCavlc.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/MbTypes.h"
#include "h264/pipeline/NalUnitReader.h"

namespace h264_test {

// Filled slice by slice by CavlcParseDriver. qpPerPicture and outputKey are indexed alike, so
// QpsInOutputOrder needs a key for each row of QPs.
struct ParsedStream {
    std::vector<std::vector<int>> qpPerPicture;  // decoding order, macroblocks in raster order
    // Per picture: the IDR pictures before it and its PicOrderCnt (together its output order).
    std::vector<std::pair<int, int32_t>> outputKey;

    // The QPs in output order.
    std::vector<std::vector<int>> QpsInOutputOrder() const {
        std::vector<size_t> order(qpPerPicture.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorts indices, not the rows, by IDR count and then PicOrderCnt. Keys (1,0), (1,8),
        // (1,4), (2,0) give the order 0, 2, 1, 3; pictures with equal keys stay in decoding order.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return outputKey[a] < outputKey[b]; });
        std::vector<std::vector<int>> sorted;
        for (const size_t i : order)
            sorted.push_back(qpPerPicture[i]);
        return sorted;
    }
    std::vector<std::string> faults;  // one line per slice that did not parse cleanly
    int slices = 0;
};

class CavlcParseDriver {
  public:
    // Parameter sets are stored by id as they arrive, so a slice sees the latest set read before
    // it. The result is moved out while the order count memory, IDR count and parameter sets stay
    // behind: use one driver per stream.
    ParsedStream Parse(std::vector<uint8_t> bytes) {
        ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
            BitReader reader;
            if (!InitBitReaderOnNalPayload(reader, unit.data, unit.payloadSize)) return;
            if (unit.nal_unit_type == 7) {
                SeqParamSet sps;
                // A set that fails to parse leaves the earlier one with that id in place and adds
                // no fault.
                if (ParseSeqParamSet(reader, sps) == 0)
                    sps_[static_cast<size_t>(sps.seq_parameter_set_id)] = sps;
            } else if (unit.nal_unit_type == 8) {
                PicParamSet pps;
                if (ParsePicParamSet(reader, pps) == 0)
                    pps_[static_cast<size_t>(pps.pic_parameter_set_id)] = pps;
            } else if (unit.nal_unit_type == 1 || unit.nal_unit_type == 5) {
                ParseSlice(reader, unit);
            }
        });
        return std::move(result_);
    }

  private:
    void Fault(const std::string& what) {
        result_.faults.push_back("slice " + std::to_string(result_.slices) + ": " + what);
    }

    void ParseSlice(BitReader& reader, const NalUnit& unit) {
        // Counted before anything can fail, so the numbers in the fault lines start at 1 and
        // include slices that were refused.
        ++result_.slices;
        SliceHeader& h = slice_.header;
        // slice_ is reused for each slice, so the header is reset before it is parsed. Parsing
        // takes two steps because the first yields the parameter set id that selects the sets the
        // second needs.
        h = SliceHeader{};
        if (ParseSliceHeaderStart(reader, unit.nal_unit_type, unit.nal_ref_idc, h) != 0)
            return Fault("header");
        const PicParamSet& pps = pps_[static_cast<size_t>(h.pic_parameter_set_id)];
        const SeqParamSet& sps = sps_[static_cast<size_t>(pps.seq_parameter_set_id)];
        if (ParseSliceHeaderRest(reader, sps, pps, h) != 0) return Fault("header rest");
        if (pps.entropy_coding_mode_flag) return Fault("not CAVLC");
        slice_.geometry = GeometryOf(sps, h.field_pic_flag);
        slice_.currentQP = h.SliceQP;
        const SliceGeometry& g = slice_.geometry;
        // Sized by the frame rather than the picture, so a switch between field and frame slices
        // of one stream does not allocate again.
        if (context_.mbInfo.size() != static_cast<size_t>(g.FrameSizeInMbs)) {
            AllocateMbContext(context_, g);
            AllocateMotion(g);
        }
        context_.slice = &slice_;
        context_.pps = &pps;
        BuildDequantTables(sps, pps, ScalingMatrixFlagFor(sps, pps), dequant_);
        context_.dequant = &dequant_;
        // Nothing is reconstructed, so no reference pictures exist; both lists share one table of
        // made-up ids in which equal indices give equal ids.
        for (size_t l = 0; l < 2; ++l) {
            context_.refListSize[l] = h.num_ref_idx_active[l];
            context_.refPicIds[l] = refPicIds_.data();
        }
        // Macroblock 0 opens a new picture. Its row of QPs starts at -1, which stays wherever no
        // slice supplies a macroblock.
        if (h.first_mb_in_slice == 0) {
            StartPictureMbs(context_);
            result_.qpPerPicture.emplace_back(static_cast<size_t>(g.PicSizeInMbs), -1);
            PictureOrder order;
            if (DecodePictureOrderCount(sps, h, poc_, order) != 0) return Fault("picture order count");
            // Raised before the key is stored, so an IDR picture counts itself and sorts behind
            // all pictures of the period before it, even though its PicOrderCnt starts low again.
            if (h.idr) ++idrCount_;
            result_.outputKey.emplace_back(idrCount_, order.PicOrderCnt);
        }
        if (result_.qpPerPicture.empty()) return Fault("no picture");
        StartSliceMbs(context_);
        reader_.StartSlice(context_, reader);
        std::vector<int>& qps = result_.qpPerPicture.back();
        for (int32_t addr = h.first_mb_in_slice;; ++addr) {
            // Reached only when the slice's first address already lies outside the picture,
            // because the last macroblock returns further down.
            if (addr >= g.PicSizeInMbs) return Fault("past the picture at the slice's end");
            const int kind = ParseMacroblock(sps, addr, reader);
            if (kind < 0) return Fault("macroblock " + std::to_string(addr));
            if (context_.error) return Fault("error flag at macroblock " + std::to_string(addr));
            const MbInfo& mb = context_.mbInfo[static_cast<size_t>(addr)];
            qps[static_cast<size_t>(addr)] = mb.qp;
            // The QP carried to the next macroblock. An I_PCM macroblock has its QP recorded above
            // but leaves the carried value as it was.
            if (kind != kMbIPCM) slice_.currentQP = mb.qp;
            // No reconstruction consumes the coefficients, so they are cleared here before the
            // next macroblock is read.
            context_.work.coefficients.fill(0);
            if (ReaderOverrun(reader)) return Fault("read past the slice data");
            // At the last macroblock both the data and any skip run must be used up; the QPs
            // already recorded are kept even if this adds a fault.
            if (addr + 1 == g.PicSizeInMbs) {
                if (MoreRbspData(reader) || reader_.HasPendingSkipRun()) Fault("data left after the picture");
                return;
            }
            // A skip run can outlast the bits: if the data ends with two skipped macroblocks still
            // pending, the loop must go round for them before the slice is over.
            if (reader_.IsEndOfSlice(reader, 1) && !reader_.HasPendingSkipRun()) return;
        }
    }

    // The macroblock loop's order of reader calls; the interpreted kind, or -1.
    int ParseMacroblock(const SeqParamSet& sps, int32_t addr, BitReader& reader) {
        MbInfo& mb = StartMacroblock(context_, addr);
        const int32_t sliceType = slice_.header.slice_type;
        reader_.ReadMbType(context_, mb, reader);
        if (InterpretMbType(sliceType, mb, context_.p8x8ref0) != 0) return -1;
        if (mb.kind == kMb8x8) {
            reader_.ReadSubMbTypes(context_, mb, reader);
            // Must be settled before ReadResidual, since the stream carries the 8x8 transform flag
            // only where the sub-macroblock types permit it.
            if (!Transform8x8AllowedWithSubMbs(mb, sps.direct_8x8_inference_flag))
                context_.transform8x8Allowed = 0;
        }
        // Needs the interpreted kind, and comes before the prediction modes, motion and residual,
        // whose syntax is predicted from neighbouring blocks.
        reader_.SetupNeighbours(context_, mb.kind);
        if (mb.kind == kMbSkipOrDirect) {
            // Without a coded residual, or outside B slices, nothing more is read. A B macroblock
            // with a nonzero cbp is direct and goes on to its residual.
            if (sliceType != kSliceB || mb.cbp == 0) return mb.kind;
            if (!sps.direct_8x8_inference_flag) context_.transform8x8Allowed = 0;
        }
        if (mb.kind == kMbIPCM) {
            reader_.ReadPcmSamples(context_, mb, reader);
            return mb.kind;
        }
        if (IsIntraKind(mb.kind)) reader_.ReadIntraPredModes(context_, mb, reader);
        // The range test relies on the inter kinds from kMb16x16 to kMb8x8 being consecutive
        // values.
        if (mb.kind >= kMb16x16 && mb.kind <= kMb8x8 && reader_.ReadMotionInfo(context_, mb, reader) != 0)
            return -1;
        reader_.ReadResidual(context_, mb, reader);
        return mb.kind;
    }

    // Vectors are kept per 4x4 block, reference indices and ids per 8x8 block. A frame of 2x2
    // macroblocks gets 64 vectors in 8 rows of 8 and 16 references in 4 rows of 4.
    void AllocateMotion(const SliceGeometry& g) {
        const int32_t w4 = 4 * g.PicWidthInMbs, h4 = 4 * g.FrameHeightInMbs;
        for (size_t l = 0; l < 2; ++l) {
            mv_[l].assign(static_cast<size_t>(w4 * h4), 0);
            ref_[l].assign(static_cast<size_t>(w4 * h4 / 4), -1);
            id_[l].assign(static_cast<size_t>(w4 * h4 / 4), -1);
            // assign may move the storage, so the old row pointers are dropped and rebuilt.
            mvRows_[l].clear();
            refRows_[l].clear();
            idRows_[l].clear();
            for (int32_t y = 0; y < h4; ++y)
                mvRows_[l].push_back(&mv_[l][static_cast<size_t>(y * w4)]);
            for (int32_t y = 0; y < h4 / 2; ++y) {
                refRows_[l].push_back(&ref_[l][static_cast<size_t>(y * w4 / 2)]);
                idRows_[l].push_back(&id_[l][static_cast<size_t>(y * w4 / 2)]);
            }
            // Taken after the last push_back, which could move the row tables. The context only
            // borrows them; the driver's members own the memory.
            context_.motion.mv[l] = mvRows_[l].data();
            context_.motion.refIdx[l] = refRows_[l].data();
            context_.motion.refId[l] = idRows_[l].data();
        }
    }

    // One slot for each id H.264 allows: 0..31 for sequence sets and 0..255 for picture sets.
    std::array<SeqParamSet, 32> sps_{};
    std::array<PicParamSet, 256> pps_{};
    SliceContext slice_;
    // Carries the order count state from one picture to the next, so pictures must be parsed in
    // decoding order.
    PocMemory poc_;
    int idrCount_ = 0;
    MbContext context_;
    DequantTables dequant_{};
    H264SyntaxReader_cavlc reader_;
    std::array<int32_t, 32> refPicIds_ = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30,
                                          32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62};
    std::array<std::vector<int32_t>, 2> mv_;
    std::array<std::vector<int8_t>, 2> ref_;
    std::array<std::vector<int32_t>, 2> id_;
    std::array<std::vector<int32_t*>, 2> mvRows_;
    std::array<std::vector<int8_t*>, 2> refRows_;
    std::array<std::vector<int32_t*>, 2> idRows_;
    ParsedStream result_;
};

}  // namespace h264_test
