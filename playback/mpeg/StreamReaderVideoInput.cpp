/*
 * Forwards the decoder's reads, searches and restarts to the stream reader, handing over skipAudio
 * before each call and refreshing packetPos after a read or search.
 */
#include "playback/mpeg/StreamReaderVideoInput.h"

namespace mpeg {

std::uint32_t StreamReaderVideoInput::ReadWord32() {
    PassSkipAudio();
    const std::uint32_t word = m_reader.ReadWord32();
    packetPos = m_reader.PacketPos();
    return word;
}

// Only three history bytes count: 0xAABBCC reaches the reader as 0xCCBBAA, and pattern 0x1B8 as
// 0xB8010000.
bool StreamReaderVideoInput::FindStartCode(std::uint32_t pattern, std::uint32_t history) {
    PassSkipAudio();
    // Oldest history byte lowest, as the reader takes it.
    const bool found =
        m_reader.FindStartCode(__builtin_bswap32(pattern), __builtin_bswap32(history & 0xFFFFFF) >> 8) != 0;
    packetPos = m_reader.PacketPos();
    return found;
}

void StreamReaderVideoInput::Restart(std::int64_t position) {
    PassSkipAudio();
    // Any negative position rewinds, not just -1.
    if (position < 0)
        m_reader.Rewind();
    else
        m_reader.SeekTo(position, true);
}

}  // namespace mpeg
