#include "h264/hw/mb/MbDescription.h"

#include <cstddef>

#include "h264/pipeline/BlockPosition.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace h264_hw {
namespace {

// The HwSubMbTypes byte of a non-direct sub-macroblock of kind `kind` predicting from `lists` (1, 2, 3).
uint8_t SubMbByteOf(uint8_t kind, uint8_t lists) {
    uint8_t size = kSubByte8x8;
    if (kind == kSub8x4) size = kSubByte8x4;
    if (kind == kSub4x8) size = kSubByte4x8;
    if (kind == kSub4x4) size = kSubByte4x4;
    return static_cast<uint8_t>(size | ((lists & 1) ? kSubByteL0 : 0) | ((lists & 2) ? kSubByteL1 : 0));
}

uint32_t ListBitsOf(const MacroblockMotion& motion) {
    uint32_t bits = 0;
    for (int l = 0; l < 2; ++l)
        for (int q = 0; q < 4; ++q)
            if (motion.refIdx[static_cast<std::size_t>(l)][static_cast<std::size_t>(q)] >= 0)
                bits |= ListBit(l, q);
    return bits;
}

// An 8x8 transform block's coefficients set the four coded-blocks bits of its 2x2 group (pattern 33 at
// its first bit).
uint32_t CodedBlocksOf(const MbInfo& mb) {
    if (mb.kind == kMbIPCM) return 0xFFFFFF;
    uint32_t bits = mb.nonzeroBits & 0xFFFFFF;
    if (mb.transform8x8)
        for (int q = 0; q < 4; ++q) {
            const uint32_t group = 0x33u << (8 * (q >> 1) + 2 * (q & 1));
            if (bits & group) bits |= group;
        }
    return bits;
}

void DescribeIntra(const MbInfo& mb, const MbWorkArea& work, bool cabac, HwMacroblock& hw) {
    hw.availLeft = work.leftMask;
    hw.availTop = work.topMask;
    hw.availTopRight = work.topRightMask;
    hw.availTopLeft = work.topLeftMask;
    hw.chromaPredMode = static_cast<uint8_t>(mb.intraChromaPredMode);
    switch (mb.kind) {
        case kMbIPCM:
            hw.flags = kFlagIpcm;
            hw.codedPattern = cabac ? kIpcmCodedPatternCabac : kIpcmCodedPatternCavlc;
            return;
        case kMbIntra16x16:
            hw.flags = kFlagIntra16x16;
            hw.intraModes[0] = static_cast<uint8_t>(mb.intra16x16PredMode);
            return;
        default:
            hw.flags = kFlagIntraNxN | (mb.kind == kMbIntra8x8 ? kFlagTransform8x8 : 0);
            for (int k = 0; k < 16; ++k)
                hw.intraModes[static_cast<std::size_t>(RasterBit(k))] = static_cast<uint8_t>(
                    work.intraModes[static_cast<std::size_t>(BlockCachePos[static_cast<std::size_t>(k)])]);
    }
}

constexpr uint32_t kPartitionFlags = kFlag16x16 | kFlag16x8 | kFlag8x16 | kFlag8x8;

// The co-located macroblock is known and of the macroblock's own kind (both frame or both field
// macroblocks).
bool SameKindColocated(const DescribeSettings& settings) {
    return settings.colocatedFlags &&
           ((*settings.colocatedFlags & kFlagField) != 0) == settings.fieldPicture &&
           (*settings.colocatedFlags & (kIntraFlags | kPartitionFlags)) != 0;
}

// The partition and single-vector bits of B_Skip and B_Direct_16x16.
uint32_t DirectShape(const DescribeSettings& settings) {
    if (!settings.colocatedFlags) {
        if (settings.directOneMotion) return kFlag16x16 | kAllSingleVectors;
        return kFlag8x8 | (settings.direct8x8Inference ? kAllSingleVectors : 0);
    }
    // Of the other kind (or never parsed): four quadrants of one vector each, as a stream mixing frame and
    // field macroblocks has direct_8x8_inference_flag.
    if (!SameKindColocated(settings)) return kFlag8x8 | kAllSingleVectors;
    const uint32_t col = *settings.colocatedFlags;
    if (col & (kIntraFlags | kFlag16x16)) return kFlag16x16 | kAllSingleVectors;
    return (col & (kFlag16x8 | kFlag8x16 | kFlag8x8 | kAllSingleVectors)) |
           (settings.direct8x8Inference ? kAllSingleVectors : 0);
}

// A direct quadrant of B_8x8 takes one vector from one co-located block.
bool DirectQuadrantSingle(const DescribeSettings& settings, int q) {
    if (settings.direct8x8Inference) return true;
    if (!settings.colocatedFlags) return false;
    if (!SameKindColocated(settings)) return true;
    const uint32_t col = *settings.colocatedFlags;
    return (col & (SingleVectorBit(q) | kIntraFlags | kFlag16x16 | kFlag16x8 | kFlag8x16)) != 0;
}

void DescribeQuadrants(const MbInfo& mb, const DescribeSettings& settings, HwMacroblock& hw) {
    hw.flags |= kFlag8x8;
    for (int q = 0; q < 4; ++q) {
        const auto qi = static_cast<std::size_t>(q);
        const uint8_t kind = mb.subKind[qi];
        uint8_t byte = 0x61;  // direct: both lists named, no size bit
        if (kind != kSubDirect) byte = SubMbByteOf(kind, mb.predFlags[qi]);
        if (kind == kSub8x8 || (kind == kSubDirect && DirectQuadrantSingle(settings, q)))
            hw.flags |= SingleVectorBit(q);
        hw.subMbTypes |= uint32_t{byte} << (8 * q);
    }
}

}  // namespace

MacroblockMotion MotionOf(const PictureMotion& motion, const MbWorkArea& work) {
    MacroblockMotion m;
    for (std::size_t l = 0; l < 2; ++l) {
        if (!motion.mv[l]) continue;
        for (int b = 0; b < 16; ++b)
            m.mv[l][static_cast<std::size_t>(b)] = motion.mv[l][work.y4 + b / 4][work.x4 + b % 4];
        for (int q = 0; q < 4; ++q)
            m.refIdx[l][static_cast<std::size_t>(q)] =
                motion.refIdx[l][work.y4 / 2 + q / 2][work.x4 / 2 + q % 2];
    }
    return m;
}

HwMacroblock DescribeMacroblock(const MbInfo& mb, const MbWorkArea& work, const MacroblockMotion& motion,
                                const DescribeSettings& settings) {
    HwMacroblock hw;
    hw.mbX = work.mb_x;
    hw.mbY = work.mb_y;
    hw.codedBlocks = CodedBlocksOf(mb);
    hw.codedPattern = static_cast<uint32_t>(mb.cbp) & 0x3F;
    if (IsIntraKind(mb.kind)) {
        DescribeIntra(mb, work, settings.cabac, hw);
    } else {
        hw.flags = ListBitsOf(motion) | (mb.transform8x8 ? kFlagTransform8x8 : 0);
        // The parse keeps no skip mark: P_Skip is the only P macroblock of kind 0, and a B_Direct_16x16
        // without coded blocks predicts exactly as B_Skip does.
        if (mb.kind == kMbSkipOrDirect && (!settings.bSlice || mb.cbp == 0)) hw.flags |= kFlagSkipped;
        switch (mb.kind) {
            case kMb16x16:
                hw.flags |= kFlag16x16 | kAllSingleVectors;
                break;
            case kMb16x8:
                hw.flags |= kFlag16x8 | kAllSingleVectors;
                break;
            case kMb8x16:
                hw.flags |= kFlag8x16 | kAllSingleVectors;
                break;
            case kMb8x8:
                DescribeQuadrants(mb, settings, hw);
                if (settings.p8x8ref0) hw.flags |= kFlagP8x8Ref0;
                break;
            default:  // P_Skip, B_Skip, B_Direct_16x16
                if (!settings.bSlice) {
                    hw.flags |= kFlag16x16;
                } else {
                    hw.subMbTypes = kAllQuadrantsDirect;
                    hw.flags |= kFlagDirect | DirectShape(settings);
                }
                break;
        }
    }
    if (settings.fieldPicture) hw.flags |= kFlagField;
    return hw;
}

}  // namespace h264_hw
