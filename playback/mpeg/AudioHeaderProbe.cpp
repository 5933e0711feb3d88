/*
 * Reads stream properties from the first bytes of an MPEG audio or AC-3 frame without decoding it.
 * MPEG headers arrive as one 32-bit word with the first byte on top and go through
 * IsMpegAudioHeader, then ParseMpegAudioHeader; ParseAc3Header does both steps itself.
 */
#include "playback/mpeg/AudioHeaderProbe.h"

#include <array>

#include "playback/audio/Ac3Tables.h"
#include "playback/audio/MpegAudioTables.h"

bool IsMpegAudioHeader(std::uint32_t header) {
    return (header & 0xFFF00000u) == 0xFFF00000u && ((header >> 17) & 3) != 0 &&
           ((header >> 12) & 15) != 15 && ((header >> 10) & 3) != 3;
}

// Call only after IsMpegAudioHeader has accepted the word: sample-rate index 3 would read past
// kRates.
AudioHeaderInfo ParseMpegAudioHeader(std::uint32_t header) {
    static constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
    const bool lowSamplingFrequency = ((header >> 19) & 1) == 0;
    AudioHeaderInfo info;
    info.layer = 4 - static_cast<int>((header >> 17) & 3);
    info.bitRate = mpa::BitRateKbps(lowSamplingFrequency, info.layer, static_cast<int>((header >> 12) & 15));
    info.sampleRate = kRates[(header >> 10) & 3] >> (lowSamplingFrequency ? 1 : 0);
    info.channels = ((header >> 6) & 3) == 3 ? 1 : 2;
    return info;
}

// On failure info is left untouched.
bool ParseAc3Header(const std::uint8_t* bytes, std::size_t length, AudioHeaderInfo& info) {
    static constexpr std::array<int, 3> kRates = {48000, 44100, 32000};
    static constexpr std::array<int, 8> kFullBandChannels = {2, 1, 2, 3, 3, 4, 4, 5};
    // Sync word, CRC and fscod/frmsizecod (5 bytes) and at most 3 more bytes of bit-stream information.
    if (length < 8 || bytes[0] != 0x0B || bytes[1] != 0x77) return false;
    const int fscod = bytes[4] >> 6;
    const int frmsizecod = bytes[4] & 0x3F;
    if (fscod == 3 || frmsizecod >= ac3::kFrameSizeCodes) return false;
    std::uint32_t bits = (std::uint32_t{bytes[5]} << 16) | (std::uint32_t{bytes[6]} << 8) | bytes[7];
    int used = 0;
    // Takes fields from the top of the 24-bit window, so skipped fields must be taken too. At most
    // 16 bits are used.
    const auto take = [&](int count) {
        used += count;
        return static_cast<int>((bits >> (24 - used)) & ((1u << count) - 1));
    };
    const int bsid = take(5);
    if (bsid > 10) return false;  // the enhanced syntax is not AC-3
    take(3);                      // bsmod
    const int acmod = take(3);
    if ((acmod & 1) && acmod != 1) take(2);  // cmixlev
    if (acmod & 4) take(2);                  // surmixlev
    if (acmod == 2) take(2);                 // dsurmod
    // Bytes 0x40 0xE1 give bsid 8, acmod 7 and lfeon 1: 5 + 1 = 6 channels.
    const int lfeon = take(1);
    info.sampleRate = kRates[fscod];
    info.layer = 0;
    info.bitRate = ac3::BitRateKbps(frmsizecod) * 1000;
    info.channels = kFullBandChannels[acmod] + lfeon;
    return true;
}
