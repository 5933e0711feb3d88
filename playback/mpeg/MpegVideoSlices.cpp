// The slice and macroblock layer: slice headers, macroblock addressing and skipping, modes, motion vectors,
// coded block patterns and coefficient blocks with their inverse quantisation.
#include <algorithm>
#include <cstdlib>

#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/mpeg/MpegVlc.h"

namespace mpeg {
namespace {

constexpr int kFaultCoefficient = 1;
constexpr int kFaultMacroblockType = 2;
constexpr int kFaultPattern = 3;
constexpr int kFaultIncrement = 4;
constexpr int kFaultMotionCode = 10;

constexpr std::uint32_t kFirstSlice = 0x101;
constexpr std::uint32_t kLastSlice = 0x1AF;

// Coefficients are held to the 12-bit range the transforms are built for.
inline std::int16_t Saturate(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -2048, 2047));
}

// r_size of an f_code; codes outside 1..9 (forbidden or "unused") are held to the nearest valid one.
inline int RSize(int fCode) {
    return std::clamp(fCode, 1, 9) - 1;
}

}  // namespace

int MpegVideoDecoder::MacroblockCount() const {
    // A field picture holds every other line, so it has half the macroblock rows: 45 by 36
    // macroblocks give 1620 for a frame and 810 for a field.
    return FieldPicture() ? mbWidth * (mbHeight / 2) : mbWidth * mbHeight;
}

int MpegVideoDecoder::QuantiserScaleFromCode(int code) const {
    // MPEG-1 uses the 5-bit code as the scale itself. MPEG-2 doubles it or looks it up: code 10
    // gives 20 or 12. The table has 32 entries, so code has to stay within 0 to 31.
    if (!mpeg2) return code;
    return qScaleType ? kNonLinearQuantiserScale[static_cast<std::size_t>(code)] : 2 * code;
}

// Decodes a frame picture, or both fields of a frame. DecodeField leaves the start code that ended
// it unread, so NextPicture can pick up the second field's header from there.
void MpegVideoDecoder::DecodeFields() {
    DecodeField();
    if (!FieldPicture() || secondField) return;
    if (!NextPicture(kAnyPicture, true)) return;
    secondField = true;
    SelectStore(false);
    DecodeField();
}

// Adds 33 for each escape to the final code: one escape followed by '011' gives 33 + 2 = 35. A
// good result is at least 1; 0 comes back only together with kFaultIncrement.
int MpegVideoDecoder::ReadAddressIncrement() {
    int increment = 0;
    for (;;) {
        const std::uint32_t bits = Peek(11);
        if (bits == 0x0F) {  // macroblock_stuffing
            Skip(11);
        } else if (bits == 0x08) {  // macroblock_escape
            Skip(11);
            increment += 33;
        } else if (bits < 24) {
            // The smallest window that begins a valid code is 24 (00000011000, increment 33), so a
            // lower one that is neither stuffing nor escape matches nothing.
            faultCode = kFaultIncrement;
            return 0;
        } else {
            break;
        }
    }
    const VlcEntry entry = AddressIncrementTable().Lookup(Peek(16));
    Skip(entry.length);
    return increment + entry.value;
}

// Works through slices until another kind of start code appears or the address reaches the
// macroblock count. Within a slice, mb and dcPredictor carry the prediction from one macroblock to
// the next; both start afresh with each slice.
void MpegVideoDecoder::DecodeField() {
    const int count = MacroblockCount();
    MacroblockModes mb;
    for (;;) {
        faultCode = 0;
        NextStartCode();
        const std::uint32_t code = Peek(32);
        // Any other start code (the next picture, a sequence end) ends the field and stays unread.
        if (code < kFirstSlice || code > kLastSlice) {
            faultCode = kFaultMotionCode;
            return;
        }
        Skip(32);
        const int verticalExtension = mpeg2 && verticalSize > 2800 ? static_cast<int>(Get(3)) : 0;
        quantiserScale = QuantiserScaleFromCode(static_cast<int>(Get(5)));
        if (Get(1)) {
            Skip(1 + 7);
            while (Peek(1))
                Skip(9);
            Skip(1);
        }
        const int firstIncrement = ReadAddressIncrement();
        if (faultCode == kFaultIncrement) return;
        // Slice numbers and increments both count from 1, hence the two subtractions. Code 0x103
        // with mbWidth 45 and increment 1 gives 2 * 45 - 1 + 1 = 90, the first macroblock of the
        // third row.
        int address =
            (verticalExtension * 128 + static_cast<int>(code & 0xFF) - 1) * mbWidth - 1 + firstIncrement;
        int dcPredictor[3] = {0, 0, 0};
        mb = MacroblockModes{};
        if (address >= count) return;
        // The first increment already went into the address, so it only places the slice and
        // announces no skipped macroblocks.
        int remaining = 1;
        for (;;) {
            if (remaining == 0) {
                // No macroblock begins with 23 zero bits; they lead into the next start code and
                // so end the slice.
                if (Peek(23) == 0 || faultCode) break;
                // An increment of 3 makes remaining run 3, 2, 1: two skipped macroblocks, then a
                // coded one.
                remaining = ReadAddressIncrement();
                if (faultCode == kFaultIncrement) break;
            }
            if (remaining == 1) {
                if (!DecodeMacroblockModes(mb) || !DecodeBlocks(mb, address, dcPredictor)) break;
            } else {
                // Skipped: the previous prediction again without residual.
                kernels->clearBlocks(blocks.data(), blockCount);
                dcPredictor[0] = dcPredictor[1] = dcPredictor[2] = 0;
                if (pictureCodingType == kPPicture) {
                    // Skipping in a P picture means zero motion, also as the prediction for later
                    // vectors. In a B picture the vectors and direction flags left in mb by the
                    // previous macroblock apply again.
                    mb.pmv[0][0][0] = mb.pmv[0][0][1] = mb.pmv[1][0][0] = mb.pmv[1][0][1] = 0;
                }
                if (FieldPicture()) {
                    mb.motionType = 1;
                    mb.fieldSelect[0][0] = mb.fieldSelect[0][1] = CurrentField();
                } else {
                    mb.motionType = 2;
                }
                mb.flags &= ~(kMbIntra | kMbPattern);
                ReconstructMacroblock(address, mb, 0);
            }
            --remaining;
            if (++address >= count) return;
        }
    }
}

// Steps 4 to 9 of a coded macroblock up to its reconstruction; false on a fault (the slice is abandoned).
bool MpegVideoDecoder::DecodeMacroblockModes(MacroblockModes& mb) {
    const VlcTable* typeTable = nullptr;
    switch (pictureCodingType) {
        case kIPicture:
            typeTable = &IntraMbTypeTable();
            break;
        case kPPicture:
            typeTable = &PredictedMbTypeTable();
            break;
        case kBPicture:
            typeTable = &BidirectionalMbTypeTable();
            break;
        default:
            break;
    }
    if (typeTable) {
        const VlcEntry entry = typeTable->Lookup(Peek(16));
        if (!entry.length) {
            faultCode = kFaultMacroblockType;
            return false;
        }
        Skip(entry.length);
        mb.flags = entry.value;
    } else {
        mb.flags = kMbIntra;
    }
    const bool intra = mb.flags & kMbIntra;
    const bool motion = mb.flags & (kMbForward | kMbBackward);
    if (motion) {
        mb.motionType = !FieldPicture() && framePredFrameDct ? 2 : static_cast<int>(Get(2));
    } else if (intra && concealmentVectors) {
        mb.motionType = FieldPicture() ? 1 : 2;
    }
    // The numbering of motionType depends on the picture structure. Two vectors per direction go
    // with 2 in a field picture (16x8 halves) but with 1 in a frame picture (field prediction).
    // Dual prime, 3 in both, codes one vector plus small differentials.
    const int vectorCount = FieldPicture() ? (mb.motionType == 2 ? 2 : 1) : (mb.motionType == 1 ? 2 : 1);
    const bool frameFormat = !FieldPicture() && mb.motionType == 2;
    const bool dualPrime = mb.motionType == 3;
    const bool mvscale = !FieldPicture() && !frameFormat;
    // The bit is present only when a frame macroblock has coded blocks and a choice of transform;
    // reading it in other cases would misalign everything after it.
    mb.dctType = !FieldPicture() && !framePredFrameDct && (intra || (mb.flags & kMbPattern))
                     ? static_cast<int>(Get(1))
                     : 0;
    // The new scale stays in force for later macroblocks until another one or a slice header
    // replaces it.
    if (mb.flags & kMbQuant) quantiserScale = QuantiserScaleFromCode(static_cast<int>(Get(5)));

    if ((mb.flags & kMbForward) || (intra && concealmentVectors)) {
        if (mpeg2) {
            DecodeMotionVectors(mb, 0, frameFormat, vectorCount, mvscale, dualPrime);
        } else {
            DecodeMotionVector(mb.pmv[0][0], RSize(forwardFCode), RSize(forwardFCode), fullPelForward, false,
                               false, nullptr);
        }
    }
    if (mb.flags & kMbBackward) {
        if (mpeg2) {
            DecodeMotionVectors(mb, 1, frameFormat, vectorCount, mvscale, dualPrime);
        } else {
            DecodeMotionVector(mb.pmv[0][1], RSize(backwardFCode), RSize(backwardFCode), fullPelBackward,
                               false, false, nullptr);
        }
    }
    // DecodeMotionComponent reports a bad code only through faultCode, so one test after all
    // vectors covers them.
    if (faultCode) return false;
    if (intra && concealmentVectors) Skip(1);
    return true;
}

void MpegVideoDecoder::DecodeMotionVectors(MacroblockModes& mb, int s, bool frameFormat, int vectorCount,
                                           bool mvscale, bool dualPrime) {
    const int rSizeH = RSize(fCode[s][0]), rSizeV = RSize(fCode[s][1]);
    if (vectorCount == 1) {
        if (!frameFormat && !dualPrime)
            mb.fieldSelect[0][s] = mb.fieldSelect[1][s] = static_cast<int>(Get(1));
        DecodeMotionVector(mb.pmv[0][s], rSizeH, rSizeV, false, mvscale, dualPrime, mb.dmvector);
        // The single vector fills both predictors, so a later macroblock with two vectors predicts
        // each of them from it.
        mb.pmv[1][s][0] = mb.pmv[0][s][0];
        mb.pmv[1][s][1] = mb.pmv[0][s][1];
    } else {
        mb.fieldSelect[0][s] = static_cast<int>(Get(1));
        DecodeMotionVector(mb.pmv[0][s], rSizeH, rSizeV, false, mvscale, false, nullptr);
        mb.fieldSelect[1][s] = static_cast<int>(Get(1));
        DecodeMotionVector(mb.pmv[1][s], rSizeH, rSizeV, false, mvscale, false, nullptr);
    }
}

void MpegVideoDecoder::DecodeMotionVector(int* vector, int rSizeH, int rSizeV, bool fullPel, bool mvscale,
                                          bool dualPrime, int* dmv) {
    vector[0] = DecodeMotionComponent(vector[0], rSizeH, fullPel);
    // The stream interleaves the parts: horizontal vector, its differential, vertical vector, its
    // differential.
    if (dualPrime) dmv[0] = ReadDualPrimeDifferential();
    if (mvscale) {
        // Predictors are kept in frame lines, while a field vector counts field lines. A stored 10
        // is halved to 5, a difference of 3 makes it 8, and 16 is stored.
        vector[1] = DecodeMotionComponent(vector[1] >> 1, rSizeV, fullPel) * 2;
    } else {
        vector[1] = DecodeMotionComponent(vector[1], rSizeV, fullPel);
    }
    if (dualPrime) dmv[1] = ReadDualPrimeDifferential();
}

// dmvector (table B-11): '0' 0, '10' +1, '11' -1.
int MpegVideoDecoder::ReadDualPrimeDifferential() {
    if (!Get(1)) return 0;
    return Get(1) ? -1 : 1;
}

// Adds the coded difference to the predictor and wraps the sum into -limit to limit - 1. With
// rSize 1 the limit is 32: predictor 30, code 2 and residual 1 give 30 + 2 + 1 + 1 = 34, which
// wraps to -30.
int MpegVideoDecoder::DecodeMotionComponent(int predictor, int rSize, bool fullPel) {
    const VlcEntry entry = MotionCodeTable().Lookup(Peek(16));
    if (!entry.length) {
        faultCode = kFaultMotionCode;
        return predictor;
    }
    Skip(entry.length);
    int code = entry.value;
    if (code == 0) return predictor;
    if (Get(1)) code = -code;
    const int residual = rSize > 0 ? static_cast<int>(Get(rSize)) : 0;
    // Full-pel vectors are stored doubled, so the sum is done on the halved value and doubled
    // again on return.
    int value = fullPel ? predictor >> 1 : predictor;
    const int limit = 16 << rSize;
    if (code > 0) {
        value += ((code - 1) << rSize) + residual + 1;
        if (value >= limit) value -= 2 * limit;
    } else {
        value -= ((-code - 1) << rSize) + residual + 1;
        if (value < -limit) value += 2 * limit;
    }
    return fullPel ? value * 2 : value;
}

bool MpegVideoDecoder::DecodeBlocks(MacroblockModes& mb, int address, int dcPredictor[3]) {
    const bool intra = mb.flags & kMbIntra;
    int pattern = 0;
    if (mb.flags & kMbPattern) {
        const VlcEntry entry = CodedBlockPatternTable().Lookup(Peek(16));
        if (!entry.length) {
            faultCode = kFaultPattern;
            return false;
        }
        Skip(entry.length);
        pattern = entry.value;
        if (chromaFormat == 2) {
            Skip(2);
        } else if (chromaFormat == 3) {
            Skip(6);
        }
    } else if (intra) {
        pattern = (1 << blockCount) - 1;
    }
    kernels->clearBlocks(blocks.data(), blockCount);
    for (int i = 0; i < blockCount; ++i) {
        // Block 0 has the highest bit: with six blocks, pattern 60 (111100) codes the four luma
        // blocks and no chroma.
        if (!(pattern & (1 << (blockCount - 1 - i)))) continue;
        const bool ok = intra ? DecodeIntraBlock(i, dcPredictor) : DecodeNonIntraBlock(i);
        if (!ok) return false;
    }
    if (!intra) {
        dcPredictor[0] = dcPredictor[1] = dcPredictor[2] = 0;
    } else if (!concealmentVectors) {
        // Without concealment vectors an intra macroblock resets motion prediction; with them, the
        // vectors just read stay as predictors.
        mb.pmv[0][0][0] = mb.pmv[0][0][1] = mb.pmv[0][1][0] = mb.pmv[0][1][1] = 0;
        mb.pmv[1][0][0] = mb.pmv[1][0][1] = mb.pmv[1][1][0] = mb.pmv[1][1][1] = 0;
    }
    if (pictureCodingType == kPPicture && !intra && !(mb.flags & kMbForward)) {
        mb.pmv[0][0][0] = mb.pmv[0][0][1] = mb.pmv[1][0][0] = mb.pmv[1][0][1] = 0;
        if (FieldPicture()) {
            mb.motionType = 1;
            mb.fieldSelect[0][0] = CurrentField();
        } else {
            mb.motionType = 2;
        }
    }
    ReconstructMacroblock(address, mb, pattern);
    return true;
}

bool MpegVideoDecoder::DecodeIntraBlock(int index, int dcPredictor[3]) {
    std::int16_t* block = blocks.data() + 64 * index;
    const int component = index < 4 ? 0 : (index & 1) ? 2 : 1;
    const VlcEntry size = (component == 0 ? DcSizeLumaTable() : DcSizeChromaTable()).Lookup(Peek(16));
    if (!size.length) {
        faultCode = kFaultCoefficient;
        return false;
    }
    Skip(size.length);
    int differential = 0;
    if (size.value > 0) {
        differential = static_cast<int>(Get(size.value));
        // A leading 0 bit marks a negative difference. Size 3 with bits 010 reads 2 and becomes 2
        // + 1 - 8 = -5; bits 101 stay 5.
        if (!(differential >> (size.value - 1))) differential += 1 - (1 << size.value);
    }
    dcPredictor[component] += differential;
    const int dc = mpeg2 ? dcPredictor[component] * (8 >> intraDcPrecision) : dcPredictor[component] * 8;
    block[0] = Saturate(dc);
    return ReadCoefficients(block, 1, true, component != 0);
}

bool MpegVideoDecoder::DecodeNonIntraBlock(int index) {
    return ReadCoefficients(blocks.data() + 64 * index, 0, false, index >= 4);
}

// Reads run and level pairs, dequantises them and stores them at their scan positions. Only an
// end-of-block code returns true, even after index 63 has been filled. The block must be cleared
// beforehand, as absent coefficients are not written.
bool MpegVideoDecoder::ReadCoefficients(std::int16_t* block, int first, bool intra, bool chroma) {
    const CoefficientVlc& vlc =
        intra && mpeg2 && intraVlcFormat ? FastCoefficientTableOne() : FastCoefficientTableZero();
    const std::array<std::uint8_t, 64>& scan = mpeg2 && alternateScan ? kAlternateScan : kZigzagScan;
    const int matrixIndex = (intra ? 0 : 1) + (chroma && chromaFormat != 1 ? 2 : 0);
    const int* matrix = quantMatrix[static_cast<std::size_t>(matrixIndex)].data();
    const int q = quantiserScale;
    int index = first;
    // The first coefficient of a non-intra block: '1s' is run 0, level 1.
    bool pending = false;
    int run = 0, level = 0;
    if (!intra && Peek(1)) {
        level = Get(2) & 1 ? -1 : 1;
        pending = true;
    }
    for (;;) {
        if (!pending) {
            const std::uint32_t next = Peek(32);
            const FastCoefficient fast = vlc.fast[next >> (32 - CoefficientVlc::kFastBits)];
            if (fast.length && fast.run < kRunEscape) {
                Skip(fast.length);
                run = fast.run;
                level = fast.level;
            } else {
                const VlcEntry entry = vlc.table.Lookup(next >> 16);
                if (!entry.length) {
                    faultCode = kFaultCoefficient;
                    return false;
                }
                if (entry.run == kRunEndOfBlock) {
                    Skip(entry.length);
                    return true;
                }
                if (entry.run == kRunEscape) {
                    Skip(entry.length);
                    run = static_cast<int>(Get(6));
                    if (mpeg2) {
                        level = static_cast<int>(Get(12));
                        if (level >= 2048) level -= 4096;
                    } else {
                        level = static_cast<int>(Get(8));
                        // MPEG-1 escapes widen to a second byte when the first is 0 or 128: bytes
                        // 0 and 200 give 200, bytes 128 and 56 give 56 - 256 = -200.
                        if (level == 0) {
                            level = static_cast<int>(Get(8));
                        } else if (level == 128) {
                            level = static_cast<int>(Get(8)) - 256;
                        } else if (level > 128) {
                            level -= 256;
                        }
                    }
                } else {
                    // A long code: its sign is the bit after it.
                    run = entry.run;
                    level = (next >> (31 - entry.length)) & 1 ? -entry.value : entry.value;
                    Skip(entry.length + 1);
                }
            }
        }
        pending = false;
        index += run;
        if (index > 63) {
            faultCode = kFaultCoefficient;
            return false;
        }
        const int position = scan[static_cast<std::size_t>(index)];
        // Scaling the magnitude and restoring the sign afterwards makes the shifts round toward
        // zero for both signs.
        const int magnitude = level < 0 ? -level : level;
        const int weight = matrix[position];
        int value;
        if (mpeg2) {
            // No mismatch control: the standard's oddification of the last coefficient is left out.
            value = intra ? (magnitude * weight * q) >> 4 : ((2 * magnitude + 1) * weight * q) >> 5;
        } else {
            value = intra ? (magnitude * weight * q) >> 3 : ((2 * magnitude + 1) * weight * q) >> 4;
            // MPEG-1 makes each nonzero result odd by moving even ones toward zero: 24 becomes 23,
            // and 23 stays.
            if (value) value = (value - 1) | 1;
        }
        // An escape can carry level 0, for which the non-intra formulas would still give weight *
        // q before the shift.
        if (!magnitude) value = 0;
        block[position] = Saturate(level < 0 ? -value : value);
        ++index;
    }
}

}  // namespace mpeg
