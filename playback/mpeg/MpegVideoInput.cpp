/*
 * Serves a video stream from a byte array in memory. Word reads and pattern searches share one
 * read position, so each continues where the other stopped. Past the data, ReadWord32 goes through
 * ByteAt and gets generated end codes, while FindStartCode just reports failure.
 */
#include "playback/mpeg/MpegVideoInput.h"

#include "core/services/MyError.h"

namespace mpeg {
namespace {

// Bytes of sequence end codes a reader gives after the data before it reports the end of the file.
constexpr std::size_t kTrailingEndCodeBytes = 1 << 16;
constexpr std::uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};

}  // namespace

std::uint8_t MemoryVideoInput::ByteAt(std::size_t position) {
    if (position < m_data.size()) return m_data[position];
    const std::size_t past = position - m_data.size();
    if (past >= kTrailingEndCodeBytes) throw EMyFileEnd();
    // Counting from the end of the data starts the code at its first byte: offsets 0 to 3 give 00
    // 00 01 B7, then it repeats.
    return kSequenceEnd[past % 4];
}

std::uint32_t MemoryVideoInput::ReadWord32() {
    if (m_position + 4 <= m_data.size()) {
        const std::uint8_t* p = m_data.data() + m_position;
        m_position += 4;
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word = (word << 8) | ByteAt(m_position++);
    return word;
}

bool MemoryVideoInput::FindStartCode(std::uint32_t pattern, std::uint32_t history) {
    std::uint32_t window = history & 0xFFFFFF;
    while (m_position < m_data.size()) {
        window = (window << 8) | m_data[m_position++];
        if (window == pattern) return true;
    }
    return false;
}

void MemoryVideoInput::Restart(std::int64_t position) {
    m_position = position < 0 ? 0 : static_cast<std::size_t>(position);
}

}  // namespace mpeg
