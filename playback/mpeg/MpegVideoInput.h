// What the MPEG-1/2 video decoder needs of the stream reader that feeds it, and a reader of a video
// elementary stream held in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace mpeg {

class MpegVideoInput {
  public:
    virtual ~MpegVideoInput() = default;
    // The next four stream bytes, most significant first (video payload only when demultiplexing); sequence
    // end codes after the end of the data.
    virtual std::uint32_t ReadWord32() = 0;
    // Searches forward for the four bytes of `pattern`, the three low bytes of `history` being the bytes just
    // before the read position; true with the read position after them, false when no data is left.
    virtual bool FindStartCode(std::uint32_t pattern, std::uint32_t history) = 0;
    // Switches to returning only the video payload of a program stream.
    virtual void EnableDemux() = 0;
    // Moves back to the start of the data (position -1) or to a file position.
    virtual void Restart(std::int64_t position) = 0;

    bool skipAudio = false;
    std::int64_t packetPos = 0;  // file position of the current video packet's start code
};

// A video elementary stream in memory. After the data it gives sequence end codes, and once a generous
// stretch of them has been read it throws EMyFileEnd, so no caller can loop forever at the end.
class MemoryVideoInput final : public MpegVideoInput {
  public:
    explicit MemoryVideoInput(std::vector<std::uint8_t> data) : m_data(std::move(data)) {}

    std::uint32_t ReadWord32() override;
    bool FindStartCode(std::uint32_t pattern, std::uint32_t history) override;
    void EnableDemux() override {}
    void Restart(std::int64_t position) override;

  private:
    std::uint8_t ByteAt(std::size_t position);

    std::vector<std::uint8_t> m_data;
    std::size_t m_position = 0;
};

}  // namespace mpeg
