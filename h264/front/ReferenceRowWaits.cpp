#include "h264/front/ReferenceRowWaits.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "h264/front/RowFinishing.h"
#include "h264/front/SliceDecoderState.h"
#include "h264/front/syntax/SliceHeader.h"

void ReferenceRowWaits::Start(const DecodedPicture& reference, const PictureProgress& progress,
                              RowFinisher& rows, int32_t rowHeight) {
    reference_ = &reference;
    progress_ = &progress;
    rows_ = &rows;
    rowHeight_ = rowHeight;
    lastRow_ = reference.Height / rowHeight - 1;
    known_ = PictureProgress::kNone;
    abandoned_ = false;
    waited_ = {};
    listHasReference_.fill(false);
    colocatedFinalBelow_ = kNoMacroblock;
}

void ReferenceRowWaits::StartSlice(const DecodingContext& context) {
    const SliceHeader& h = context.slice.header;
    mbaff_ = h.MbaffFrameFlag != 0;
    const std::size_t lists = h.slice_type == kSliceI ? 0 : mbaff_ ? 6 : 2;
    for (std::size_t l = 0; l < 6; ++l) {
        listHasReference_[l] = false;
        if (l >= lists) continue;
        onReference_[l].fill(0);
        for (int32_t i = 0; i < std::min(context.lists.length[l], kRefListEntries); ++i) {
            const DecodedPicture* entry = context.lists.list[l][static_cast<std::size_t>(i)];
            if (!entry || entry->Frame != reference_) continue;
            onReference_[l][static_cast<std::size_t>(i)] = 1;
            listHasReference_[l] = true;
        }
    }
    // Direct prediction reads the motion of the co-located macroblock (pair) of RefPicList1[0], in the same
    // row (pair row).
    colocatedFinalBelow_ = kNoMacroblock;
    if (h.slice_type == kSliceB && context.lists.length[1] > 0 && context.lists.list[1][0] == reference_) {
        colocatedRowMbs_ = context.slice.geometry.PicWidthInMbs * (mbaff_ ? 2 : 1);
        colocatedRowHeight_ = mbaff_ ? 32 : 16;
        NoteColocatedRowsFinal();
    }
}

void ReferenceRowWaits::WaitForRow(int32_t row) {
    if (row <= known_) return;
    // Timed only when the row is not final yet: most calls find it final.
    const bool held = progress_->Finished() < row;
    const auto from = held ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const bool rowFinal = rows_->FilterUntilFinal(row);
    if (held) waited_ += std::chrono::steady_clock::now() - from;
    if (!rowFinal) {
        abandoned_ = true;
        known_ = lastRow_;  // nothing more to wait for: the picture is decoded again
        return;
    }
    known_ = std::max(row, progress_->Finished());
}

// The co-located rows of the macroblock rows u with (colocatedRowHeight_ * u + colocatedRowHeight_ - 1) /
// rowHeight_ <= known_ are final: those with u < (known_ + 1) * rowHeight_ / colocatedRowHeight_.
void ReferenceRowWaits::NoteColocatedRowsFinal() {
    const int64_t rows = (static_cast<int64_t>(known_) + 1) * rowHeight_ / colocatedRowHeight_;
    colocatedFinalBelow_ =
        static_cast<int32_t>(std::min<int64_t>(rows * colocatedRowMbs_, static_cast<int64_t>(kNoMacroblock)));
}

void ReferenceRowWaits::WaitForColocatedRow(int32_t mbAddr) {
    const int32_t bottom = colocatedRowHeight_ * (mbAddr / colocatedRowMbs_) + colocatedRowHeight_ - 1;
    WaitForRow(bottom / rowHeight_);
    NoteColocatedRowsFinal();
}

namespace {

// MacroblockReach, inline in the wait.
inline int32_t Reach(const std::array<const int32_t* const*, 2>& mvRows, int32_t x4,
                     const std::array<uint32_t, 2>& blocks) {
#if defined(__SSE2__)
    // Per list: the four rows of vectors, the integer vertical parts (>> 18 of the packed vector) with the
    // bottom row of each 4x4 block added, in 16-bit lanes; the lower of each two rows of an 8x8 block kept,
    // lanes 2b and 2b+1 then belonging to 8x8 block b; the blocks not chosen set to the least value.
    alignas(16) static constexpr int16_t kChosen[16][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},         {-1, -1, 0, 0, 0, 0, 0, 0},     {0, 0, -1, -1, 0, 0, 0, 0},
        {-1, -1, -1, -1, 0, 0, 0, 0},     {0, 0, 0, 0, -1, -1, 0, 0},     {-1, -1, 0, 0, -1, -1, 0, 0},
        {0, 0, -1, -1, -1, -1, 0, 0},     {-1, -1, -1, -1, -1, -1, 0, 0}, {0, 0, 0, 0, 0, 0, -1, -1},
        {-1, -1, 0, 0, 0, 0, -1, -1},     {0, 0, -1, -1, 0, 0, -1, -1},   {-1, -1, -1, -1, 0, 0, -1, -1},
        {0, 0, 0, 0, -1, -1, -1, -1},     {-1, -1, 0, 0, -1, -1, -1, -1}, {0, 0, -1, -1, -1, -1, -1, -1},
        {-1, -1, -1, -1, -1, -1, -1, -1},
    };
    const __m128i least = _mm_set1_epi16(std::numeric_limits<int16_t>::min());
    const __m128i upperBottoms = _mm_setr_epi16(3, 3, 3, 3, 7, 7, 7, 7);
    const __m128i lowerBottoms = _mm_setr_epi16(11, 11, 11, 11, 15, 15, 15, 15);
    __m128i reach = least;
    for (std::size_t l = 0; l < 2; ++l) {
        if (!blocks[l]) continue;
        const auto row = [&](int32_t r) {
            return _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mvRows[l][r] + x4)), 18);
        };
        __m128i upper = _mm_add_epi16(_mm_packs_epi32(row(0), row(1)), upperBottoms);
        __m128i lower = _mm_add_epi16(_mm_packs_epi32(row(2), row(3)), lowerBottoms);
        upper = _mm_max_epi16(upper, _mm_unpackhi_epi64(upper, upper));
        lower = _mm_max_epi16(lower, _mm_unpackhi_epi64(lower, lower));
        const __m128i list = _mm_unpacklo_epi64(upper, lower);
        const __m128i chosen = _mm_load_si128(reinterpret_cast<const __m128i*>(kChosen[blocks[l] & 15]));
        reach =
            _mm_max_epi16(reach, _mm_or_si128(_mm_and_si128(chosen, list), _mm_andnot_si128(chosen, least)));
    }
    reach = _mm_max_epi16(reach, _mm_shuffle_epi32(reach, _MM_SHUFFLE(1, 0, 3, 2)));
    reach = _mm_max_epi16(reach, _mm_shufflelo_epi16(reach, _MM_SHUFFLE(1, 0, 3, 2)));
    reach = _mm_max_epi16(reach, _mm_shufflelo_epi16(reach, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<int16_t>(_mm_cvtsi128_si32(reach));
#else
    int32_t reach = std::numeric_limits<int16_t>::min();
    for (std::size_t l = 0; l < 2; ++l)
        for (int32_t b = 0; b < 4; ++b) {
            if (!((blocks[l] >> b) & 1)) continue;
            for (int32_t r = 2 * (b / 2); r < 2 * (b / 2) + 2; ++r)
                for (int32_t c = 2 * (b % 2); c < 2 * (b % 2) + 2; ++c)
                    reach = std::max(reach, 4 * r + 3 + (mvRows[l][r][x4 + c] >> 18));
        }
    return reach;
#endif
}

}  // namespace

int32_t ReferenceRowWaits::MacroblockReach(const std::array<const int32_t* const*, 2>& mvRows, int32_t x4,
                                           const std::array<uint32_t, 2>& blocks) {
    return Reach(mvRows, x4, blocks);
}

void ReferenceRowWaits::WaitForMotion(const DecodingContext& context) {
    const SliceDecoderState& st = *context.macroblocks;
    const MbWorkArea& work = st.mb.work;
    const MbInfo& mb = st.mb.mbInfo[static_cast<std::size_t>(work.CurrMbAddr)];
    if (IsIntraKind(mb.kind)) return;  // reads no reference
    // A field macroblock of an MBAFF frame refers to fields through the field lists of its parity; its
    // blocks lie in rows of the field, from its pair's first.
    const bool field = mbaff_ && mb.fieldFlag;
    const std::size_t listBase = field ? 2 + 2 * static_cast<std::size_t>(work.CurrMbAddr % 2) : 0;
    std::array<uint32_t, 2> blocks{};
    std::array<const int32_t* const*, 2> mvRows{};
    for (std::size_t l = 0; l < 2; ++l) {
        if (!listHasReference_[listBase + l]) continue;
        const auto& onReference = onReference_[listBase + l];
        const int8_t* upper = st.mb.motion.refIdx[l][work.y4 / 2] + work.x4 / 2;
        const int8_t* lower = st.mb.motion.refIdx[l][work.y4 / 2 + 1] + work.x4 / 2;
        blocks[l] = onReference[static_cast<uint8_t>(upper[0])] |
                    onReference[static_cast<uint8_t>(upper[1])] << 1 |
                    onReference[static_cast<uint8_t>(lower[0])] << 2 |
                    onReference[static_cast<uint8_t>(lower[1])] << 3;
        mvRows[l] = st.mb.motion.mv[l] + work.y4;
    }
    if (!blocks[0] && !blocks[1]) return;
    const int32_t firstRow = field ? 16 * (work.mb_y / 2) : 4 * work.y4;
    const int32_t reach = Reach(mvRows, work.x4, blocks);
    WaitForRow(LowestFrameRow(firstRow + reach, 0, reference_->Height, field) / rowHeight_);
}
