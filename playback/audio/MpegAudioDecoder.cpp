/*
 * Turns an MPEG audio byte stream, delivered in pieces of any size, into interleaved 16-bit
 * stereo. Decode loops over GatherFrame, which hunts for a header, collects the frame body and
 * points bits_ at it; the layer routine reads that body and sends each time step of 32 subbands
 * through SynthesizeGroup into pcm_, from where Decode copies the frame out. The search register,
 * the partly filled frame and the filter history live in members, so a frame may start in one call
 * and end in a later one. pairs_ carries a frame's outcome back to Decode: zero means nothing to
 * copy.
 */
#include "playback/audio/MpegAudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "playback/audio/MpegAudioTables.h"

namespace {

// Splits each grouped code into three digits of the given base, lowest first, and centres them on
// zero. With base 3, code 14 gives the remainders 2, 1, 1 and so the entry {1, 0, 0}. Codes from
// base^3 up (27 to 31 in a 5-bit field) also get digits in range, because what is left of the code
// is dropped.
template <std::size_t N>
void BuildGrouping(std::array<std::array<std::int8_t, 3>, N>& table, int base) {
    for (std::size_t n = 0; n < N; ++n) {
        int code = static_cast<int>(n);
        for (int digit = 0; digit < 3; ++digit) {
            table[n][digit] = static_cast<std::int8_t>(code % base - (base - 1) / 2);
            code /= base;
        }
    }
}

// 65,534 / L: the requantization factor of an L-level quantizer in units that make 32,767 full scale.
float LevelFactor(int levels) {
    return static_cast<float>(65534.0 / levels);
}

// The smallest width with more codes than levels: 7 levels take 3 bits, 65,535 take 16.
int CodeBits(int levels) {
    int bits = 0;
    while ((1 << bits) < levels + 1)
        ++bits;
    return bits;
}

}  // namespace

MpegAudioDecoder::MpegAudioDecoder() {
    Init();
}

void MpegAudioDecoder::Init() {
    pending_ = 0;
    framePending_ = false;
    // No byte of this filler is 0xFF, so four fresh bytes must arrive before a header can match.
    register_ = 0x88888888;
    header_ = {};
    BuildGrouping(group3_, 3);
    BuildGrouping(group5_, 5);
    BuildGrouping(group9_, 9);
    // Three steps halve the factor: index 0 is 2.0, index 3 is 1.0, index 6 is 0.5. Entry 63 lies
    // outside the formula and is set to silence, so every 6-bit index has a value.
    for (int i = 0; i < 63; ++i)
        scaleFactors_[i] = static_cast<float>(2.0 * std::pow(2.0, -i / 3.0));
    scaleFactors_[63] = 0.0f;
}

// Besides the 12 sync bits, three reserved codes must be absent, which weeds out chance matches in
// other data. Bit-rate index 0 passes here and is dealt with in GatherFrame.
bool MpegAudioDecoder::IsHeader(const std::uint8_t b[4]) {
    return b[0] == 0xFF && (b[1] & 0xF0) == 0xF0 && ((b[1] >> 1) & 3) != 0 && (b[2] >> 4) != 15 &&
           ((b[2] >> 2) & 3) != 3;
}

MpegAudioHeader MpegAudioDecoder::ParseHeader(const std::uint8_t b[4]) {
    static constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
    MpegAudioHeader h;
    h.lowSamplingFrequency = ((b[1] >> 3) & 1) == 0;
    h.layer = 4 - ((b[1] >> 1) & 3);
    h.crcPresent = (b[1] & 1) == 0;
    h.bitRateIndex = b[2] >> 4;
    h.bitRateKbps = mpa::BitRateKbps(h.lowSamplingFrequency, h.layer, h.bitRateIndex);
    h.sampleRateIndex = (b[2] >> 2) & 3;
    h.sampleRate = h.sampleRateIndex < 3 ? kRates[h.sampleRateIndex] >> (h.lowSamplingFrequency ? 1 : 0) : 0;
    h.padding = ((b[2] >> 1) & 1) != 0;
    h.mode = b[3] >> 6;
    h.modeExtension = (b[3] >> 4) & 3;
    h.channels = h.mode == 3 ? 1 : 2;
    // Leaving here also keeps a zero sample rate out of the divisions below.
    if (h.sampleRate == 0 || h.bitRateKbps == 0) return h;
    const int pad = h.padding ? 1 : 0;
    if (h.layer == 1)
        h.frameLength = (12000 * h.bitRateKbps / h.sampleRate) * 4 + 4 * pad;
    else if (h.layer == 2 || !h.lowSamplingFrequency)
        h.frameLength = 144000 * h.bitRateKbps / h.sampleRate + pad;
    else
        h.frameLength = 72000 * h.bitRateKbps / h.sampleRate + pad;
    return h;
}

// Can be resumed: on None the input ran out, and register_ or pending_ holds the progress for the
// next call. On Frame, bits_ is ready for the layer routines.
MpegAudioDecoder::Gathered MpegAudioDecoder::GatherFrame(const std::uint8_t*& pos, const std::uint8_t* end,
                                                         int& firstFrameOffset) {
    if (!framePending_) {
        for (;;) {
            // New bytes enter the register at the top, so the oldest of the four is in the low
            // eight bits.
            const std::uint8_t bytes[4] = {
                static_cast<std::uint8_t>(register_), static_cast<std::uint8_t>(register_ >> 8),
                static_cast<std::uint8_t>(register_ >> 16), static_cast<std::uint8_t>(register_ >> 24)};
            if (IsHeader(bytes)) {
                header_ = ParseHeader(bytes);
                break;
            }
            // One byte at a time: no possible header start is ever skipped.
            if (pos == end) return Gathered::None;
            register_ = (register_ >> 8) | (std::uint32_t{*pos++} << 24);
        }
        // A frame whose header came in an earlier call skips this block, so its pairs count
        // towards the offset of the first new one.
        if (firstHeaderOfCall_) {
            firstHeaderOfCall_ = false;
            firstFrameOffset = outputValues_ / 2;
        }
        if (header_.frameLength - 4 < 1)
            return Gathered::Stop;  // free format: the header stays and the decoder yields nothing more
        framePending_ = true;
        pending_ = 0;
    }
    // The four header bytes were consumed by the search, so only the rest of the frame is copied.
    // A body larger than frame_ is cut, and its surplus bytes go through the next header search.
    const int need = std::min(header_.frameLength - 4, static_cast<int>(frame_.size()));
    const int take = static_cast<int>(std::min<std::ptrdiff_t>(need - pending_, end - pos));
    std::memcpy(frame_.data() + pending_, pos, static_cast<std::size_t>(take));
    pos += take;
    pending_ += take;
    if (pending_ < need) return Gathered::None;
    // The two CRC bytes are stepped over, not checked.
    const int skip = header_.crcPresent ? 2 : 0;
    bits_.Reset(frame_.data() + skip, static_cast<std::size_t>(std::max(0, need - skip)));
    // Without the refill, the header just used would match again on the next pass.
    register_ = 0x88888888;
    pending_ = 0;
    framePending_ = false;
    return Gathered::Frame;
}

int MpegAudioDecoder::Decode(std::uint8_t* output, int& firstFrameOffset, int capacity,
                             const std::uint8_t* input, std::size_t length) {
    outputValues_ = 0;
    firstFrameOffset = 0;
    firstHeaderOfCall_ = true;
    const std::uint8_t* pos = input;
    const std::uint8_t* end = input + length;
    for (;;) {
        const Gathered gathered = GatherFrame(pos, end, firstFrameOffset);
        if (gathered != Gathered::Frame) break;
        // Must be cleared per frame: no branch below decodes Layer III, which would otherwise
        // repeat the previous count.
        pairs_ = 0;
        if (header_.layer == 1)
            DecodeLayer1();
        else if (header_.layer == 2 && !DecodeLayer2())
            continue;
        if (pairs_ == 0) continue;  // Layer III and skipped frames
        const int bytes = pairs_ * 4;
        // Values are two bytes and pairs four, so a Layer II frame needs 1,152 * 4 = 4,608 free
        // bytes.
        if (outputValues_ * 2 + bytes > capacity) return capacity;
        std::memcpy(output + outputValues_ * 2, pcm_.data(), static_cast<std::size_t>(bytes));
        outputValues_ += pairs_ * 2;
    }
    return outputValues_ * 2;
}

void MpegAudioDecoder::SynthesizeGroup(const std::array<std::array<float, 32>, 2>& values, int pairOffset) {
    std::int16_t* out = pcm_.data() + pairOffset * 2;
    if (header_.channels == 1) {
        synth_.Synthesize(0, values[0], out, 2);
        for (int j = 0; j < 32; ++j)
            out[2 * j + 1] = out[2 * j];
    } else {
        synth_.Synthesize(0, values[0], out, 2);
        synth_.Synthesize(1, values[1], out + 1, 2);
    }
    // Both channels write to the same slot, so the move comes once, after the last of them; a move
    // per channel would leave gaps in both histories.
    synth_.Advance();
}

// The body holds all allocations, then the scale factors, then 12 time steps of samples. Nothing
// marks the positions, so the loops must read in exactly this order.
void MpegAudioDecoder::DecodeLayer1() {
    const int channels = header_.channels;
    // In joint stereo the channels share samples from this subband up: extensions 0 to 3 give 4,
    // 8, 12 and 16. A bound of 32 shares none.
    const int bound = header_.mode == 1 ? header_.modeExtension * 4 + 4 : 32;
    std::array<std::array<int, 32>, 2> allocation{};
    std::array<std::array<float, 32>, 2> scale{};
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch) {
            if (sb >= bound && ch == 1) {
                allocation[1][sb] = allocation[0][sb];
                continue;
            }
            const int code = static_cast<int>(bits_.GetBits(4));
            allocation[ch][sb] = code == 15 ? 0 : code;  // 15 is forbidden: the subband is silent
        }
    // Shared subbands still carry a scale factor for each channel, and silent ones carry none.
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (allocation[ch][sb]) scale[ch][sb] = scaleFactors_[bits_.GetBits(6)];
    std::array<std::array<float, 32>, 2> values{};
    for (int s = 0; s < 12; ++s) {
        for (int sb = 0; sb < 32; ++sb) {
            for (int ch = 0; ch < channels; ++ch) {
                const int a = allocation[ch][sb];
                if (a == 0) {
                    values[ch][sb] = 0;
                    continue;
                }
                if (sb >= bound && ch == 1) continue;  // shared sample, scaled below
                // Allocation 1 means 2-bit codes and 3 levels: codes 0, 1, 2 become -1, 0, 1, in
                // steps of 65,534 / 3, about 21,845, before the scale factor.
                const int n = a + 1;
                const int code = static_cast<int>(bits_.GetBits(n));
                const float requantized =
                    static_cast<float>(code - ((1 << (n - 1)) - 1)) * LevelFactor((1 << n) - 1);
                values[ch][sb] = requantized * scale[ch][sb];
                if (sb >= bound && channels == 2) values[1][sb] = requantized * scale[1][sb];
            }
        }
        SynthesizeGroup(values, s * 32);
    }
    pairs_ = 384;
}

bool MpegAudioDecoder::DecodeLayer2() {
    const int channels = header_.channels;
    const mpa::AllocationTable* table = mpa::SelectLayer2Table(
        header_.lowSamplingFrequency, header_.sampleRate, header_.bitRateKbps, channels);
    if (!table) return false;
    AudioBitReader bits = bits_;  // a local for the loops, so it stays in registers
    const int sblimit = table->sblimit;
    const int bound = std::min(header_.mode == 1 ? header_.modeExtension * 4 + 4 : 32, sblimit);
    std::array<std::array<int, 32>, 2> levels{};
    for (int sb = 0; sb < sblimit; ++sb) {
        const auto& entry = table->subbands[sb];
        for (int ch = 0; ch < channels; ++ch) {
            if (sb >= bound && ch == 1) {
                levels[1][sb] = levels[0][sb];
                continue;
            }
            // A code of `bits` bits always lies inside the entry's 2^bits levels.
            levels[ch][sb] = entry.levels[bits.GetBits(entry.bits) & 15];
        }
    }
    // Selects how many scale factors are sent for the three parts of the frame: three for 0, two
    // for 1 and 3, one for 2. All selectors precede the first scale factor.
    std::array<std::array<int, 32>, 2> scfsi{};
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (levels[ch][sb]) scfsi[ch][sb] = static_cast<int>(bits.GetBits(2));
    std::array<std::array<std::array<float, 3>, 32>, 2> scale{};
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch) {
            if (!levels[ch][sb]) continue;
            auto& sf = scale[ch][sb];
            switch (scfsi[ch][sb]) {
                case 0:
                    for (auto& part : sf)
                        part = scaleFactors_[bits.GetBits(6)];
                    break;
                case 1:
                    sf[0] = sf[1] = scaleFactors_[bits.GetBits(6)];
                    sf[2] = scaleFactors_[bits.GetBits(6)];
                    break;
                case 2:
                    sf[0] = sf[1] = sf[2] = scaleFactors_[bits.GetBits(6)];
                    break;
                default:
                    sf[0] = scaleFactors_[bits.GetBits(6)];
                    sf[1] = sf[2] = scaleFactors_[bits.GetBits(6)];
                    break;
            }
        }
    // Subbands from sblimit up are not written below and keep this zero.
    std::array<std::array<std::array<float, 32>, 2>, 3> values{};
    // A granule carries three successive samples of each subband, so three time steps fill up
    // together before synthesis: 12 * 3 * 32 = 1,152 pairs. The scale factor part changes every
    // four granules.
    for (int granule = 0; granule < 12; ++granule) {
        const int part = granule / 4;
        for (int sb = 0; sb < sblimit; ++sb) {
            for (int ch = 0; ch < channels; ++ch) {
                const int l = levels[ch][sb];
                if (l == 0) {
                    for (auto& v : values)
                        v[ch][sb] = 0;
                    continue;
                }
                if (sb >= bound && ch == 1) continue;  // shared codes, scaled per channel below
                std::array<int, 3> codes{};
                // These level counts pack three samples into one code: 27, 125 and 729
                // combinations fit 5, 7 and 10 bits, where separate codes would take 6, 9 and 12.
                if (l == 3 || l == 5 || l == 9) {
                    const std::array<std::int8_t, 3>* digits = nullptr;
                    if (l == 3)
                        digits = &group3_[bits.GetBits(5) & 31];
                    else if (l == 5)
                        digits = &group5_[bits.GetBits(7) & 127];
                    else
                        digits = &group9_[bits.GetBits(10) & 1023];
                    for (int s = 0; s < 3; ++s)
                        codes[s] = (*digits)[s];
                } else {
                    const int n = CodeBits(l);
                    // Subtracting the middle code centres the range: with 7 levels, codes 0 to 6
                    // become -3 to 3.
                    for (int s = 0; s < 3; ++s)
                        codes[s] = static_cast<int>(bits.GetBits(n)) - ((1 << (n - 1)) - 1);
                }
                const bool shared = sb >= bound && channels == 2;
                const float factor = LevelFactor(l);
                for (int s = 0; s < 3; ++s) {
                    const float requantized = static_cast<float>(codes[s]) * factor;
                    values[s][ch][sb] = requantized * scale[ch][sb][part];
                    if (shared) values[s][1][sb] = requantized * scale[1][sb][part];
                }
            }
        }
        // The filter history depends on the steps going in by time.
        for (int s = 0; s < 3; ++s)
            SynthesizeGroup(values[s], (granule * 3 + s) * 32);
    }
    bits_ = bits;
    pairs_ = 1152;
    return true;
}
