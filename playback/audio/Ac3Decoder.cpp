#include "playback/audio/Ac3Decoder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "playback/audio/Ac3Crc16.h"
#include "playback/audio/Ac3Tables.h"

namespace {

// Full-bandwidth channels of each audio coding mode.
constexpr std::array<int, 8> kFullChannels = {2, 1, 2, 3, 3, 4, 4, 5};
constexpr std::array<double, 4> kCentreMix = {0.2928, 0.2468, 0.2071, 0.2468};

// 2^-e for the exponents 0..24.
const std::array<double, 25> kExponentScale = [] {
    std::array<double, 25> scale{};
    for (int e = 0; e < 25; ++e)
        scale[e] = std::ldexp(1.0, -e);
    return scale;
}();

// Per allocation pointer: the bits of its code (a grouped quantizer's whole code; a plain mantissa's
// for 6..15), the group a code is shared in (0: none; 1, 2, 3: the 3-, 5- and 11-level groups) and the
// largest valid code.
constexpr std::array<int, 16> kCodeBits = {0, 5, 7, 3, 7, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};
constexpr std::array<int, 16> kGroupKind = {0, 1, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint32_t, 16> kMaxCode = {0,   26,  124, 6,    120,  14,   31,    63,
                                                    127, 255, 511, 1023, 2047, 4095, 16383, 65535};

// The levels of the quantized codes (A/52 7.3.5) in one table, read at base + code * stride + position in
// the group (a grouped code's first mantissa is its most significant digit in base L). Entry 0 is zero, for
// pointer 0 and the plain mantissas (stride 0); invalid codes stay zero (they are refused).
constexpr std::array<int, 16> kLevelBase = {0, 1, 97, 481, 489, 873, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<int, 16> kLevelStride = {0, 3, 3, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr auto kQuantizedLevels = [] {
    std::array<double, 889> levels{};
    const auto fill = [&levels](int base, int validCodes, int steps, int perCode, int stride) {
        for (int code = 0; code < validCodes; ++code)
            for (int i = perCode - 1, rest = code; i >= 0; --i, rest /= steps)
                levels[static_cast<std::size_t>(base + code * stride + i)] =
                    static_cast<double>(2 * (rest % steps) - (steps - 1)) / steps;
    };
    fill(kLevelBase[1], 27, 3, 3, kLevelStride[1]);
    fill(kLevelBase[2], 125, 5, 3, kLevelStride[2]);
    fill(kLevelBase[3], 7, 7, 1, kLevelStride[3]);
    fill(kLevelBase[4], 121, 11, 2, kLevelStride[4]);
    fill(kLevelBase[5], 15, 15, 1, kLevelStride[5]);
    return levels;
}();

// The three exponent differences a group's code stands for (A/52 7.1.3), the first the most significant digit
// in base 5.
constexpr auto kExponentDeltas = [] {
    std::array<std::array<std::int8_t, 3>, 125> deltas{};
    for (int code = 0; code < 125; ++code)
        deltas[static_cast<std::size_t>(code)] = {static_cast<std::int8_t>(code / 25 - 2),
                                                  static_cast<std::int8_t>((code % 25) / 5 - 2),
                                                  static_cast<std::int8_t>(code % 5 - 2)};
    return deltas;
}();

// The grouped quantizers' progress as one of 18 states (position in the 3-, 5- and 11-level groups: p3 +
// 3 * p5 + 9 * p11) and, per state and pointer, the step a bin makes: the next state, where its levels start
// in kQuantizedLevels (by its position in its group), the bits it consumes (a group's code at the bin that
// opens it), its group kind and whether it shares an earlier bin's code (as a mask).
struct GroupStep {
    std::uint16_t next = 0;  // the next state's first step in kGroupSteps
    std::uint16_t levels = 0;
    std::uint8_t advance = 0;
    std::uint8_t kind = 0;
    std::int8_t shares = 0;
};
constexpr int kGroupStates = 18;
constexpr auto kGroupSteps = [] {
    std::array<GroupStep, kGroupStates * 16> steps{};
    constexpr std::array<int, 4> kSize = {1, 3, 3, 2};
    for (int state = 0; state < kGroupStates; ++state)
        for (int pointer = 0; pointer < 16; ++pointer) {
            std::array<int, 4> positions = {0, state % 3, state / 3 % 3, state / 9};
            const int kind = kGroupKind[static_cast<std::size_t>(pointer)];
            const int position = positions[static_cast<std::size_t>(kind)];
            positions[static_cast<std::size_t>(kind)] =
                (position + 1) % kSize[static_cast<std::size_t>(kind)];
            steps[static_cast<std::size_t>(state * 16 + pointer)] = {
                static_cast<std::uint16_t>((positions[1] + 3 * positions[2] + 9 * positions[3]) * 16),
                static_cast<std::uint16_t>(kLevelBase[static_cast<std::size_t>(pointer)] + position),
                static_cast<std::uint8_t>(position == 0 ? kCodeBits[static_cast<std::size_t>(pointer)] : 0),
                static_cast<std::uint8_t>(kind), static_cast<std::int8_t>(position == 0 ? 0 : -1)};
        }
    return steps;
}();

// How a bin reads its code from 64 bits that start with it: the shift that leaves the code, the stride of
// the code's levels, the mask that keeps a plain mantissa (pointers 6..15; none for the others) and the
// largest valid code.
struct CodeInfo {
    int codeShift = 64;
    int levelStride = 0;
    std::uint64_t plainMask = 0;
    std::uint32_t maxCode = 0;
};
constexpr std::array<CodeInfo, 16> kCodeInfo = [] {
    std::array<CodeInfo, 16> info{};
    info[0] = {63, 0, 0, 1};  // reads nothing: level 0, any code valid
    for (std::size_t bap = 1; bap < 16; ++bap)
        info[bap] = {64 - kCodeBits[bap], kLevelStride[bap],
                     bap >= 6 ? ~std::uint64_t{0} << (64 - kCodeBits[bap]) : 0, kMaxCode[bap]};
    return info;
}();

// At least 57 bits from a bit offset of a buffer that holds 8 bytes from the offset's byte on, the first
// at the top.
std::uint64_t BitsFrom(const std::uint8_t* data, unsigned offset) {
    std::uint64_t word;
    std::memcpy(&word, data + (offset >> 3), 8);
    return __builtin_bswap64(word) << (offset & 7);
}

// The 32 bits from a bit offset of a frame of the given size, the first at the top; bits past the end read
// as zero, the way the bit reader reads them.
std::uint64_t BitsFromBounded(const std::uint8_t* data, std::size_t size, unsigned offset) {
    std::uint64_t value = 0;
    for (int i = 0; i < 32; ++i) {
        const std::size_t bit = offset + static_cast<unsigned>(i);
        const unsigned byte = bit / 8 < size ? data[bit / 8] : 0;
        value |= std::uint64_t{(byte >> (7 - bit % 8)) & 1} << (63 - i);
    }
    return value;
}

int CalcLowComp(int a, int b0, int b1, int bin) {
    if (bin < 7) {
        if (b0 + 256 == b1)
            a = 384;
        else if (b0 > b1)
            a = std::max(0, a - 64);
    } else if (bin < 20) {
        if (b0 + 256 == b1)
            a = 320;
        else if (b0 > b1)
            a = std::max(0, a - 64);
    } else {
        a = std::max(0, a - 128);
    }
    return a;
}

int LogAdd(int a, int b) {
    const int difference = a - b;
    const int address = std::min(std::abs(difference) >> 1, 255);
    return (difference >= 0 ? a : b) + ac3::kLogAdd[address];
}

}  // namespace

Ac3Decoder::Ac3Decoder() {
    Init();
}

void Ac3Decoder::Init() {
    syncRegister_ = 0;
    gathered_ = 0;
    frameBytes_ = 0;
    couplingInUse_ = false;
    couplingStrategySeen_ = false;
    allocationParamsSeen_ = false;
    channels_ = {};
    ditherState_ = 0;
    ResetDownmix();
    for (auto& line : delay_)
        line.fill(0.0);
}

inline int Ac3Decoder::DitherStep(std::uint32_t& state) {
    // A linear congruential generator of full period, seeded with 0, owned by this decoder: the top 16 bits
    // of its state as a signed value, scaled to the range by a multiply and a shift (no division).
    state = state * 1664525u + 1013904223u;
    return (static_cast<std::int32_t>(state) >> 16) * 23170 >> 15;
}

int Ac3Decoder::NextDither() {
    return DitherStep(ditherState_);
}

void Ac3Decoder::ResetDownmix() {
    surroundX1_ = surroundX2_ = surroundY1_ = surroundY2_ = 0.0;
}

int Ac3Decoder::Decode(const std::uint8_t* input, std::size_t length, std::uint8_t* output, int capacity) {
    outputBytes_ = 0;
    firstSyncOfCall_ = true;
    firstFrameOffset_ = 0;
    const std::uint8_t* pos = input;
    const std::uint8_t* end = input + length;
    while (FindFrame(pos, end)) {
        if (!ParseBsi()) continue;
        bool good = true;
        for (int block = 0; block < 6 && good; ++block)
            good = DecodeBlock(block);
        if (!good) continue;  // the frame is dropped; the next one decodes afresh
        if (outputBytes_ + kFrameOutputBytes > capacity) return capacity;
        std::memcpy(output + outputBytes_, outputFrame_.data(), kFrameOutputBytes);
        outputBytes_ += kFrameOutputBytes;
    }
    return outputBytes_;
}

bool Ac3Decoder::FindFrame(const std::uint8_t*& pos, const std::uint8_t* end) {
    for (;;) {
        if (gathered_ == 0) {
            while (syncRegister_ != 0x0B77) {
                if (pos == end) return false;
                syncRegister_ = static_cast<std::uint16_t>((syncRegister_ << 8) | *pos++);
            }
            if (firstSyncOfCall_) {
                firstSyncOfCall_ = false;
                firstFrameOffset_ = outputBytes_ / 4;
            }
        }
        while (gathered_ < 3) {
            if (pos == end) return false;
            frame_[gathered_++] = *pos++;
        }
        if (gathered_ == 3 && frameBytes_ == 0 && !ParseSyncInfo()) {
            // No frame size for this header: it was no frame; search on after the sync word.
            syncRegister_ = 0;
            gathered_ = 0;
            continue;
        }
        const auto wanted = static_cast<std::size_t>(frameBytes_ - gathered_);
        const auto available = static_cast<std::size_t>(end - pos);
        const std::size_t take = std::min(wanted, available);
        std::memcpy(frame_.data() + gathered_, pos, take);
        pos += take;
        gathered_ += static_cast<int>(take);
        if (gathered_ < frameBytes_) return false;
        const int size = frameBytes_;
        gathered_ = 0;
        frameBytes_ = 0;
        syncRegister_ = 0;
        if (Ac3Crc16(static_cast<std::size_t>(size), frame_.data()) != 0) continue;
        // Zeros past the frame, as the bit reader reads there: the mantissas are read from the buffer.
        std::fill(frame_.begin() + size, frame_.end(), std::uint8_t{0});
        bits_.Reset(frame_.data(), static_cast<std::size_t>(size));
        frameSize_ = size;
        bits_.Skip(24);
        return true;
    }
}

bool Ac3Decoder::ParseSyncInfo() {
    const int fscod = frame_[2] >> 6;
    const int frmsizecod = frame_[2] & 0x3F;
    const int words = ac3::FrameSizeWords(fscod, frmsizecod);
    if (words == 0) return false;
    fscod_ = fscod;
    sampleRate_ = fscod == 0 ? 48000 : fscod == 1 ? 44100 : 32000;
    frameBytes_ = words * 2 - 2;
    return true;
}

bool Ac3Decoder::ParseBsi() {
    const int bsid = static_cast<int>(bits_.GetBits(5));
    if (bsid > 10) return false;
    bits_.GetBits(3);  // bsmod
    acmod_ = static_cast<int>(bits_.GetBits(3));
    fullChannels_ = kFullChannels[acmod_];
    cmixlev_ = 0;
    if ((acmod_ & 1) && acmod_ != 1) cmixlev_ = static_cast<int>(bits_.GetBits(2));
    if (acmod_ & 4) bits_.GetBits(2);   // surmixlev
    if (acmod_ == 2) bits_.GetBits(2);  // dsurmod
    lfeOn_ = bits_.GetFlag();
    for (int program = 0; program < (acmod_ == 0 ? 2 : 1); ++program) {
        bits_.GetBits(5);                       // dialnorm
        if (bits_.GetFlag()) bits_.GetBits(8);  // compr
        if (bits_.GetFlag()) bits_.GetBits(8);  // langcod
        if (bits_.GetFlag()) bits_.GetBits(7);  // mixlevel, roomtyp
    }
    bits_.GetBits(2);  // copyrightb, origbs
    for (int timecode = 0; timecode < 2; ++timecode)
        if (bits_.GetFlag()) bits_.GetBits(14);
    if (bits_.GetFlag()) bits_.Skip((bits_.GetBits(6) + 1) * 8);
    return true;
}

bool Ac3Decoder::DecodeBlock(int block) {
    for (int ch = 0; ch < 6; ++ch) {
        std::fill_n(coefficients_[ch].begin(), filledBins_[ch], 0.0);
        filledBins_[ch] = 0;
    }
    if (!ParseAudioBlock(block)) return false;
    for (int ch = 0; ch < fullChannels_; ++ch)
        AllocateBits(ch);
    if (couplingInUse_) AllocateBits(kCoupling);
    if (lfeOn_) AllocateBits(kLfe);
    if (!UnpackMantissas()) return false;
    if (acmod_ == 2) Rematrix();
    // The downmix is linear, as are the transforms: the channels are mixed into at most three lines
    // before the transform, so a 5.1 block takes three transforms instead of six.
    const DownmixPlan plan = PlanDownmix(acmod_, cmixlev_, lfeOn_);
    for (int line = 0; line < plan.lines; ++line) {
        Ac3Spectrum& spectrum = spectra_[line];
        std::array<Ac3Source, Ac3Spectrum::kMaxSources> sources;
        int count = 0;
        for (int ch = 0; ch < 6; ++ch)
            if (const double weight = plan.weights[line][ch]; weight != 0.0)
                sources[count++] = {&coefficients_[ch], filledBins_[ch], ch < 5 && blockSwitch_[ch], weight};
        spectrum.Mix(sources.data(), count);
        imdct_.Transform(spectrum, delay_[line], pcm_[line]);
    }
    Downmix(block, plan);
    return CheckBlock();
}

bool Ac3Decoder::ParseCoupling(int block) {
    if (bits_.GetFlag()) {  // cplstre
        couplingStrategySeen_ = true;
        couplingInUse_ = bits_.GetFlag();
        if (couplingInUse_) {
            for (int ch = 0; ch < fullChannels_; ++ch)
                inCoupling_[ch] = bits_.GetFlag();
            phaseFlagsInUse_ = acmod_ == 2 && bits_.GetFlag();
            couplingBegin_ = static_cast<int>(bits_.GetBits(4));
            const int endCode = static_cast<int>(bits_.GetBits(4));
            couplingSubbands_ = 3 + endCode - couplingBegin_;
            if (couplingSubbands_ < 1) return false;
            couplingStartBin_ = couplingBegin_ * 12 + 37;
            couplingEndBin_ = endCode * 12 + 73;
            int band = 0;
            subbandToBand_[0] = 0;
            for (int sub = 1; sub < couplingSubbands_; ++sub) {
                if (!bits_.GetFlag()) ++band;
                subbandToBand_[sub] = static_cast<std::uint8_t>(band);
            }
            couplingBands_ = band + 1;
        } else {
            inCoupling_.fill(false);
        }
    } else if (block == 0 || !couplingStrategySeen_) {
        return false;
    }
    if (!couplingInUse_) return true;
    bool anyCoordinates = false;
    for (int ch = 0; ch < fullChannels_; ++ch) {
        if (!inCoupling_[ch] || !bits_.GetFlag()) continue;
        anyCoordinates = true;
        const int master = static_cast<int>(bits_.GetBits(2));
        for (int band = 0; band < couplingBands_; ++band) {
            const int exponent = static_cast<int>(bits_.GetBits(4));
            const int mantissa = static_cast<int>(bits_.GetBits(4));
            const double fraction = exponent == 15 ? mantissa / 16.0 : (mantissa + 16) / 32.0;
            couplingCoords_[ch][band] = fraction * std::ldexp(8.0, -(exponent + 3 * master));
        }
    }
    if (acmod_ == 2 && phaseFlagsInUse_ && anyCoordinates)
        for (int band = 0; band < couplingBands_; ++band)
            phaseFlags_[band] = bits_.GetFlag();
    else if (acmod_ == 2 && !phaseFlagsInUse_)
        phaseFlags_.fill(false);
    return true;
}

bool Ac3Decoder::ParseAudioBlock(int block) {
    for (int ch = 0; ch < fullChannels_; ++ch)
        blockSwitch_[ch] = bits_.GetFlag();
    for (int ch = 0; ch < fullChannels_; ++ch)
        dither_[ch] = bits_.GetFlag();
    for (int program = 0; program < (acmod_ == 0 ? 2 : 1); ++program)
        if (bits_.GetFlag()) bits_.GetBits(8);  // dynrng
    if (!ParseCoupling(block)) return false;
    if (acmod_ == 2) {
        if (bits_.GetFlag()) {  // rematstr
            rematrixBands_ = !couplingInUse_ || couplingBegin_ > 2 ? 4 : couplingBegin_ > 0 ? 3 : 2;
            for (int band = 0; band < rematrixBands_; ++band)
                rematrixFlags_[band] = bits_.GetFlag();
        } else if (block == 0) {
            return false;
        }
    }
    Channel& coupling = channels_[kCoupling];
    int couplingStrategy = 0;
    if (couplingInUse_) couplingStrategy = static_cast<int>(bits_.GetBits(2));
    std::array<int, 5> strategies{};
    for (int ch = 0; ch < fullChannels_; ++ch)
        strategies[ch] = static_cast<int>(bits_.GetBits(2));
    int lfeStrategy = 0;
    if (lfeOn_) lfeStrategy = static_cast<int>(bits_.GetBits(1));
    if (block == 0) {
        // The first block must bring every exponent set it uses.
        for (int ch = 0; ch < fullChannels_; ++ch)
            if (strategies[ch] == 0) return false;
        if ((couplingInUse_ && couplingStrategy == 0) || (lfeOn_ && lfeStrategy == 0)) return false;
    }
    for (int ch = 0; ch < fullChannels_; ++ch) {
        if (strategies[ch] == 0) continue;
        if (inCoupling_[ch] && couplingInUse_) {
            channels_[ch].end = couplingStartBin_;
        } else {
            bandwidthCode_[ch] = static_cast<int>(bits_.GetBits(6));
            if (bandwidthCode_[ch] > 60) return false;
            channels_[ch].end = bandwidthCode_[ch] * 3 + 73;
        }
        channels_[ch].start = 0;
    }
    if (couplingInUse_ && couplingStrategy != 0) {
        coupling.start = couplingStartBin_;
        coupling.end = couplingEndBin_;
        const int groups = (couplingEndBin_ - couplingStartBin_) / (3 << (couplingStrategy - 1));
        const int absolute = static_cast<int>(bits_.GetBits(4)) << 1;
        if (!UnpackExponents(coupling, couplingStrategy, groups, couplingStartBin_, absolute)) return false;
        coupling.allocationDirty = true;
    }
    for (int ch = 0; ch < fullChannels_; ++ch) {
        if (strategies[ch] == 0) continue;
        Channel& channel = channels_[ch];
        const int grouping = 3 << (strategies[ch] - 1);
        const int groups = (channel.end - 1 + grouping - 3) / grouping;
        const int absolute = static_cast<int>(bits_.GetBits(4));
        channel.exponents[0] = static_cast<std::int8_t>(absolute);
        if (!UnpackExponents(channel, strategies[ch], groups, 1, absolute)) return false;
        bits_.GetBits(2);  // gainrng
        channel.allocationDirty = true;
    }
    if (lfeOn_) {
        Channel& lfe = channels_[kLfe];
        lfe.start = 0;
        lfe.end = 7;
        if (lfeStrategy != 0) {
            const int absolute = static_cast<int>(bits_.GetBits(4));
            lfe.exponents[0] = static_cast<std::int8_t>(absolute);
            if (!UnpackExponents(lfe, 1, 2, 1, absolute)) return false;
            lfe.allocationDirty = true;
        }
    }
    auto markAllDirty = [this] {
        for (auto& channel : channels_)
            channel.allocationDirty = true;
    };
    if (bits_.GetFlag()) {  // baie
        sdcycod_ = static_cast<int>(bits_.GetBits(2));
        fdcycod_ = static_cast<int>(bits_.GetBits(2));
        sgaincod_ = static_cast<int>(bits_.GetBits(2));
        dbpbcod_ = static_cast<int>(bits_.GetBits(2));
        floorcod_ = static_cast<int>(bits_.GetBits(3));
        allocationParamsSeen_ = true;
        markAllDirty();
    } else if (block == 0) {
        return false;
    }
    if (bits_.GetFlag()) {  // snroffste
        coarseSnr_ = static_cast<int>(bits_.GetBits(6));
        auto readFine = [this](Channel& channel) {
            channel.fineSnr = static_cast<int>(bits_.GetBits(4));
            channel.fastGainCode = static_cast<int>(bits_.GetBits(3));
        };
        if (couplingInUse_) readFine(coupling);
        for (int ch = 0; ch < fullChannels_; ++ch)
            readFine(channels_[ch]);
        if (lfeOn_) readFine(channels_[kLfe]);
        markAllDirty();
    } else if (block == 0) {
        return false;
    }
    if (couplingInUse_) {
        if (bits_.GetFlag()) {  // cplleake
            couplingFastLeak_ = static_cast<int>(bits_.GetBits(3));
            couplingSlowLeak_ = static_cast<int>(bits_.GetBits(3));
            coupling.allocationDirty = true;
        }
    }
    if (bits_.GetFlag()) {  // deltbaie
        if (couplingInUse_) coupling.deltaMode = static_cast<int>(bits_.GetBits(2));
        for (int ch = 0; ch < fullChannels_; ++ch)
            channels_[ch].deltaMode = static_cast<int>(bits_.GetBits(2));
        auto readSegments = [this](Channel& channel) {
            channel.deltaSegments = static_cast<int>(bits_.GetBits(3)) + 1;
            for (int seg = 0; seg < channel.deltaSegments; ++seg) {
                channel.deltaOffset[seg] = static_cast<std::uint8_t>(bits_.GetBits(5));
                channel.deltaLength[seg] = static_cast<std::uint8_t>(bits_.GetBits(4));
                channel.deltaValue[seg] = static_cast<std::uint8_t>(bits_.GetBits(3));
            }
        };
        if (couplingInUse_ && coupling.deltaMode == 1) readSegments(coupling);
        for (int ch = 0; ch < fullChannels_; ++ch)
            if (channels_[ch].deltaMode == 1) readSegments(channels_[ch]);
        markAllDirty();
    } else if (block == 0) {
        coupling.deltaMode = 2;
        for (auto& channel : channels_)
            channel.deltaMode = 2;
    }
    if (bits_.GetFlag())  // skiple
        bits_.Skip(bits_.GetBits(9) * 8);
    return allocationParamsSeen_;
}

bool Ac3Decoder::UnpackExponents(Channel& channel, int strategy, int groups, int firstBin, int absolute) {
    const int repeat = 1 << (strategy - 1);
    if (firstBin < 0 || firstBin + groups * 3 * repeat > 256) return false;
    AudioBitReader bits = bits_;  // a local, kept in registers
    int bin = firstBin;
    int previous = absolute;
    bool good = true;
    for (int group = 0; group < groups && good; ++group) {
        const int code = static_cast<int>(bits.GetBits(7));
        if (code > 124) {
            good = false;
            break;
        }
        for (int delta : kExponentDeltas[static_cast<std::size_t>(code)]) {
            previous += delta;
            if (previous < 0 || previous > 24) {
                good = false;
                break;
            }
            // Runs of 1, 2 or 4 written out (a loop here became a library call per run).
            std::int8_t* at = channel.exponents.data() + bin;
            const auto value = static_cast<std::int8_t>(previous);
            at[0] = value;
            if (repeat > 1) at[1] = value;
            if (repeat > 2) at[2] = at[3] = value;
            bin += repeat;
        }
    }
    bits_ = bits;
    return good;
}

void Ac3Decoder::AllocateBits(int index) {
    Channel& channel = channels_[index];
    if (!channel.allocationDirty) return;
    channel.allocationDirty = false;
    const int start = channel.start;
    const int end = channel.end;
    if (end <= start || end > 253) {
        channel.bap.fill(0);
        return;
    }
    bool allZero = coarseSnr_ == 0;
    if (allZero) {
        for (int ch = 0; ch < fullChannels_; ++ch)
            allZero = allZero && channels_[ch].fineSnr == 0;
        if (couplingInUse_) allZero = allZero && channels_[kCoupling].fineSnr == 0;
        if (lfeOn_) allZero = allZero && channels_[kLfe].fineSnr == 0;
    }
    if (allZero) {
        channel.bap.fill(0);
        return;
    }
    const int slowDecay = ac3::kSlowDecay[sdcycod_];
    const int fastDecay = ac3::kFastDecay[fdcycod_];
    const int slowGain = ac3::kSlowGain[sgaincod_];
    const int dbKnee = ac3::kDbPerBit[dbpbcod_];
    const int floor = ac3::kFloor[floorcod_];
    const int fastGain = ac3::kFastGain[channel.fastGainCode];
    const int snrOffset = (((coarseSnr_ - 15) << 4) + channel.fineSnr) << 2;

    auto& psd = channel.psd;
    for (int bin = start; bin < end; ++bin)
        psd[bin] = static_cast<std::int16_t>(3072 - (channel.exponents[bin] << 7));

    auto& bandPsd = channel.bandPsd;
    {
        int j = start;
        int k = ac3::kBinToBand[start];
        int lastBin = 0;
        do {
            lastBin = std::min(ac3::kBandStart[k] + ac3::kBandSize[k], end);
            int sum = psd[j++];
            for (; j < lastBin; ++j)
                sum = LogAdd(sum, psd[j]);
            bandPsd[k] = static_cast<std::int16_t>(sum);
            ++k;
        } while (end > lastBin);
    }

    const int bandStart = ac3::kBinToBand[start];
    const int bandEnd = ac3::kBinToBand[end - 1] + 1;
    std::array<int, 50> excite{};
    int fastLeak = 0;
    int slowLeak = 0;
    int begin = 0;
    if (bandStart == 0) {
        int lowComp = CalcLowComp(0, bandPsd[0], bandPsd[1], 0);
        excite[0] = bandPsd[0] - fastGain - lowComp;
        lowComp = CalcLowComp(lowComp, bandPsd[1], bandPsd[2], 1);
        excite[1] = bandPsd[1] - fastGain - lowComp;
        begin = 7;
        for (int bin = 2; bin < 7; ++bin) {
            if (bandEnd != 7 || bin != 6) lowComp = CalcLowComp(lowComp, bandPsd[bin], bandPsd[bin + 1], bin);
            fastLeak = bandPsd[bin] - fastGain;
            slowLeak = bandPsd[bin] - slowGain;
            excite[bin] = fastLeak - lowComp;
            if ((bandEnd != 7 || bin != 6) && bandPsd[bin] <= bandPsd[bin + 1]) {
                begin = bin + 1;
                break;
            }
        }
        for (int bin = begin; bin < std::min(bandEnd, 22); ++bin) {
            if (bandEnd != 7 || bin != 6) lowComp = CalcLowComp(lowComp, bandPsd[bin], bandPsd[bin + 1], bin);
            fastLeak = std::max(fastLeak - fastDecay, bandPsd[bin] - fastGain);
            slowLeak = std::max(slowLeak - slowDecay, bandPsd[bin] - slowGain);
            excite[bin] = std::max(fastLeak - lowComp, slowLeak);
        }
        begin = 22;
    } else {
        fastLeak = (couplingFastLeak_ << 8) + 768;
        slowLeak = (couplingSlowLeak_ << 8) + 768;
        begin = bandStart;
    }
    for (int bin = begin; bin < bandEnd; ++bin) {
        fastLeak = std::max(fastLeak - fastDecay, bandPsd[bin] - fastGain);
        slowLeak = std::max(slowLeak - slowDecay, bandPsd[bin] - slowGain);
        excite[bin] = std::max(fastLeak, slowLeak);
    }

    auto& mask = channel.mask;
    for (int bin = bandStart; bin < bandEnd; ++bin) {
        if (bandPsd[bin] < dbKnee) excite[bin] += (dbKnee - bandPsd[bin]) >> 2;
        mask[bin] =
            static_cast<std::int16_t>(std::max(excite[bin], int{ac3::kHearingThreshold[fscod_][bin]}));
    }
    if (channel.deltaMode == 0 || channel.deltaMode == 1) {
        int band = 0;
        for (int seg = 0; seg < channel.deltaSegments; ++seg) {
            band += channel.deltaOffset[seg];
            const int value = channel.deltaValue[seg];
            const int delta = value >= 4 ? (value - 3) << 7 : (value - 4) << 7;
            for (int k = 0; k < channel.deltaLength[seg] && band < ac3::kBands; ++k, ++band)
                mask[band] = static_cast<std::int16_t>(mask[band] + delta);
        }
    }

    int i = start;
    int j = ac3::kBinToBand[start];
    int lastBin = 0;
    do {
        lastBin = std::min(ac3::kBandStart[j] + ac3::kBandSize[j], end);
        int m = mask[j] - snrOffset - floor;
        if (m < 0) m = 0;
        m = (m & 0x1fe0) + floor;
        for (; i < lastBin; ++i) {
            const int address = std::clamp((psd[i] - m) >> 5, 0, 63);
            channel.bap[i] = ac3::kBitAllocPointer[address];
        }
        ++j;
    } while (end > lastBin);
}

template <bool Dither>
bool Ac3Decoder::UnpackBins(const Channel& channel, double* coefficients, int start, int end) {
    // No data-dependent branch per bin: the allocation pointer changes from bin to bin without pattern, so
    // a jump on it would mispredict often. Each bin finds its code's bit offset through a table of group
    // steps (a grouped code at the bin that opens its group, the bins that share it reading the same bits)
    // and reads and scales the code through tables.
    start = std::max(start, 0);
    end = std::min(end, 256);
    if (start >= end) return true;
    const std::uint8_t* bap = channel.bap.data();
    const std::int8_t* exponents = channel.exponents.data();
    std::array<std::uint32_t, 256> offsets;
    std::array<std::uint8_t, 256> zeros;  // the bins of pointer 0, which read nothing, for the dither
    int zeroCount = 0;
    const std::size_t first = bits_.Position();
    std::uint32_t bit = static_cast<std::uint32_t>(first);
    int state = groupState_;
    std::array<std::uint32_t, 4> groupOffsets = groupOffsets_;
    std::uint32_t invalid = 0;
    const auto unpack = [&](auto read) {
        for (int bin = start; bin < end; ++bin) {
            const int pointer = bap[bin] & 15;
            const GroupStep& step = kGroupSteps[static_cast<std::size_t>(state + pointer)];
            state = step.next;
            // A mask rather than a condition, which the compiler may turn into a branch.
            const auto shares = static_cast<std::uint32_t>(step.shares);
            const std::uint32_t offset = (groupOffsets[step.kind] & shares) | (bit & ~shares);
            groupOffsets[step.kind] = offset;
            offsets[static_cast<std::size_t>(bin)] = offset;
            bit += step.advance;
            zeros[static_cast<std::size_t>(zeroCount)] = static_cast<std::uint8_t>(bin);
            zeroCount += pointer == 0;

            const CodeInfo& info = kCodeInfo[static_cast<std::size_t>(pointer)];
            const std::uint64_t bits = read(offset);
            const auto code = static_cast<std::uint32_t>(bits >> info.codeShift);
            invalid |= code > info.maxCode ? 1u : 0u;
            const double level = kQuantizedLevels[step.levels + code * info.levelStride];
            // A plain mantissa kept at the top of a signed 64-bit number: exactly its value times 2^63.
            const double plain =
                static_cast<double>(static_cast<std::int64_t>(bits & info.plainMask)) * 0x1p-63;
            coefficients[bin] = (level + plain) * kExponentScale[exponents[bin]];
        }
    };
    // The reads stay within the buffer, whose bytes past the frame are zeros, when the channel's codes
    // (16 bits a bin at most) start early enough; otherwise each is read bit by bit.
    const std::size_t size = static_cast<std::size_t>(frameSize_);
    const std::uint8_t* data = frame_.data();
    if (first / 8 + 256 * 16 / 8 + 8 <= frame_.size())
        unpack([data](unsigned offset) { return BitsFrom(data, offset); });
    else
        unpack([data, size](unsigned offset) { return BitsFromBounded(data, size, offset); });
    groupState_ = state;
    groupOffsets_ = groupOffsets;
    if (invalid != 0) {
        // Refused; the dither moves on only over the bins before the first invalid code, as it always has.
        std::uint32_t ditherState = ditherState_;
        for (int bin = start; bin < end; ++bin) {
            const int pointer = bap[bin] & 15;
            if (pointer == 0) {
                if (Dither) DitherStep(ditherState);
                continue;
            }
            const std::uint64_t bits = BitsFromBounded(data, size, offsets[static_cast<std::size_t>(bin)]);
            if ((bits >> (64 - kCodeBits[pointer])) > kMaxCode[pointer]) break;
        }
        ditherState_ = ditherState;
        return false;
    }
    // The bins of pointer 0 in order, so the dither keeps its sequence.
    std::uint32_t ditherState = ditherState_;
    for (int i = 0; i < zeroCount; ++i) {
        const int bin = zeros[static_cast<std::size_t>(i)];
        coefficients[bin] =
            Dither ? DitherStep(ditherState) * (1.0 / 32768) * kExponentScale[exponents[bin]] : 0.0;
    }
    ditherState_ = ditherState;
    bits_.Skip(bit - first);
    return true;
}

bool Ac3Decoder::UnpackChannel(int index, std::array<double, 256>& coefficients, int start, int end,
                               bool dither) {
    const Channel& channel = channels_[index];
    return dither ? UnpackBins<true>(channel, coefficients.data(), start, end)
                  : UnpackBins<false>(channel, coefficients.data(), start, end);
}

bool Ac3Decoder::UnpackMantissas() {
    groupState_ = 0;
    bool couplingDone = false;
    for (int ch = 0; ch < fullChannels_; ++ch) {
        filledBins_[ch] = std::clamp(channels_[ch].end, 0, 256);
        if (!UnpackChannel(ch, coefficients_[ch], 0, channels_[ch].end, dither_[ch])) return false;
        if (couplingInUse_ && inCoupling_[ch]) {
            if (!couplingDone) {
                // Dither is applied per channel in Decouple; the shared mantissas are read without it.
                couplingMantissas_.fill(0.0);
                if (!UnpackChannel(kCoupling, couplingMantissas_, couplingStartBin_, couplingEndBin_, false))
                    return false;
                couplingDone = true;
            }
            Decouple(ch);
        }
    }
    if (lfeOn_) {
        filledBins_[kLfe] = 7;
        if (!UnpackChannel(kLfe, coefficients_[kLfe], 0, 7, false)) return false;
    }
    return true;
}

void Ac3Decoder::Decouple(int ch) {
    const Channel& coupling = channels_[kCoupling];
    filledBins_[ch] = std::max(filledBins_[ch], std::min(couplingStartBin_ + couplingSubbands_ * 12, 256));
    for (int sub = 0; sub < couplingSubbands_; ++sub) {
        const int band = subbandToBand_[sub];
        double coordinate = couplingCoords_[ch][band];
        if (acmod_ == 2 && ch == 1 && phaseFlagsInUse_ && phaseFlags_[band]) coordinate = -coordinate;
        const int first = couplingStartBin_ + sub * 12;
        if (!dither_[ch]) {
            for (int bin = first; bin < first + 12; ++bin)
                coefficients_[ch][bin] = couplingMantissas_[bin] * coordinate;
            continue;
        }
        for (int bin = first; bin < first + 12; ++bin) {
            double value = couplingMantissas_[bin];
            if (coupling.bap[bin] == 0)
                value = DitherStep(ditherState_) / 32768.0 * kExponentScale[coupling.exponents[bin]];
            coefficients_[ch][bin] = value * coordinate;
        }
    }
}

void Ac3Decoder::Rematrix() {
    static constexpr std::array<int, 5> kBandEdges = {13, 25, 37, 61, 253};
    for (int band = 0; band < rematrixBands_; ++band) {
        if (!rematrixFlags_[band]) continue;
        int end = kBandEdges[band + 1];
        if (couplingInUse_) end = std::min(end, couplingStartBin_);
        for (int bin = kBandEdges[band]; bin < end; ++bin) {
            const double left = coefficients_[0][bin];
            const double right = coefficients_[1][bin];
            coefficients_[0][bin] = left + right;
            coefficients_[1][bin] = left - right;
        }
    }
}

Ac3Decoder::DownmixPlan Ac3Decoder::PlanDownmix(int acmod, int cmixlev, bool lfeOn) {
    DownmixPlan plan;
    auto& [l, r, s] = plan.weights;
    switch (acmod) {
        case 0:
        case 1:
            l[0] = 0.7071;
            break;
        case 2:
            plan.lines = 2;
            l[0] = r[1] = 1.0;
            break;
        case 3:
            plan.lines = 2;
            l[0] = r[2] = 0.4143;
            l[1] = r[1] = kCentreMix[cmixlev];
            break;
        case 4:
            plan.lines = 3;
            l[0] = r[1] = 0.5857;
            s[2] = 1.0;
            plan.surround = 0.4143;
            break;
        case 5:
            plan.lines = 3;
            l[0] = r[2] = 0.4143;
            l[1] = r[1] = 0.2928;
            s[3] = 1.0;
            plan.surround = 0.2928;
            break;
        case 6:
            plan.lines = 3;
            l[0] = r[1] = 0.4143;
            s[2] = s[3] = 1.0;
            plan.surround = 0.2928;
            break;
        default:
            plan.lines = 3;
            l[0] = r[2] = 0.3204;
            l[1] = r[1] = 0.2265;
            if (lfeOn) l[5] = r[5] = 0.2265;
            s[3] = s[4] = 1.0;
            plan.surround = 0.2265;
            break;
    }
    return plan;
}

void Ac3Decoder::Downmix(int block, const DownmixPlan& plan) {
    // The surround line's filter runs sample by sample; the rest two samples at a time.
    alignas(16) std::array<double, 256> surround;  // filled below in either case
    if (plan.surround != 0.0) {
        // The surround low-pass filter (second order), its state in locals for the loop; two samples a turn,
        // so the state moves along once per pair.
        const auto filter = [](double x, double x1, double x2, double y1, double y2) {
            return 0.12531781 * (x + 2 * x1 + x2) + 0.77997062 * y1 - 0.28124186 * y2;
        };
        double x1 = surroundX1_, x2 = surroundX2_, y1 = surroundY1_, y2 = surroundY2_;
        for (int n = 0; n < 256; n += 2) {
            const double xa = pcm_[2][n], xb = pcm_[2][n + 1];
            const double ya = filter(xa, x1, x2, y1, y2);
            const double yb = filter(xb, xa, x1, ya, y1);
            x2 = xa, x1 = xb, y2 = ya, y1 = yb;
            surround[n] = plan.surround * ya;
            surround[n + 1] = plan.surround * yb;
        }
        surroundX1_ = x1, surroundX2_ = x2, surroundY1_ = y1, surroundY2_ = y2;
    } else {
        surround.fill(0.0);
    }
    const double* left = pcm_[0].data();
    const double* right = pcm_[plan.lines > 1 ? 1 : 0].data();
    std::int16_t* out = outputFrame_.data() + block * 512;
    const __m128d gain = _mm_set1_pd(kOutputScale);
    const __m128d low = _mm_set1_pd(-32768.0), high = _mm_set1_pd(32767.0);
    // Clamped first, so the conversion (to nearest, halves to even) cannot overflow.
    const auto toInt = [&](__m128d v) { return _mm_cvtpd_epi32(_mm_min_pd(_mm_max_pd(v, low), high)); };
    for (int n = 0; n < 256; n += 4) {
        const __m128d s01 = _mm_load_pd(&surround[n]), s23 = _mm_load_pd(&surround[n + 2]);
        const __m128i l =
            _mm_unpacklo_epi64(toInt(_mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(left + n), s01), gain)),
                               toInt(_mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(left + n + 2), s23), gain)));
        const __m128i r =
            _mm_unpacklo_epi64(toInt(_mm_mul_pd(_mm_add_pd(_mm_loadu_pd(right + n), s01), gain)),
                               toInt(_mm_mul_pd(_mm_add_pd(_mm_loadu_pd(right + n + 2), s23), gain)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * n),
                         _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r)));
    }
}

bool Ac3Decoder::CheckBlock() const {
    for (int ch = 0; ch < fullChannels_; ++ch)
        if (channels_[ch].end > 253) return false;
    if (couplingInUse_ && (channels_[kCoupling].end > 253 || couplingStartBin_ >= couplingEndBin_))
        return false;
    return true;
}
