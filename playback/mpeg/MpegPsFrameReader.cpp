/*
 * Pulls single coded pictures, and optionally the MPEG audio frames that travel with them, out of
 * a program stream or a bare video elementary stream. A block buffer supplies bytes and start
 * codes; the reader on top of it takes the first GOP time in Open, turns a time into a file offset
 * in Seek and copies pictures in ReadFrame. Seek only reports an offset: SetClip must place the
 * input and set the picture count before reading. A read may stop inside a packet, so the copying
 * state persists between ReadFrame calls.
 */
#include "playback/mpeg/MpegPsFrameReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/services/FileStream.h"
#include "playback/audio/MpegAudioTables.h"
#include "playback/mpeg/PesHeader.h"

namespace mpegps {

namespace {

constexpr int kPackCode = 0x1BA;
constexpr int kSystemHeaderCode = 0x1BB;
constexpr int kPrivateStream1Code = 0x1BD;
constexpr int kPrivateStream2Code = 0x1BF;
constexpr int kFirstAudioCode = 0x1C0;
constexpr int kLastAudioCode = 0x1CF;
constexpr int kFirstVideoCode = 0x1E0;
constexpr int kLastVideoCode = 0x1EF;
constexpr int kPictureCode = 0x100;
constexpr int kSequenceCode = 0x1B3;
constexpr int kExtensionCode = 0x1B5;
constexpr int kGroupCode = 0x1B8;
// How far a seek's GOP scan steps back when it started after the target.
constexpr std::int64_t kScanStepBack = 40960;

// Packets passed over whole by their 16-bit length. The first audio and first video streams are
// left out because the callers test for them separately.
bool SkippedByLength(int code) {
    return code == kSystemHeaderCode || (code >= kPrivateStream1Code && code <= kPrivateStream2Code) ||
           (code > kFirstAudioCode && code <= kLastAudioCode) ||
           (code > kFirstVideoCode && code <= kLastVideoCode);
}

// Sequence extensions (sequence, display, scalable) belong to the sequence header, not to a picture.
bool IsSequenceExtension(int id) {
    return id == 1 || id == 2 || id == 5;
}

}  // namespace

PsByteBuffer::PsByteBuffer() = default;
PsByteBuffer::~PsByteBuffer() = default;

bool PsByteBuffer::Open(const std::string& path) {
    m_file = std::make_unique<CFileStream>(path.c_str(), kFileOpenRead);
    if (!m_file->IsOpen()) {
        m_file.reset();
        return false;
    }
    m_block.assign(kBlockSize, 0);
    return SeekFile(0);
}

void PsByteBuffer::Close() {
    m_file.reset();
    m_block.clear();
    m_block.shrink_to_fit();
}

// Expects the current block to be used up, so m_blockPos can move on by its full valid length. A
// failed read counts as zero bytes and sets m_end.
bool PsByteBuffer::Refill() {
    if (!m_file) return false;
    m_blockPos += m_valid;
    const int got = m_file->Read(m_block.data(), kBlockSize);
    m_valid = std::max(got, 0);
    m_read = 0;
    if (m_valid == 0) m_end = true;
    return m_valid > 0;
}

bool PsByteBuffer::AtEnd() {
    if (m_read < m_valid) return false;
    return m_end || !Refill();
}

int PsByteBuffer::ReadByte() {
    if (AtEnd()) return -1;
    return m_block[static_cast<std::size_t>(m_read++)];
}

std::int64_t PsByteBuffer::ReadBytes(int n) {
    std::int64_t value = 0;
    for (int i = 0; i < n; ++i) {
        const int byte = ReadByte();
        if (byte < 0) return -1;
        value = (value << 8) | byte;
    }
    return value;
}

// A negative count does nothing, which lets callers pass ReadBytes(2) straight in: at the end of
// the input its -1 is ignored and the next NextStartCode reports the end.
void PsByteBuffer::Skip(std::int64_t n) {
    while (n > 0 && !AtEnd()) {
        const std::int64_t step = std::min(n, m_valid - m_read);
        m_read += step;
        n -= step;
    }
}

// Returns 0x100 plus the byte after 00 00 01 and stops just behind it, so callers subtract 4 to
// get the code's own offset. The window starts as all ones so that nothing matches before four
// bytes are read.
int PsByteBuffer::NextStartCode() {
    std::uint32_t window = 0xFFFFFFFF;
    for (;;) {
        // A run of zero bytes before the 01 is tolerated: the window only looks at the last three.
        const int byte = ReadByte();
        if (byte < 0) return -1;
        window = (window << 8) | static_cast<std::uint32_t>(byte);
        if ((window & 0xFFFFFF00u) == 0x100) return static_cast<int>(window & 0x1FF);
    }
}

std::int64_t PsByteBuffer::FileSize() const {
    return m_file ? m_file->GetLength() : -1;
}

bool PsByteBuffer::SeekFile(std::int64_t offset) {
    if (!m_file || m_file->Seek(offset, kSeekFromStart) < 0) return false;
    m_blockPos = offset;
    m_valid = 0;
    m_read = 0;
    m_end = false;
    return true;
}

// The word is the four bytes after the GOP start code. At 25 pictures a second, 0:01:02 and 5
// pictures give (2 + 60 + 5 / 25) * 1000 = 62200 ms. The rate must not be zero, which Open checks.
double GopTimeToMs(std::uint32_t gopWord, double frameRate) {
    const int hours = (gopWord >> 26) & 31;
    const int minutes = (gopWord >> 20) & 63;
    const int seconds = (gopWord >> 13) & 63;
    const int pictures = (gopWord >> 7) & 63;
    return (seconds + 60.0 * minutes + 3600.0 * hours + pictures / frameRate) * 1000.0;
}

// Frame length in bytes, header included, or 0 when the word is not a header that is cut here. The
// top 12 bits must be set. Layer II at 192 kbit/s and 48000 Hz gives 144 * 192000 / 48000 = 576,
// plus one if padded.
int MpegAudioFrameLength(std::uint32_t header) {
    if (header < 0xFFF00000u) return 0;
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool lowSamplingFrequency = ((header >> 19) & 1) == 0;
    const int layer = 4 - static_cast<int>((header >> 17) & 3);
    const int rateIndex = static_cast<int>((header >> 10) & 3);
    if (layer > 2 || rateIndex == 3) return 0;  // Layer III and reserved values are not cut
    const int bitRate = mpa::BitRateKbps(lowSamplingFrequency, layer, static_cast<int>((header >> 12) & 15));
    if (bitRate == 0) return 0;  // free format
    const int sampleRate = kRates[rateIndex] >> (lowSamplingFrequency ? 1 : 0);
    const int padding = static_cast<int>((header >> 9) & 1);
    if (layer == 1) return (12 * bitRate * 1000 / sampleRate + padding) * 4;  // slots of 4 bytes
    return 144 * bitRate * 1000 / sampleRate + padding;
}

// Estimates the offset of a point one second before the target, as if bytes were spread evenly
// over time: 11000 ms in a 20000000-byte file of 100000 ms gives 2000000. SeekToGop steps back
// when the estimate lands too late.
std::int64_t SeekScanOffset(std::int64_t targetMs, std::int64_t fileSize, std::int64_t durationMs) {
    if (targetMs <= 1000 || durationMs <= 0) return 0;
    return static_cast<std::int64_t>(static_cast<double>(targetMs - 1000) * static_cast<double>(fileSize) /
                                     static_cast<double>(durationMs));
}

}  // namespace mpegps

using namespace mpegps;

// Bytes past kOutputCapacity are dropped and only flagged, so neither buffer outgrows the room
// ReadFrame's caller has to provide.
void CMpegPsFrameReader::Output::Put(std::uint8_t byte) {
    if (data.size() >= static_cast<std::size_t>(kOutputCapacity)) {
        full = true;
        return;
    }
    data.push_back(byte);
}

CMpegPsFrameReader::CMpegPsFrameReader() = default;
CMpegPsFrameReader::~CMpegPsFrameReader() {
    Close();
}

void CMpegPsFrameReader::Close() {
    m_input.Close();
    m_video.Clear();
    m_audio.Clear();
    m_closed = true;
}

// Walks a packet header after its length field (MPEG-2 or MPEG-1); false for a form neither allows or one
// that runs past the packet.
bool CMpegPsFrameReader::SkipPesHeader(std::int64_t packetEnd) {
    return mpegpes::SkipHeaderFields([this] { return m_input.ReadByte(); },
                                     [this](std::int64_t n) { m_input.Skip(n); },
                                     [this] { return m_input.Position(); }, packetEnd) &&
           m_input.Position() <= packetEnd;
}

// Success leaves m_startMs at the time of the first GOP header, the zero point for seek times; a
// file without one fails. In packets of the first video stream only the header is skipped, so that
// the scan goes on inside the payload, where the GOP code lies. Audio and other skipped packets
// are jumped over whole, since their bytes could look like start codes.
HRESULT CMpegPsFrameReader::Open(const std::string& path, double frameRate, std::int64_t durationMs,
                                 bool withAudio) {
    if (frameRate == 0) return E_INVALIDARG;
    Close();
    if (!m_input.Open(path)) return E_FAIL;
    m_video.data.reserve(kOutputCapacity);
    m_audio.data.reserve(kOutputCapacity);
    m_path = path;
    m_durationMs = durationMs;
    m_withAudio = withAudio;
    m_frameRate = frameRate;
    m_closed = false;
    m_programStream = false;
    for (;;) {
        const int code = m_input.NextStartCode();
        if (code < 0) return E_FAIL;
        if (code == kPackCode) {
            m_programStream = true;
            m_input.Skip(8);
        } else if (code == kFirstVideoCode) {
            const std::int64_t length = m_input.ReadBytes(2);
            if (length < 0 || !SkipPesHeader(m_input.Position() + length)) return E_FAIL;
        } else if (code >= kFirstAudioCode && code <= kLastAudioCode) {
            m_input.Skip(m_input.ReadBytes(2));
        } else if (SkippedByLength(code)) {
            m_input.Skip(m_input.ReadBytes(2));
        } else if (code == kGroupCode) {
            const std::int64_t word = m_input.ReadBytes(4);
            if (word < 0) return E_FAIL;
            m_startMs = GopTimeToMs(static_cast<std::uint32_t>(word), frameRate);
            return 0;
        }
    }
}

// Finds a GOP for the time and reports its offset and time; reading starts there only after
// SetClip is given the offset. A time at or past the duration succeeds with the file size, an
// offset SetClip refuses.
HRESULT CMpegPsFrameReader::Seek(std::int64_t timeMs, std::int64_t* position, std::int64_t* foundMs,
                                 bool exact) {
    if (m_closed) return E_FAIL;
    if (timeMs >= m_durationMs) {
        if (position) *position = m_input.FileSize();
        if (foundMs) *foundMs = m_durationMs;
        return 0;
    }
    m_targetMs = timeMs;
    m_exact = exact;
    const HRESULT result =
        m_withAudio ? SeekToGop(SeekScanOffset(timeMs, m_input.FileSize(), m_durationMs)) : SeekByGopCount();
    if (result != 0) return result;
    if (position) *position = m_currentPos;
    if (foundMs) *foundMs = m_currentMs;
    return 0;
}

// Each pass scans forward from offset. If its first GOP is already past the target, the scan
// restarts 40960 bytes earlier, at worst from 0, where that GOP is accepted. With GOPs at 0, 500
// and 1000 ms and a target of 700, an exact seek takes 1000 and an inexact one 500.
HRESULT CMpegPsFrameReader::SeekToGop(std::int64_t offset) {
    for (;;) {
        if (!m_input.SeekFile(offset)) return E_FAIL;
        bool passed = false;
        bool restart = false;
        std::int64_t videoPacketPos = offset;
        std::int64_t previousMs = -1, previousPos = 0;
        for (;;) {
            const int code = m_input.NextStartCode();
            if (code < 0) break;
            const std::int64_t codePos = m_input.Position() - 4;
            if (code == kPackCode) {
                m_input.Skip(8);
            } else if (code == kFirstVideoCode) {
                videoPacketPos = m_input.Position() - 4;
                const std::int64_t length = m_input.ReadBytes(2);
                if (length < 0 || !SkipPesHeader(m_input.Position() + length)) break;
            } else if ((code >= kFirstAudioCode && code <= kLastAudioCode) || SkippedByLength(code)) {
                m_input.Skip(m_input.ReadBytes(2));
            } else if (code == kGroupCode) {
                const std::int64_t word = m_input.ReadBytes(4);
                if (word < 0) break;
                const auto gopMs = static_cast<std::int64_t>(
                    GopTimeToMs(static_cast<std::uint32_t>(word), m_frameRate) - m_startMs);
                // In a program stream the offset must be that of the packet header, so that
                // ReadFromPackets can parse the packet from its beginning.
                const std::int64_t gopPos = m_programStream ? videoPacketPos : codePos;
                if (!passed && gopMs > m_targetMs && offset > 0) {
                    offset = std::max<std::int64_t>(offset - kScanStepBack, 0);
                    restart = true;
                    break;
                }
                if (gopMs >= m_targetMs || (!passed && gopMs > m_targetMs)) {
                    const bool usePrevious = !m_exact && gopMs > m_targetMs && previousMs >= 0;
                    m_currentMs = usePrevious ? previousMs : gopMs;
                    m_currentPos = usePrevious ? previousPos : gopPos;
                    return 0;
                }
                passed = true;
                previousMs = gopMs;
                previousPos = gopPos;
            }
        }
        if (!restart) return E_FAIL;
    }
}

// Turns the time into a number of GOP headers, one per frame period: 2000 ms at 25 pictures a
// second reads 50 of them from the start of the file, or 51 for an exact seek. Each must be
// followed by a picture start code, or the seek fails.
HRESULT CMpegPsFrameReader::SeekByGopCount() {
    if (!m_input.SeekFile(0)) return E_FAIL;
    const int count =
        static_cast<int>(m_frameRate * static_cast<double>(m_targetMs) / 1000.0) + (m_exact ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        int code = 0;
        do {
            code = m_input.NextStartCode();
        } while (code >= 0 && code != kGroupCode);
        const std::int64_t codePos = m_input.Position() - 4;
        const std::int64_t word = code < 0 ? -1 : m_input.ReadBytes(4);
        if (word < 0) return E_FAIL;
        m_currentMs =
            static_cast<std::int64_t>(GopTimeToMs(static_cast<std::uint32_t>(word), m_frameRate) - m_startMs);
        m_currentPos = codePos;
        do {
            code = m_input.NextStartCode();
        } while (code >= 0 && code != kPictureCode);
        if (code < 0) return E_FAIL;
    }
    return 0;
}

void CMpegPsFrameReader::ResetCopyState() {
    m_video.Clear();
    m_audio.Clear();
    m_copying = false;
    m_window = 0xFFFFFFFF;
    m_extensionPending = false;
    m_pending = Pending::None;
    m_payloadLeft = 0;
    m_audioFrameLeft = 0;
    m_audioWindow = 0;
    m_audioWindowBytes = 0;
}

// Sets where ReadFrame starts and how many pictures it may hand out: 2000 ms at 25 pictures a
// second gives 50 + 1 = 51. A length that rounds to no frames fails before the input is moved.
HRESULT CMpegPsFrameReader::SetClip(std::int64_t lengthMs, int /*flag*/, std::int64_t offset) {
    const std::int64_t size = m_input.FileSize();
    if (m_closed || size < 0 || offset >= size || lengthMs > m_durationMs) return E_INVALIDARG;
    const int frames = static_cast<int>(std::lround(m_frameRate * static_cast<double>(lengthMs) / 1000.0));
    if (frames == 0) return E_FAIL;
    m_framesLeft = frames + 1;
    if (!m_input.SeekFile(offset)) return E_FAIL;
    ResetCopyState();
    return 0;
}

// The byte-level copy of the video elementary stream: a picture runs from its start code to the next picture,
// sequence or GOP start code or sequence extension, none of which it keeps. True when a picture is complete;
// the rest of the payload stays for the next read.
bool CMpegPsFrameReader::CopyVideoPayload() {
    // m_window and m_extensionPending outlive the call, so a start code split between two packets
    // is still recognised.
    while (m_payloadLeft > 0) {
        const int byte = m_input.ReadByte();
        if (byte < 0) {
            m_payloadLeft = 0;
            break;
        }
        --m_payloadLeft;
        // The extension's kind is in the top four bits of the byte after 0x1B5, so the decision
        // waits for that byte. For a sequence extension it is not stored, which leaves just the
        // four code bytes for EndPicture to remove.
        if (m_extensionPending) {
            m_extensionPending = false;
            if (IsSequenceExtension(byte >> 4)) {
                if (EndPicture(4)) return true;
                continue;
            }
        }
        // The byte is stored before the window is tested, so a code that ends the picture is
        // already in the buffer; hence the 4 passed to EndPicture.
        if (m_copying) m_video.Put(static_cast<std::uint8_t>(byte));
        m_window = (m_window << 8) | static_cast<std::uint32_t>(byte);
        if ((m_window & 0xFFFFFF00u) != 0x100) continue;
        const int code = static_cast<int>(m_window & 0x1FF);
        if (code == kExtensionCode) {
            m_extensionPending = true;
        } else if (code == kPictureCode) {
            if (EndPicture(4)) {
                // Starting the next picture here would clear the one just finished, so TakePicture
                // does it after copying.
                m_nextPictureStarted = true;
                return true;
            }
            StartPicture();
        } else if (code == kSequenceCode || code == kGroupCode) {
            if (EndPicture(4)) return true;
        }
    }
    return false;
}

// Writes the start code afresh, because the one in the stream was either not copied or was cut off
// with the previous picture.
void CMpegPsFrameReader::StartPicture() {
    m_video.Clear();
    for (std::uint8_t byte : {0, 0, 1, 0})
        m_video.Put(byte);
    m_copying = true;
}

// codeBytes is 4 when a start code ended the picture and 0 at the end of the input. False when no
// picture was being copied or no more than its own start code is left.
bool CMpegPsFrameReader::EndPicture(std::size_t codeBytes) {
    if (!m_copying) return false;
    m_copying = false;
    // The start code that ended the picture went in already: take it back out.
    m_video.data.resize(m_video.data.size() >= codeBytes ? m_video.data.size() - codeBytes : 0);
    return m_video.data.size() > 4;
}

// Looks for a header with a sliding four-byte window, then copies the frame by count without
// testing its bytes. m_audioFrameLeft carries a frame over into the next packet: of 576 bytes, 4
// come from the window and 572 are still to be copied.
void CMpegPsFrameReader::CopyAudioPayload() {
    while (m_payloadLeft > 0) {
        const int byte = m_input.ReadByte();
        if (byte < 0) {
            m_payloadLeft = 0;
            return;
        }
        --m_payloadLeft;
        if (m_audioFrameLeft > 0) {
            m_audio.Put(static_cast<std::uint8_t>(byte));
            --m_audioFrameLeft;
            continue;
        }
        m_audioWindow = (m_audioWindow << 8) | static_cast<std::uint32_t>(byte);
        if (++m_audioWindowBytes < 4) continue;
        const int length = MpegAudioFrameLength(m_audioWindow);
        if (length <= 4) continue;  // not a header: the window moves on one byte
        for (int shift = 24; shift >= 0; shift -= 8)
            m_audio.Put(static_cast<std::uint8_t>(m_audioWindow >> shift));
        m_audioFrameLeft = length - 4;
        m_audioWindow = 0;
        m_audioWindowBytes = 0;
    }
}

// Hands out the complete picture when it is an I, P or B picture (with the audio gathered so far) and counts
// it; false when it was of another type and was dropped. A picture start code that ended it begins the next
// one.
bool CMpegPsFrameReader::TakePicture(std::uint8_t* video, int* videoLength, std::uint8_t* audio,
                                     int* audioLength) {
    const auto& bytes = m_video.data;
    // Bits 5 to 3 of byte 5 are the picture type, behind the start code and the 10-bit temporal
    // reference: 0x10 there gives 2, a P picture. A buffer too short to hold it counts as type 0.
    const int type = bytes.size() > 5 ? (bytes[5] >> 3) & 7 : 0;
    const bool counts = type >= 1 && type <= 3;
    if (counts) {
        std::memcpy(video, bytes.data(), bytes.size());
        *videoLength = static_cast<int>(bytes.size());
        if (audio && audioLength) {
            std::memcpy(audio, m_audio.data.data(), m_audio.data.size());
            *audioLength = static_cast<int>(m_audio.data.size());
        }
        m_audio.Clear();
        --m_framesLeft;
    }
    m_video.Clear();
    if (m_nextPictureStarted) {
        m_nextPictureStarted = false;
        StartPicture();
    }
    return counts;
}

// Finishes the payload left over from the last call before looking for a start code, since the
// input may stand in the middle of a packet. A packet header only sets m_payloadLeft and
// m_pending; the next turn of the loop does the copying.
HRESULT CMpegPsFrameReader::ReadFromPackets(std::uint8_t* video, std::uint8_t* audio, int* videoLength,
                                            int* audioLength) {
    for (;;) {
        if (m_pending == Pending::Audio) {
            CopyAudioPayload();
            m_pending = Pending::None;
        }
        if (m_pending == Pending::Video) {
            const bool complete = CopyVideoPayload();
            if (m_payloadLeft == 0) m_pending = Pending::None;
            if (complete && TakePicture(video, videoLength, audio, audioLength)) return 0;
            continue;
        }
        const int code = m_input.NextStartCode();
        if (code < 0) {
            // The end of the input: what is buffered goes out.
            if (EndPicture(0)) TakePicture(video, videoLength, audio, audioLength);
            // Audio that no picture took goes out alone, so a result with audio but a video length
            // of 0 is possible here.
            if (audio && audioLength && *audioLength == 0 && !m_audio.data.empty()) {
                std::memcpy(audio, m_audio.data.data(), m_audio.data.size());
                *audioLength = static_cast<int>(m_audio.data.size());
                m_audio.Clear();
            }
            return 0;
        }
        if (code == kPackCode) {
            m_input.Skip(8);
        } else if (code == kFirstVideoCode || code == kFirstAudioCode) {
            const std::int64_t length = m_input.ReadBytes(2);
            const std::int64_t end = m_input.Position() + std::max<std::int64_t>(length, 0);
            if (length < 0 || !SkipPesHeader(end)) return E_FAIL;
            m_payloadLeft = end - m_input.Position();
            if (code == kFirstVideoCode)
                m_pending = Pending::Video;
            else if (m_withAudio)
                m_pending = Pending::Audio;
            else
                m_input.Skip(m_payloadLeft), m_payloadLeft = 0;
        } else if (SkippedByLength(code)) {
            m_input.Skip(m_input.ReadBytes(2));
        }
    }
}

HRESULT CMpegPsFrameReader::CopyPictureNoAudio(std::uint8_t* video, int* videoLength) {
    // An elementary stream: every byte is video.
    for (;;) {
        // There are no packet lengths to go by, so the largest count makes CopyVideoPayload stop
        // only at a finished picture or the end of the file.
        m_payloadLeft = std::numeric_limits<std::int64_t>::max();
        const bool complete = CopyVideoPayload();
        m_payloadLeft = 0;
        if (!complete && !EndPicture(0)) return 0;  // the end of the file
        if (TakePicture(video, videoLength, nullptr, nullptr)) return 0;
    }
}

// Hands out at most one picture per call; success with a video length of 0 means there is no
// further picture. No buffer size is passed in, so each buffer must hold kOutputCapacity bytes.
HRESULT CMpegPsFrameReader::ReadFrame(std::uint8_t* video, std::uint8_t* audio, int* videoLength,
                                      int* audioLength) {
    if (!video || !videoLength || (m_withAudio && (!audio || !audioLength))) return E_INVALIDARG;
    *videoLength = 0;
    if (audioLength) *audioLength = 0;
    if (m_closed || m_framesLeft <= 0) return 0;
    if (m_programStream || m_withAudio) return ReadFromPackets(video, audio, videoLength, audioLength);
    return CopyPictureNoAudio(video, videoLength);
}
