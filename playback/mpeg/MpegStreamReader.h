// The byte source of the MPEG-1/2 video decoder and the demultiplexer of MPEG program streams (.mpg, .vob,
// .mod). It reads a byte stream through one 40,960-byte buffer, first in raw mode (every byte is video) and,
// once the decoder meets a pack header, in demux mode, where only the payloads of video packets (stream 0xE0)
// reach the decoder and the audio packets met on the way are decoded into the reader's sample array (AC-3,
// MPEG audio, LPCM). The MPEG file object uses the positioning and search operations for seeking and for the
// duration.
//
// Ends of data, malformed packet headers and runaway backward searches surface as EMyFileEnd,
// EMyFileFormatError and EMyInternalError from the byte operations; the search operations catch them and
// return their failure value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/base/Types.h"
#include "playback/audio/AudioDecoder.h"

class CByteStream;

enum AudioKind { kAudioNone = 0, kAudioAc3 = 1, kAudioMpeg = 2, kAudioLpcm = 3 };

class CMpegStreamReader {
  public:
    static constexpr int kBufferSize = 40960;
    // A packet length above this is taken for a false start code.
    static constexpr int kMaxPacketLength = 30720;
    // How far a backward search for a video packet may go.
    static constexpr std::int64_t kMaxBackwardSearch = 0x1400000;

    // Picture search flags (FindPicture) and payload-tracking flags (EnsureInVideoPayload).
    static constexpr std::uint32_t kAcceptI = 0x01;
    static constexpr std::uint32_t kAcceptP = 0x02;
    static constexpr std::uint32_t kAcceptB = 0x04;
    static constexpr std::uint32_t kBackward = 0x08;
    static constexpr std::uint32_t kFieldsSameReference = 0x10;
    static constexpr std::uint32_t kCheckFieldPictures = 0x20;
    static constexpr int kToPayloadEnd = 0x04;
    static constexpr int kTakeFirstPacket = 0x10;
    static constexpr int kBackToStart = 0x20;
    static constexpr int kForwardReading = 0x12;
    static constexpr int kBackwardReading = 0x0C;
    static constexpr int kClampReading = 0x38;

    // The reader does not own the stream.
    explicit CMpegStreamReader(CByteStream* stream);
    ~CMpegStreamReader();
    CMpegStreamReader(const CMpegStreamReader&) = delete;
    CMpegStreamReader& operator=(const CMpegStreamReader&) = delete;

    // --- The video decoder's byte access ---
    // The next 4 bytes, big-endian; in demux mode words straddle packet boundaries, and after the last video
    // payload come sequence end codes (40,960 bytes of them) before the end of the file.
    std::uint32_t ReadWord32();
    // Scans forward for the 4 bytes of `pattern` given in memory byte order (00 00 01 B8 is 0xB8010000).
    // `history` holds the caller's last 3 consumed bytes in the same order (the oldest in bits 0-7), so a
    // code that began before the read position is found too. 1 with the read position just after the code;
    // 0 when the data ends.
    int FindStartCode(std::uint32_t pattern, std::uint32_t history);
    // Demux mode, for good: the bytes after the read position reach the decoder only from video payloads.
    void EnableDemux();
    bool IsDemuxing() const { return demux; }
    // offset < 0: the end is the buffer's end and the buffer is refilled from the stream's position (the
    // next video payload in demux mode); otherwise the read position becomes buffer start + offset.
    void Restart(int offset);
    // The stream from its start, through the demultiplexer in demux mode.
    void Rewind();
    // File position of the start code of the current video packet.
    std::int64_t PacketPos() const { return packetPos; }

    // --- Positioning and searches of the MPEG file object ---
    std::uint8_t ReadByte();
    std::uint16_t ReadUInt16();
    // Absolute position of the next byte.
    std::int64_t Tell();
    bool SeekTo(std::int64_t position, bool clampToBuffer);
    // Positions the stream at `position` and refills; the end is the buffer's end; the mode stays.
    void SeekStream(std::int64_t position);
    // Limits reading to the video packet holding `position` (or the one before it). 0, or E_FAIL.
    HRESULT ClampToPacket(std::int64_t position);
    // Finds the next (or, with kBackward, previous) picture whose type the flags accept; the picture's type
    // goes into bits 16-18 of `flags` and the read position onto its start code. 1 found, 0 not.
    int FindPicture(std::uint32_t& flags);
    // The next (or previous) GOP's time code packed as hours in bits 25-21, minutes 20-15, seconds 13-8 and
    // pictures 7-2.
    std::uint32_t ReadGopTimeCode(std::uint32_t flags);
    // The first GOP's time code; 0 when there is none.
    std::uint32_t FirstGopTimeCode();
    // The last valid GOP time code, and the number of pictures after that GOP (15 when the count failed).
    std::uint32_t LastGopTimeCode(int& picturesAfter);
    // The first audio stream's kind and format (rate in Hz, layer, bit rate in bit/s, channels), or E_FAIL.
    // The stream is left at its start.
    int ProbeAudio(int& rate, int& layer, int& bitRate, int& channels);
    // 16-bit sample values wanted per video frame; the sample array holds 160 frames.
    void SetAudioFrameSamples(int n);
    // 1 when the video may read on; 0 when it has run more than 6,144 bytes past the last audio packet and
    // enough samples are buffered.
    int VideoMayAdvance();
    // Decodes audio packets ahead of the video position until more than one frame's samples are buffered;
    // the video position is kept. Throws EMyFileEnd at the end of the file.
    void PumpAudio();
    // Steps back one byte; with followPackets, packet headers are stepped over. False at the start of the
    // file or on an error.
    bool ReadByteBackward(std::uint8_t& byte, bool followPackets);
    // The next start code forward (0x100 | xx, read position after it) or, with kBackward, the previous one
    // (read position on its first byte).
    std::uint32_t NextStartCode(std::uint32_t flags);
    // Keeps the read position inside the current video payload (see the flag constants).
    void EnsureInVideoPayload(int flags);

    // Read and set by the owners.
    int skipAudio = 0;
    bool trackPayload = true;
    bool mpeg2 = false;
    bool sawNavPacks = false;
    std::int16_t* samples = nullptr;  // 16-byte aligned, sampleCapacity values
    int sampleCount = 0;
    int frameSamples = 0;
    std::int64_t audioDonePos = 0;
    int lastAudioLength = 0;

    // Results of the audio probe.
    int probeRate = 0;
    int probeLayer = 0;
    int probeBitRate = 0;
    int probeChannels = 0;

  private:
    // What NextPacket stopped at.
    static constexpr int kVideoPayload = 0;
    static constexpr int kPrivateStream1 = 1;
    static constexpr int kMpegAudioPacket = 2;

    void Refill();
    void RefillNext();
    void Skip(std::int64_t count);
    std::int64_t EndIndex() const;
    std::uint8_t TrailingEndByte();
    void SetEndToBufferEnd();
    int NextPacket();
    int NextVideoPayload();
    bool ParseVideoHeader();
    // Skips a packet header after its length field, MPEG-2 or MPEG-1; false for a form neither allows.
    bool SkipPesHeader(std::int64_t packetEndPos);
    int ParseAudioHeader(int kind);
    int ParsePrivateStream1(int length);
    int ParseMpegAudioPacket(int length);
    void ProbeMpegAudioPayload(int length);
    void ProbeAc3Payload(int length);
    void DecodeAudioPayload(int length);
    void AppendLpcm(int length);
    std::int64_t FindVideoPacketBackward(bool takeFirst);
    bool LoadBlockEndingAt(std::int64_t position);

    int probeAudio = 0;
    int payloadLeft = 0;
    int packetKind = 0;
    AudioDecoder audioDecoder;
    bool demux = false;
    int audioKind = kAudioNone;
    int sampleBytes = 4;
    int sampleCapacity = 0;
    std::unique_ptr<std::int16_t[]> sampleStore;  // operator new aligns to 16 bytes
    std::int64_t payloadStart = 0xFFFFFFFF;
    std::int64_t packetEnd = 0;
    CByteStream* stream;
    std::array<std::uint8_t, kBufferSize> buffer{};
    std::int64_t readIndex = 0;
    // The end of readable data as an absolute position, or the buffer's end while endIsBufferEnd.
    std::int64_t endPos = 0;
    bool endIsBufferEnd = true;
    std::int64_t bufferPos = 0;
    std::int64_t packetPos = 0;
    std::int64_t lastPos = 0;
    std::int64_t bufferValid = 0;
    // Sequence-end bytes served after the last video payload.
    int trailingEndBytes = 0;
    // Position of the first byte of the start code NextStartCode returned last.
    std::int64_t lastCodePos = 0;
};
