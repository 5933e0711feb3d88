#include "playback/audio/Ac3Decoder.h"

#include <algorithm>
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

// Level of a code of an L-level symmetric quantizer (A/52 Tables 7.19 to 7.23).
template <int Levels>
constexpr std::array<double, Levels> MakeLevels() {
    std::array<double, Levels> levels{};
    for (int code = 0; code < Levels; ++code)
        levels[code] = static_cast<double>(2 * code - (Levels - 1)) / Levels;
    return levels;
}
template <int Levels>
constexpr std::array<double, Levels> kLevels = MakeLevels<Levels>();

// The level of a code of an L-level quantizer, from a table (the codes are checked before).
template <int Levels>
double Level(int code) {
    return kLevels<Levels>[code];
}

// The levels a grouped code stands for (A/52 7.3.5), the first mantissa being the code's most significant
// digit in base L: one row per code. A row has four slots and the levels end before the last, so a reader
// that stands at a row's last slot has used its code up (one pointer per quantizer, no count).
struct alignas(32) GroupRow {
    std::array<double, 4> slots{};
};
constexpr int kSpentSlot = 3;
constexpr GroupRow kSpentRow{};

bool Spent(const double* next) {
    return (reinterpret_cast<std::uintptr_t>(next) & (sizeof(GroupRow) - 1)) == kSpentSlot * sizeof(double);
}

template <int Levels, int PerCode>
constexpr auto MakeGroupLevels() {
    int codes = 1;
    for (int i = 0; i < PerCode; ++i)
        codes *= Levels;
    std::array<GroupRow, Levels * Levels*(PerCode == 3 ? Levels : 1)> rows{};
    for (int code = 0; code < codes; ++code)
        for (int i = PerCode - 1, rest = code; i >= 0; --i, rest /= Levels)
            rows[static_cast<std::size_t>(code)].slots[static_cast<std::size_t>(kSpentSlot - PerCode + i)] =
                kLevels<Levels>[rest % Levels];
    return rows;
}
constexpr auto kGroups3 = MakeGroupLevels<3, 3>();
constexpr auto kGroups5 = MakeGroupLevels<5, 3>();
constexpr auto kGroups11 = MakeGroupLevels<11, 2>();

// The first mantissa of a grouped code's row.
template <std::size_t Codes>
const double* FirstOfRow(const std::array<GroupRow, Codes>& rows, unsigned code, int perCode) {
    return rows[code].slots.data() + (kSpentSlot - perCode);
}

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

// Bits of the plain mantissas of allocation pointers 6..15.
constexpr std::array<int, 16> kMantissaBits = {0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};
// 2^(1 - bits): a plain mantissa as a fraction of full scale.
const std::array<double, 16> kMantissaScale = [] {
    std::array<double, 16> scale{};
    for (int bap = 6; bap < 16; ++bap)
        scale[bap] = std::ldexp(1.0, 1 - kMantissaBits[bap]);
    return scale;
}();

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
        bits_.Reset(frame_.data(), static_cast<std::size_t>(size));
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
    // The reader, groups and dither state as locals for the loop, so they stay in registers.
    AudioBitReader bits = bits_;
    MantissaGroups groups = groups_;
    std::uint32_t ditherState = ditherState_;
    const std::uint8_t* bap = channel.bap.data();
    const std::int8_t* exponents = channel.exponents.data();
    // An invalid code leaves the loop through `done` with good still false (a lambda returning instead kept
    // the state in memory).
    bool good = false;
    for (int bin = start; bin < end; ++bin) {
        double mantissa = 0.0;
        const int pointer = bap[bin];
        // The three-level groups, the most common pointer, before the jump through the table.
        if (pointer == 1) {
            if (Spent(groups.next3)) {
                const unsigned code = bits.GetBits(5);
                if (code > 26) goto done;
                groups.next3 = FirstOfRow(kGroups3, code, 3);
            }
            coefficients[bin] = *groups.next3++ * kExponentScale[exponents[bin]];
            continue;
        }
        // Every pointer 0..15 has its case, so the jump needs no range check.
        switch (pointer & 15) {
            case 0:
                if constexpr (Dither) mantissa = DitherStep(ditherState) * (1.0 / 32768);
                break;
            case 1:  // taken above
                break;
            case 2:
                if (Spent(groups.next5)) {
                    const unsigned code = bits.GetBits(7);
                    if (code > 124) goto done;
                    groups.next5 = FirstOfRow(kGroups5, code, 3);
                }
                mantissa = *groups.next5++;
                break;
            case 3: {
                const unsigned code = bits.GetBits(3);
                if (code == 7) goto done;
                mantissa = Level<7>(static_cast<int>(code));
                break;
            }
            case 4:
                if (Spent(groups.next11)) {
                    const unsigned code = bits.GetBits(7);
                    if (code > 120) goto done;
                    groups.next11 = FirstOfRow(kGroups11, code, 2);
                }
                mantissa = *groups.next11++;
                break;
            case 5: {
                const unsigned code = bits.GetBits(4);
                if (code == 15) goto done;
                mantissa = Level<15>(static_cast<int>(code));
                break;
            }
            case 6:
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
            case 12:
            case 13:
            case 14:
            case 15:
                mantissa = bits.GetSigned(kMantissaBits[pointer]) * kMantissaScale[pointer];
                break;
        }
        coefficients[bin] = mantissa * kExponentScale[exponents[bin]];
    }
    good = true;
done:
    bits_ = bits;
    groups_ = groups;
    ditherState_ = ditherState;
    return good;
}

bool Ac3Decoder::UnpackChannel(int index, std::array<double, 256>& coefficients, int start, int end,
                               bool dither) {
    const Channel& channel = channels_[index];
    return dither ? UnpackBins<true>(channel, coefficients.data(), start, end)
                  : UnpackBins<false>(channel, coefficients.data(), start, end);
}

bool Ac3Decoder::UnpackMantissas() {
    groups_.next3 = groups_.next5 = groups_.next11 = kSpentRow.slots.data() + kSpentSlot;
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
