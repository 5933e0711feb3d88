// Cuts coded frames out of an MPEG program stream without decoding them: each read gives one coded picture
// (the video elementary-stream bytes from a picture start code up to the next picture, sequence or GOP start
// code) and the whole MPEG-audio frames of the audio packets met on the way, so that a time range of a file
// can be handed on without re-encoding. It positions itself by GOP time codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"

class CFileStream;

namespace mpegps {

// The file read through one 2 MiB block, big-endian, byte by byte.
class PsByteBuffer {
  public:
    static constexpr int kBlockSize = 0x200000;

    PsByteBuffer();
    ~PsByteBuffer();
    bool Open(const std::string& path);
    void Close();
    bool AtEnd();
    // The next byte, or -1 at the end of the file.
    int ReadByte();
    // The next n (1..4) bytes as one big-endian value; -1 when the file ends first.
    std::int64_t ReadBytes(int n);
    void Skip(std::int64_t n);
    // The next start code 00 00 01 xx as 0x1xx, the read position after it; -1 at the end.
    int NextStartCode();
    std::int64_t Position() const { return m_blockPos + m_read; }
    std::int64_t FileSize() const;
    bool SeekFile(std::int64_t offset);

  private:
    bool Refill();

    std::unique_ptr<CFileStream> m_file;
    std::vector<std::uint8_t> m_block;
    std::int64_t m_blockPos = 0;
    std::int64_t m_read = 0;
    std::int64_t m_valid = 0;
    bool m_end = false;
};

// (seconds + 60 minutes + 3,600 hours + pictures / frame rate) x 1,000 of the 32-bit word after a GOP start
// code.
double GopTimeToMs(std::uint32_t gopWord, double frameRate);
// Bytes of the MPEG-audio frame a header word starts; 0 for no frame this reader copies (Layer III, free
// format, reserved values).
int MpegAudioFrameLength(std::uint32_t header);
// Where the GOP scan of a seek with audio starts: a second before the target, by the file's mean rate.
std::int64_t SeekScanOffset(std::int64_t targetMs, std::int64_t fileSize, std::int64_t durationMs);

}  // namespace mpegps

class CMpegPsFrameReader {
  public:
    // Each output buffer holds this many bytes; a longer picture or more audio is cut there.
    static constexpr int kOutputCapacity = 0x40000;

    CMpegPsFrameReader();
    ~CMpegPsFrameReader();

    // 0 when a GOP was found (its time becomes the start time); E_INVALIDARG for frame rate 0; else E_FAIL.
    HRESULT Open(const std::string& path, double frameRate, std::int64_t durationMs, bool withAudio);
    // Positions at the GOP for the time; the file position and time of that GOP come out.
    HRESULT Seek(std::int64_t timeMs, std::int64_t* position, std::int64_t* foundMs, bool exact);
    // A clip of lengthMs from the file offset: that many frames (plus one) will be read.
    HRESULT SetClip(std::int64_t lengthMs, int flag, std::int64_t offset);
    // One coded picture into `video` and the audio frames met on the way into `audio` (each kOutputCapacity
    // bytes); lengths 0 when the clip or the file has ended.
    HRESULT ReadFrame(std::uint8_t* video, std::uint8_t* audio, int* videoLength, int* audioLength);
    void Close();

    std::int64_t StartMs() const { return static_cast<std::int64_t>(m_startMs); }
    int FramesLeft() const { return m_framesLeft; }

  private:
    struct Output {
        std::vector<std::uint8_t> data;
        bool full = false;
        void Put(std::uint8_t byte);
        void Clear() { data.clear(), full = false; }
    };
    enum class Pending { None, Video, Audio };

    bool SkipPesHeader(std::int64_t packetEnd);
    HRESULT SeekToGop(std::int64_t offset);
    HRESULT SeekByGopCount();
    // Copies video payload bytes until the payload ends or a picture is complete; true when complete.
    bool CopyVideoPayload();
    void CopyAudioPayload();
    void StartPicture();
    // Ends the picture being copied, dropping the code bytes that ended it; true when it holds a picture.
    bool EndPicture(std::size_t codeBytes);
    bool TakePicture(std::uint8_t* video, int* videoLength, std::uint8_t* audio, int* audioLength);
    HRESULT ReadFromPackets(std::uint8_t* video, std::uint8_t* audio, int* videoLength, int* audioLength);
    HRESULT CopyPictureNoAudio(std::uint8_t* video, int* videoLength);
    void ResetCopyState();

    mpegps::PsByteBuffer m_input;
    double m_frameRate = 0;
    std::string m_path;
    std::int64_t m_durationMs = 0;
    std::int64_t m_targetMs = 0;
    bool m_exact = false;
    bool m_withAudio = false;
    bool m_programStream = false;
    double m_startMs = 0;
    std::int64_t m_currentMs = 0;
    std::int64_t m_currentPos = 0;
    int m_framesLeft = 0;
    Output m_video;
    Output m_audio;
    // The picture being copied: whether bytes go to the video buffer, the last 4 bytes seen (start codes
    // split across packets), and a sequence extension waiting for its identifier.
    bool m_copying = false;
    std::uint32_t m_window = 0xFFFFFFFF;
    bool m_extensionPending = false;
    bool m_nextPictureStarted = false;
    // The payload left of the packet being copied, and the audio frame's bytes left.
    Pending m_pending = Pending::None;
    std::int64_t m_payloadLeft = 0;
    int m_audioFrameLeft = 0;
    std::uint32_t m_audioWindow = 0;
    int m_audioWindowBytes = 0;
    bool m_closed = true;
};
