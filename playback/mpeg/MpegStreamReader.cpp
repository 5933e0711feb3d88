// Byte access, the demux packet loop and audio decoding of the MPEG stream reader.
#include "playback/mpeg/MpegStreamReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/services/ByteStream.h"
#include "core/services/MyError.h"
#include "playback/mpeg/AudioHeaderProbe.h"
#include "playback/mpeg/PesHeader.h"

namespace {

constexpr std::uint32_t kSequenceEndCode = 0x000001B7;
constexpr std::uint32_t kPackCode = 0x000001BA;
constexpr std::uint32_t kPrivateStream1Code = 0x000001BD;
constexpr std::uint32_t kPrivateStream2Code = 0x000001BF;
// Just the first MPEG-audio stream and the first video stream are picked up; packets of other
// stream numbers, such as C1 or E1, are passed over by their length in NextPacket.
constexpr std::uint32_t kFirstMpegAudioCode = 0x000001C0;
constexpr std::uint32_t kFirstVideoCode = 0x000001E0;
constexpr int kAc3SubStream = 0x80;
constexpr int kLpcmSubStream = 0xA0;

bool IsStartCode(std::uint32_t word) {
    return (word & 0xFFFFFF00u) == 0x100;
}

}  // namespace

CMpegStreamReader::CMpegStreamReader(CByteStream* stream) : stream(stream) {}

CMpegStreamReader::~CMpegStreamReader() = default;

// --- Buffer ---

void CMpegStreamReader::Refill() {
    // A new block starts a new count of the end codes that TrailingEndByte hands out, so reading
    // after a rewind begins afresh.
    trailingEndBytes = 0;
    bufferPos = stream->Tell();
    const int got = std::max(stream->Read(buffer.data(), kBufferSize), 0);
    // Set before the throw below: a count of 0 makes RefillNext report the end again on a later
    // read instead of going back to the stream.
    bufferValid = got;
    // Nothing read: the old block must not be read again as if it followed.
    readIndex = got == 0 ? kBufferSize : 0;
    if (got == 0) throw EMyFileEnd();
    if (got < kBufferSize) {
        // Zeros up to a multiple of 4, then sequence end codes: the decoder meets an end of sequence.
        int fill = got;
        // With 10 bytes read, bytes 10 and 11 become zero and the end codes start at 12. The loop
        // after this writes 4 bytes at a time, so kBufferSize has to be a multiple of 4.
        while (fill % 4 != 0)
            buffer[fill++] = 0;
        for (; fill < kBufferSize; fill += 4) {
            buffer[fill] = 0;
            buffer[fill + 1] = 0;
            buffer[fill + 2] = 1;
            buffer[fill + 3] = kSequenceEndCode & 0xFF;
        }
    }
}

// Moves on to the following block when the current one is used up, and throws EMyFileEnd when that
// block was short. ReadByte does not look at bufferValid, so the padding of a short block is read
// like data before this end is reached.
void CMpegStreamReader::RefillNext() {
    // The stream stands just after the buffer's block; after a short block the data has ended.
    if (bufferValid < kBufferSize) {
        bufferValid = 0;
        throw EMyFileEnd();
    }
    Refill();
}

std::uint8_t CMpegStreamReader::TrailingEndByte() {
    // After the last video payload the decoder meets sequence end codes, as after the data in raw mode, then
    // the end of the file.
    static constexpr std::uint8_t kSequenceEnd[4] = {0, 0, 1, kSequenceEndCode & 0xFF};
    // The supply of end codes is limited to one block's worth, so a caller that keeps reading
    // still reaches EMyFileEnd.
    if (trailingEndBytes >= kBufferSize) throw EMyFileEnd();
    return kSequenceEnd[trailingEndBytes++ % 4];
}

// The end of the readable region as an index into the buffer. For a payload running on into the
// next block it exceeds kBufferSize, and it drops by the distance bufferPos moves at the refill:
// with bufferPos 0, endPos 5000 gives 5000, and after a refill at 4096 it gives 904.
std::int64_t CMpegStreamReader::EndIndex() const {
    return endIsBufferEnd ? kBufferSize : endPos - bufferPos;
}

void CMpegStreamReader::SetEndToBufferEnd() {
    endIsBufferEnd = true;
}

std::uint8_t CMpegStreamReader::ReadByte() {
    if (readIndex >= kBufferSize) RefillNext();
    return buffer[readIndex++];
}

std::uint16_t CMpegStreamReader::ReadUInt16() {
    // The high byte is read in its own statement because C++ does not fix the order in which the
    // two operands of | are evaluated.
    const int high = ReadByte();
    return static_cast<std::uint16_t>((high << 8) | ReadByte());
}

// Passes over bytes by reading the blocks in between, without seeking, so the stream stays just
// after the buffered block. A count of zero or less does nothing, while running past the data
// throws EMyFileEnd.
void CMpegStreamReader::Skip(std::int64_t count) {
    while (count > 0) {
        if (readIndex >= kBufferSize) RefillNext();
        const std::int64_t step = std::min<std::int64_t>(count, kBufferSize - readIndex);
        readIndex += step;
        count -= step;
    }
}

std::int64_t CMpegStreamReader::Tell() {
    lastPos = bufferPos + readIndex;
    return lastPos;
}

// --- The decoder's byte access ---

std::uint32_t CMpegStreamReader::ReadWord32() {
    // The quick path needs all 4 bytes inside both the payload and the block. In raw mode there is
    // no payload limit, so the block alone decides.
    const bool wholeInPayload = !demux || EndIndex() - readIndex >= 4;
    if (wholeInPayload && readIndex + 4 <= kBufferSize) {
        const std::uint8_t* p = buffer.data() + readIndex;
        readIndex += 4;
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        // A word may straddle two packets: with 2 bytes left in this payload, the other 2 come
        // from the next one. Finding that payload also decodes the audio packets lying between
        // them.
        if (demux && readIndex >= EndIndex() && !NextVideoPayload()) {
            word = (word << 8) | TrailingEndByte();
            continue;
        }
        word = (word << 8) | ReadByte();
    }
    return word;
}

// Searches for a 4-byte code and leaves the read position just after it, returning 1, or 0 when
// the data ends. Both arguments hold the earliest byte in their lowest bits: the pattern
// 0xB3010000 stands for 00 00 01 B3 in the stream. In demux mode the search joins payloads, so a
// code split between two video packets is found as well.
int CMpegStreamReader::FindStartCode(std::uint32_t pattern, std::uint32_t history) {
    std::uint8_t code[4];
    for (int i = 0; i < 4; ++i)
        code[i] = static_cast<std::uint8_t>(pattern >> (8 * i));
    // The last 3 bytes seen, oldest first: a code may begin in them and end in the bytes ahead.
    std::uint8_t tail[3];
    for (int i = 0; i < 3; ++i)
        tail[i] = static_cast<std::uint8_t>(history >> (8 * i));
    for (;;) {
        const std::int64_t limit = std::min<std::int64_t>(EndIndex(), kBufferSize);
        // Codes beginning at tail[start] and ending in the bytes ahead.
        for (int start = 0; start < 3; ++start) {
            const int fromTail = 3 - start;
            const int ahead = 4 - fromTail;
            // Starts 0, 1 and 2 need 1, 2 and 3 bytes ahead, so once one does not fit, the later
            // ones do not either.
            if (readIndex + ahead > limit) break;
            bool match = true;
            for (int k = 0; k < 4 && match; ++k)
                match = (k < fromTail ? tail[start + k] : buffer[readIndex + k - fromTail]) == code[k];
            if (match) {
                readIndex += ahead;
                return 1;
            }
        }
        const std::uint8_t* base = buffer.data();
        for (std::int64_t i = readIndex; i + 4 <= limit; ++i) {
            if (std::memcmp(base + i, code, 4) == 0) {
                readIndex = i + 4;
                return 1;
            }
        }
        // The new tail: the last 3 bytes of the old tail followed by this region.
        std::uint8_t seen[6];
        std::memcpy(seen, tail, 3);
        const std::int64_t regionBytes = std::clamp<std::int64_t>(limit - readIndex, 0, 3);
        for (std::int64_t k = 0; k < regionBytes; ++k)
            seen[3 + k] = buffer[limit - regionBytes + k];
        // With a region of 1 byte the new tail is the old tail's last 2 bytes and that byte; with
        // 3 or more it comes wholly from the region. Very short payloads therefore do not break a
        // match.
        std::memcpy(tail, seen + regionBytes, 3);
        readIndex = std::max(readIndex, limit);
        try {
            // A payload that goes on beyond this block needs just the next block. One that ends
            // within it or exactly at its end needs the next video packet.
            if (!demux || EndIndex() > kBufferSize) {
                RefillNext();
            } else if (!NextVideoPayload()) {
                return 0;
            }
        } catch (const EMyFileEnd&) {
            return 0;
        }
    }
}

// A repeated call leaves endPos alone, as moving it would cut short the payload being read. Before
// the first block is read there is no position to mark, and just the mode changes.
void CMpegStreamReader::EnableDemux() {
    // Bytes from here on reach the reader only from video payloads: the current position counts as the end of
    // one, so the next read finds the next video packet.
    if (!demux && bufferValid > 0) {
        endIsBufferEnd = false;
        endPos = Tell();
    }
    demux = true;
}

void CMpegStreamReader::Rewind() {
    stream->Seek(0, kSeekFromStart);
    Restart(-1);
}

// A non-negative offset moves within the block already held and leaves the payload end as it was.
// A negative one drops the block and reads on from where the stream stands, so the caller seeks
// first, as Rewind does.
void CMpegStreamReader::Restart(int offset) {
    if (offset >= 0) {
        readIndex = std::min(offset, kBufferSize);
        return;
    }
    SetEndToBufferEnd();
    if (demux) {
        // The next read refills from the stream's position and finds the next video payload.
        readIndex = kBufferSize;
        // RefillNext takes a short block for the end of the data. Without this, a rewind after the
        // file's last block would find no packet.
        bufferValid = kBufferSize;
        NextVideoPayload();
    } else {
        Refill();
    }
}

// --- Demux packet loop ---

int CMpegStreamReader::NextPacket() {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word = (word << 8) | ReadByte();
    for (;;) {
        while (!IsStartCode(word))
            word = (word << 8) | ReadByte();
        const std::int64_t codePos = Tell() - 4;
        // Passes over a packet by its 16-bit length and loads the 4 bytes after it, so that the
        // search does not match on bytes from before the packet.
        const auto skipByLength = [&] {
            Skip(ReadUInt16());
            word = 0;
            for (int i = 0; i < 4; ++i)
                word = (word << 8) | ReadByte();
        };
        // Codes below the pack code belong to the video data and carry no packet length, so the
        // search moves on by a single byte.
        if (word == kSequenceEndCode || word < 0x1BA) {
            word = (word << 8) | ReadByte();
        } else if (word == kPackCode) {
            // These 8 bytes complete an MPEG-1 pack header. What is left of a longer MPEG-2 one is
            // passed over by the byte-wise search.
            Skip(8);
            word = 0;
            for (int i = 0; i < 4; ++i)
                word = (word << 8) | ReadByte();
        } else if (word == kPrivateStream1Code || word == kFirstMpegAudioCode) {
            const int kind = word == kPrivateStream1Code ? kPrivateStream1 : kMpegAudioPacket;
            if (skipAudio) {
                skipByLength();
            } else if (probeAudio || codePos > audioDonePos) {
                if (!probeAudio) audioDonePos = codePos;
                packetKind = kind;
                return kind;
            } else {
                skipByLength();
            }
        } else if (word == kPrivateStream2Code) {
            sawNavPacks = true;
            skipByLength();
        } else if (word == kFirstVideoCode) {
            if (ParseVideoHeader()) return kVideoPayload;
            // A false start code: the search goes on after its 4 bytes (the length bytes are already in).
            word = (word << 16) | static_cast<std::uint32_t>(payloadLeft);
        } else {
            skipByLength();
        }
    }
}

bool CMpegStreamReader::ParseVideoHeader() {
    const std::int64_t codePos = Tell() - 4;
    const int length = ReadUInt16();
    if (length > kMaxPacketLength) {
        // The two length bytes are already consumed; NextPacket takes them from payloadLeft into
        // its search word.
        payloadLeft = length;
        return false;
    }
    packetPos = codePos;
    // The length counts from after its own field, so the 4 code bytes and 2 length bytes are
    // added: a packet at 1000 with length 2028 ends at 3034, the first position after it.
    packetEnd = packetPos + 6 + length;
    endPos = packetEnd;
    endIsBufferEnd = false;
    if (!SkipPesHeader(packetEnd)) throw EMyFileFormatError();
    payloadStart = Tell();
    if (payloadStart > packetEnd) throw EMyFileFormatError();  // a header longer than its packet
    payloadLeft = static_cast<int>(packetEnd - payloadStart);
    return true;
}

bool CMpegStreamReader::SkipPesHeader(std::int64_t packetEndPos) {
    // The shared header parser works through these callbacks, so a header may cross a block
    // boundary.
    return mpegpes::SkipHeaderFields([this] { return static_cast<int>(ReadByte()); },
                                     [this](std::int64_t n) { Skip(n); }, [this] { return Tell(); },
                                     packetEndPos);
}

// Moves to the next video payload and returns 1, or 0 at the end of the data. Audio packets on the
// way are decoded into the sample store as a side effect. A format error is not caught here and
// reaches the caller.
int CMpegStreamReader::NextVideoPayload() {
    try {
        for (;;) {
            const int kind = NextPacket();
            if (kind == kVideoPayload) return 1;
            const int payload = ParseAudioHeader(kind);
            if (payload > 0) DecodeAudioPayload(payload);
        }
    } catch (const EMyFileEnd&) {
        return 0;
    }
}

// --- Audio packets ---

// Parses the audio packet's header; the payload bytes to decode (> 0), or 0 when the packet was consumed
// (skipped or probed) or -1 when its length was implausible and the search must go on after its start code.
int CMpegStreamReader::ParseAudioHeader(int kind) {
    const int length = ReadUInt16();
    // Just the length bytes are consumed here, so the caller's next search starts right after
    // them.
    if (length > kMaxPacketLength) return 0;
    lastAudioLength = length;
    return kind == kPrivateStream1 ? ParsePrivateStream1(length) : ParseMpegAudioPacket(length);
}

int CMpegStreamReader::ParsePrivateStream1(int length) {
    ReadByte();  // flags
    ReadByte();  // flags
    const int headerLength = ReadByte();
    // The length covers 2 flag bytes, the header length byte, the header itself and the sub-stream
    // byte, hence the 4. With length 2020 and header length 5, 2011 payload bytes remain, or 2008
    // after the 3 AC-3 bytes.
    if (headerLength + 4 > length) {
        Skip(std::max(length - 3, 0));
        return 0;
    }
    Skip(headerLength);
    const int subStream = ReadByte();
    int payload = length - headerLength - 4;
    if (subStream == kAc3SubStream && payload >= 3) {
        audioKind = kAudioAc3;
        Skip(3);  // frame count and first access unit pointer
        payload -= 3;
        if (!probeAudio) return payload;
        ProbeAc3Payload(payload);
        return 0;
    }
    if (subStream == kLpcmSubStream && payload >= 6) {
        audioKind = kAudioLpcm;
        if (probeAudio) {
            Skip(4);
            const int format = ReadByte();
            probeLayer = 0;
            // For LPCM this field holds bits per sample, taken from the top 2 bits, and the low 3
            // bits give the channels less one: 0x01 means 16 bits and 2 channels, 0x81 means 24
            // bits and 2 channels.
            probeBitRate = format < 0x40 ? 16 : (format >> 6) == 1 ? 20 : (format >> 6) == 2 ? 24 : 0;
            probeChannels = (format & 7) + 1;
            probeRate = 48000;
            // Five of the 6 LPCM header bytes are read by now; the sixth goes with the samples.
            Skip(payload - 5);
            return 0;
        }
        Skip(6);
        return payload - 6;
    }
    Skip(payload);
    return 0;
}

int CMpegStreamReader::ParseMpegAudioPacket(int length) {
    audioKind = kAudioMpeg;
    const std::int64_t end = Tell() + length;
    if (!SkipPesHeader(end) || Tell() > end) {
        // Any other header form: the whole packet is passed over.
        Skip(std::max<std::int64_t>(end - Tell(), 0));
        return 0;
    }
    const std::int64_t payload = end - Tell();
    if (!probeAudio) return static_cast<int>(payload);
    ProbeMpegAudioPayload(static_cast<int>(payload));
    return 0;
}

void CMpegStreamReader::ProbeMpegAudioPayload(int length) {
    std::uint32_t window = 0;
    int read = 0;
    for (; read < length; ++read) {
        window = (window << 8) | ReadByte();
        // The window holds 4 real bytes from index 3 on; before that its upper part is still the
        // initial zeros.
        if (read >= 3 && IsMpegAudioHeader(window)) {
            const AudioHeaderInfo info = ParseMpegAudioHeader(window);
            probeLayer = info.layer;
            probeBitRate = info.bitRate;
            probeRate = info.sampleRate;
            probeChannels = info.channels;
            // The break bypasses the loop's own increment. A header in the first 4 of 100 bytes
            // must leave read at 4, so that 96 are skipped and the position ends exactly at the
            // packet's end.
            ++read;
            break;
        }
    }
    Skip(length - read);
}

void CMpegStreamReader::ProbeAc3Payload(int length) {
    std::uint8_t header[8] = {};
    const int take = std::min(length, 8);
    for (int i = 0; i < take; ++i)
        header[i] = ReadByte();
    AudioHeaderInfo info;
    if (ParseAc3Header(header, static_cast<std::size_t>(take), info)) {
        probeRate = info.sampleRate;
        probeLayer = 0;
        probeBitRate = info.bitRate;
        probeChannels = info.channels;
    } else {
        // Tells PumpAudio that an AC-3 packet was met but its header could not be parsed, which
        // ends the probing too.
        probeLayer = -1;
    }
    Skip(length - take);
}

void CMpegStreamReader::DecodeAudioPayload(int length) {
    if (sampleCapacity == 0) {
        Skip(length);  // nobody asked for samples yet
        return;
    }
    if (audioKind == kAudioLpcm) {
        AppendLpcm(length);
        return;
    }
    const int type = audioKind == kAudioAc3 ? AudioDecoder::kTypeAc3 : AudioDecoder::kTypeMpegAudio;
    // The decoder is kept from packet to packet, since a frame may continue in the next one, and
    // is replaced when the audio type changes.
    if (audioDecoder.type != type) AudioDecoder::Create(type, audioDecoder);
    while (length > 0) {
        if (readIndex >= kBufferSize) RefillNext();
        const int piece = static_cast<int>(std::min<std::int64_t>(length, kBufferSize - readIndex));
        // A full store starts again from the front, overwriting older samples, so the decoder is
        // given room to write.
        if (sampleCount >= sampleCapacity) sampleCount = 0;
        // Room is in bytes and the counts are in 16-bit values: capacity 1000 with 900 held leaves
        // 200 bytes.
        const int room = (sampleCapacity - sampleCount) * 2;
        const int written =
            AudioDecoder::Decode(buffer.data() + readIndex, static_cast<std::size_t>(piece), room,
                                 audioDecoder, reinterpret_cast<std::uint8_t*>(samples + sampleCount));
        sampleCount = std::min(sampleCount + written / 2, sampleCapacity);
        readIndex += piece;
        length -= piece;
    }
}

void CMpegStreamReader::AppendLpcm(int length) {
    const int values = length / 2;
    // A packet goes in whole or not at all, and its bytes are consumed either way to keep the
    // packet search in step.
    if (sampleCount + values > sampleCapacity) {
        Skip(length);  // the packet's samples are dropped
        return;
    }
    for (int i = 0; i < values; ++i)
        samples[sampleCount + i] = static_cast<std::int16_t>(ReadUInt16());
    sampleCount += values;
    // An odd length leaves one byte over: 2005 bytes give 1002 values and 1 byte to pass.
    Skip(length - values * 2);
}

// Replaces the sample store and discards the samples held. A value of 0 or less gives capacity 0,
// with which DecodeAudioPayload passes payloads over undecoded.
void CMpegStreamReader::SetAudioFrameSamples(int n) {
    frameSamples = std::max(n, 0);
    sampleCapacity = frameSamples * 160;
    sampleBytes = 4;
    sampleStore = std::make_unique<std::int16_t[]>(static_cast<std::size_t>(sampleCapacity) + 8);
    samples = sampleStore.get();
    sampleCount = 0;
}

int CMpegStreamReader::VideoMayAdvance() {
    if (sampleCount < frameSamples) return 1;
    // With enough samples held, video may go on while it is at most 6144 bytes beyond the last
    // audio packet's start plus length: for a packet at 10000 of length 2000, up to 18144.
    return Tell() <= audioDonePos + lastAudioLength + 6144 ? 1 : 0;
}

// Reads ahead for audio, passing over video payloads, and then puts the read position and packet
// bounds back so that video reading continues where it was. The decoded samples, probe results and
// audioDonePos are kept. It stops once more than frameSamples values are held or, when probing,
// once a header has been judged.
void CMpegStreamReader::PumpAudio() {
    const std::int64_t savedBufferPos = bufferPos;
    const std::int64_t savedValid = bufferValid;
    const std::int64_t savedRead = readIndex;
    const std::int64_t savedEnd = endPos;
    const bool savedEndIsBufferEnd = endIsBufferEnd;
    const std::int64_t savedPacketPos = packetPos, savedPayloadStart = payloadStart,
                       savedPacketEnd = packetEnd;
    const auto restore = [&] {
        // An unchanged bufferPos means the block is still in memory. Otherwise it is read again,
        // and the saved values are set afterwards because Refill overwrites bufferValid and
        // readIndex.
        if (bufferPos != savedBufferPos) {
            stream->Seek(savedBufferPos, kSeekFromStart);
            Refill();
        }
        bufferValid = savedValid;
        readIndex = savedRead;
        endPos = savedEnd;
        endIsBufferEnd = savedEndIsBufferEnd;
        packetPos = savedPacketPos;
        payloadStart = savedPayloadStart;
        packetEnd = savedPacketEnd;
    };
    try {
        for (;;) {
            const int kind = NextPacket();
            if (kind == kVideoPayload) {
                Skip(packetEnd - Tell());
                continue;
            }
            const int payload = ParseAudioHeader(kind);
            if (probeAudio) {
                // An MPEG-audio packet without a recognised header changes neither probe field, so
                // the search goes on to the next packet.
                if (audioKind != kAudioNone && (probeRate != 0 || probeLayer == -1)) break;
                continue;
            }
            if (payload > 0) DecodeAudioPayload(payload);
            if (sampleCount > frameSamples) break;
        }
    } catch (const EMyFileEnd&) {
        // The position is put back before the end is reported, so the caller can still read the
        // video that remains.
        restore();
        throw;
    }
    restore();
}
