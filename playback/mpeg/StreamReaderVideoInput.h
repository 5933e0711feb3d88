// The MPEG stream reader as the video decoder's input: the decoder's start codes are written as values (00 00
// 01 B8 is 0x1B8, the newest history byte lowest), the reader's in memory byte order.
#pragma once

#include "playback/mpeg/MpegStreamReader.h"
#include "playback/mpeg/MpegVideoInput.h"

namespace mpeg {

class StreamReaderVideoInput final : public MpegVideoInput {
  public:
    explicit StreamReaderVideoInput(CMpegStreamReader& reader) : m_reader(reader) {}

    std::uint32_t ReadWord32() override;
    bool FindStartCode(std::uint32_t pattern, std::uint32_t history) override;
    void EnableDemux() override { m_reader.EnableDemux(); }
    // -1: the stream from its start; else the reader at that file position.
    void Restart(std::int64_t position) override;

  private:
    // The decoder sets skipAudio on the input; the reader keeps its own.
    void PassSkipAudio() { m_reader.skipAudio = skipAudio ? 1 : 0; }

    CMpegStreamReader& m_reader;
};

}  // namespace mpeg
