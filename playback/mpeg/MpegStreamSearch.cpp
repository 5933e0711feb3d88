// Positioning, backward reading and the picture, GOP and audio searches of the MPEG stream reader.
#include <algorithm>

#include "core/services/ByteStream.h"
#include "core/services/MyError.h"
#include "playback/mpeg/MpegStreamReader.h"

namespace {

constexpr std::uint32_t kPictureCode = 0x100;
constexpr std::uint32_t kGroupCode = 0x1B8;
constexpr std::uint32_t kExtensionCode = 0x1B5;
constexpr int kPictureCodingExtension = 8;
constexpr int kFramePicture = 3;
// Files up to this size start the last-GOP search no later than their middle.
constexpr std::int64_t kSmallFile = 583680;

// The fields lie as ReadGopTimeCode packs them: 01:02:03 and picture 4 give 0x200000 + 0x10000 +
// 0x300 + 0x10 = 0x210310. A code of 0 passes as midnight, while hour 24 or second 60 is rejected.
bool IsValidTimeCode(std::uint32_t code) {
    const std::uint32_t hours = (code >> 21) & 31, minutes = (code >> 15) & 63;
    const std::uint32_t seconds = (code >> 8) & 63, pictures = (code >> 2) & 63;
    return hours <= 23 && minutes <= 59 && seconds <= 59 && pictures <= 59;
}

}  // namespace

void CMpegStreamReader::SeekStream(std::int64_t position) {
    stream->Seek(position, kSeekFromStart);
    Refill();
    SetEndToBufferEnd();
}

// Position 100000 loads from 59041 and puts readIndex at 40959; position 100 loads from 0 and puts
// it at 100. The result is also false when the refill brought too few bytes to reach the position.
bool CMpegStreamReader::LoadBlockEndingAt(std::int64_t position) {
    // The block whose last byte is `position` (from the file's start when fewer bytes lie before it), so
    // that reading on in either direction needs no refill soon.
    const std::int64_t start = std::max<std::int64_t>(0, position - (kBufferSize - 1));
    if (stream->Seek(start, kSeekFromStart) < 0) return false;
    Refill();
    readIndex = position - start;
    return readIndex < bufferValid;
}

// Inside the buffer only the index moves, so a limit set by ClampToPacket stays in force unless
// clampToBuffer lifts it. A position before the buffer loads a block that ends there, one behind
// it a block that begins there. A negative position, or one at or past the file length, gives
// false and moves nothing.
bool CMpegStreamReader::SeekTo(std::int64_t position, bool clampToBuffer) {
    try {
        if (position >= bufferPos && position < bufferPos + bufferValid) {
            readIndex = position - bufferPos;
        } else if (position >= 0 && position < bufferPos) {
            if (!LoadBlockEndingAt(position)) return false;
        } else {
            if (position < 0 || position >= stream->GetLength()) return false;
            SeekStream(position);
        }
    } catch (const EMyFileEnd&) {
        return false;
    }
    if (clampToBuffer) SetEndToBufferEnd();
    return true;
}

bool CMpegStreamReader::ReadByteBackward(std::uint8_t& byte, bool followPackets) {
    try {
        if (readIndex == 0) {
            if (bufferPos == 0) return false;
            if (!LoadBlockEndingAt(bufferPos - 1)) return false;
            ++readIndex;  // the step back below lands on the byte before the old block
        }
        --readIndex;
        // A step below payloadStart lands in a packet header. This call then moves to the last
        // payload byte of an earlier video packet, so the byte has to be fetched after it, not
        // before.
        if (followPackets) EnsureInVideoPayload(kBackwardReading);
        byte = buffer[readIndex];
        return true;
    } catch (const EMyError&) {
        return false;
    }
}

// Leaves the read position on the first byte of the start code it returns. Reaching the start of
// the file, or going back more than kMaxBackwardSearch bytes, throws instead of returning a marker
// value.
std::int64_t CMpegStreamReader::FindVideoPacketBackward(bool takeFirst) {
    const std::int64_t from = Tell();
    std::uint32_t window = 0xFFFFFFFF;  // the 4 bytes from the read position on, first byte highest
    int candidates = 0;
    for (;;) {
        if (from - Tell() > kMaxBackwardSearch) throw EMyInternalError();
        if (readIndex == 0) {
            if (bufferPos == 0 || !LoadBlockEndingAt(bufferPos - 1)) throw EMyInternalError();
            ++readIndex;
        }
        --readIndex;
        // Bytes arrive last one first, so each enters at the top: with the read position on 00 00
        // 01 E0 the window is 0x000001E0.
        window = (window >> 8) | (std::uint32_t{buffer[readIndex]} << 24);
        if (window != 0x000001E0) continue;
        const std::int64_t candidate = Tell();
        ++candidates;
        if (takeFirst) return candidate;
        if (candidates == 1) continue;  // the packet being left
        // The same 4 bytes can occur inside other data, so the length field behind them decides.
        // If it is too large, the search goes on from the candidate.
        Skip(4);
        const int length = ReadUInt16();
        SeekTo(candidate, false);
        if (length <= kMaxPacketLength) return candidate;
    }
}

// Nothing moves while the read position is in [payloadStart, packetEnd). Otherwise a backward flag
// first goes to a packet's start code, so that NextVideoPayload reads that packet's header and the
// limits become its own. kToPayloadEnd then continues from the last payload byte; kBackToStart
// returns to the old position and keeps only the new limits.
void CMpegStreamReader::EnsureInVideoPayload(int flags) {
    if (!trackPayload) return;
    const std::int64_t start = Tell();
    if (start >= payloadStart && start < packetEnd) return;
    if (flags & kBackward) {
        const std::int64_t packet = FindVideoPacketBackward((flags & kTakeFirstPacket) != 0);
        SeekTo(packet, false);
    }
    if (!NextVideoPayload()) throw EMyFileEnd();
    if (flags & kToPayloadEnd) SeekTo(packetEnd - 1, false);
    if (flags & kBackToStart) SeekTo(start, false);
}

// If the position is already in the current payload, only the limit changes and the read position
// stays where it was. In raw mode there are no packets, so the buffer's end is the limit.
HRESULT CMpegStreamReader::ClampToPacket(std::int64_t position) {
    if (!trackPayload) {
        SetEndToBufferEnd();
        return 0;
    }
    try {
        if (position < payloadStart || position >= packetEnd) {
            if (Tell() != position && !SeekTo(position, false)) return E_FAIL;
            EnsureInVideoPayload(kClampReading);
        }
        endPos = packetEnd;
        endIsBufferEnd = false;
        return 0;
    } catch (const EMyError&) {
        return E_FAIL;
    }
}

std::uint32_t CMpegStreamReader::NextStartCode(std::uint32_t flags) {
    if (flags & kBackward) {
        std::uint32_t window = 0xFFFFFFFF;
        std::int64_t seen = 0;
        for (;;) {
            std::uint8_t byte = 0;
            if (!ReadByteBackward(byte, trackPayload)) throw EMyFileFormatError();
            window = (window >> 8) | (std::uint32_t{byte} << 24);
            // The window starts filled with ones, so after three bytes of 00 00 01 read backward
            // it would show 0x000001FF, a code that is not in the data. Waiting for the fourth
            // byte prevents that.
            if (++seen >= 4 && (window & 0xFFFFFF00u) == 0x100) {
                lastCodePos = Tell();
                return window;
            }
        }
    }
    // Positions of the last 4 bytes read: a code may straddle two packets.
    std::int64_t positions[4] = {};
    std::uint32_t window = 0xFFFFFFFF;
    for (std::uint64_t count = 0;; ++count) {
        if (trackPayload) EnsureInVideoPayload(kForwardReading);
        positions[count % 4] = Tell();
        window = (window << 8) | ReadByte();
        if (count >= 3 && (window & 0xFFFFFF00u) == 0x100) {
            // The slots form a ring, and the code's first byte was read three steps ago: at count
            // 5 that is count 2, and (5 + 1) % 4 = 2. Subtracting 3 from the position would be
            // wrong when a packet header lies inside the code.
            lastCodePos = positions[(count + 1) % 4];
            return window;
        }
    }
}

std::uint32_t CMpegStreamReader::ReadGopTimeCode(std::uint32_t flags) {
    while (NextStartCode(flags) != kGroupCode) {
    }
    // A backward search stops on the code's first byte, a forward one behind its last. Stepping
    // over the 4 bytes brings both to the time code.
    if (flags & kBackward) {
        for (int i = 0; i < 4; ++i) {
            if (trackPayload) EnsureInVideoPayload(kForwardReading);
            ReadByte();
        }
    }
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        if (trackPayload) EnsureInVideoPayload(kForwardReading);
        word = (word << 8) | ReadByte();
    }
    // The shift drops the five lowest bits, and the mask clears the drop-frame flag above the
    // hours, the marker bit 14 between minutes and seconds, and the two GOP flags in bits 1 and 0.
    return (word >> 5) & 0x3FFBFFC;
}

std::uint32_t CMpegStreamReader::FirstGopTimeCode() {
    try {
        SeekStream(0);
        ReadWord32();
        SeekStream(0);
        EnsureInVideoPayload(kForwardReading);
        return ReadGopTimeCode(0);
    } catch (const EMyError&) {
        return 0;
    }
}

std::uint32_t CMpegStreamReader::LastGopTimeCode(int& picturesAfter) {
    std::uint32_t timeCode = 0;
    picturesAfter = 15;
    try {
        const std::int64_t length = stream->GetLength();
        std::int64_t start = length <= kBufferSize ? 0 : length - kBufferSize;
        // A file of 500000 bytes starts at 250000 instead of 459040. Groups behind the start are
        // not looked at, but their pictures are counted below, so time code and count together
        // still reach the end.
        if (length <= kSmallFile) start = std::min(start, length / 2);
        SeekStream(start);
        EnsureInVideoPayload(kBackwardReading);
        for (;;) {
            timeCode = ReadGopTimeCode(kBackward);
            if (IsValidTimeCode(timeCode)) break;
            // Within one payload, a code at 5000 has been read up to 5008. Going on from 4998
            // keeps the backward search from meeting the rejected code again.
            const std::int64_t back = std::max<std::int64_t>(Tell() - 10, 0);
            if (!SeekTo(back, false)) throw EMyFileFormatError();
        }
        int pictures = 0;
        try {
            // Only the end of the data ends the count normally. Any other error goes to the outer
            // handler, which keeps the time code and sets 15.
            for (;;)
                if (NextStartCode(0) == kPictureCode) ++pictures;
        } catch (const EMyFileEnd&) {
            picturesAfter = pictures;
        }
    } catch (const EMyError&) {
        picturesAfter = 15;
    }
    return timeCode;
}

int CMpegStreamReader::FindPicture(std::uint32_t& flags) {
    struct Field {
        std::int64_t position = -1;
        int temporalReference = 0;
        int type = 0;
    } pending;
    const auto accepts = [&](int type) { return type >= 1 && type <= 3 && (flags & (1u << (type - 1))); };
    try {
        for (;;) {
            if (NextStartCode(flags & kBackward) != kPictureCode) continue;
            // Saved now because the extension search below overwrites lastCodePos.
            const std::int64_t codePos = lastCodePos;
            if (flags & kBackward) Skip(4);  // onto the picture header's fields
            const int b0 = ReadByte();
            const int b1 = ReadByte();
            // Ten bits of temporal reference, then three of type: bytes 0x01 0x50 give reference 5
            // and type 2, a P picture.
            const int temporalReference = (b0 << 2) | (b1 >> 6);
            const int type = (b1 >> 3) & 7;
            int structure = kFramePicture;
            if (flags & kCheckFieldPictures) {
                if (NextStartCode(0) == kExtensionCode) {
                    const int e0 = ReadByte();
                    ReadByte();
                    const int e2 = ReadByte();
                    if ((e0 >> 4) == kPictureCodingExtension) structure = e2 & 3;
                }
            }
            std::int64_t acceptedAt = -1;
            int acceptedType = type;
            if (structure == kFramePicture) {
                if (accepts(type)) acceptedAt = codePos;
            } else if (pending.position < 0) {
                pending = {codePos, temporalReference, type};
            } else {
                const bool same = pending.temporalReference == temporalReference;
                // Fields of one frame share a temporal reference. Going backward without
                // kFieldsSameReference, fields at 200 and 100 with reference 5 leave 100 pending,
                // and the field at 50 with reference 4 shows that 100 began its frame, so 100 is
                // the result.
                if (((flags & kFieldsSameReference) && same) || ((flags & kBackward) && !same)) {
                    if (accepts(pending.type)) {
                        acceptedAt = pending.position;
                        acceptedType = pending.type;
                    }
                    pending = {};
                } else {
                    pending = {codePos, temporalReference, type};
                }
            }
            if (acceptedAt >= 0) {
                // A P picture found with kAcceptP alone turns 0x02 into 0x20002. The low half is
                // kept, so the same flags can be passed in again.
                flags = (flags & 0xFFFF) | (static_cast<std::uint32_t>(acceptedType) << 16);
                SeekTo(acceptedAt, false);
                return 1;
            }
            // The header reads moved past the code; without this step back the next search would
            // find the same picture forever.
            if (flags & kBackward) SeekTo(codePos, false);  // search on before this picture
        }
    } catch (const EMyError&) {
        return 0;
    }
}

// The output arguments are written only when a known audio kind was found. skipAudio is left at 1,
// so a caller that wants audio must clear it afterwards.
int CMpegStreamReader::ProbeAudio(int& rate, int& layer, int& bitRate, int& channels) {
    int result = E_FAIL;
    probeRate = probeLayer = probeBitRate = probeChannels = 0;
    audioKind = kAudioNone;
    try {
        SeekStream(0);
        skipAudio = 0;
        probeAudio = 1;
        PumpAudio();
        if (audioKind >= kAudioAc3 && audioKind <= kAudioLpcm) {
            rate = probeRate;
            layer = probeLayer;
            // The AC-3 probe value is passed on as it is, the others are scaled by 1000: 224
            // becomes 224000.
            bitRate = audioKind == kAudioAc3 ? probeBitRate : probeBitRate * 1000;
            channels = probeChannels;
            result = audioKind;
        }
    } catch (const EMyError&) {
        result = E_FAIL;
    }
    // The return to the start has its own handler, so it also runs after a failed probe, and its
    // own failure does not change the result.
    try {
        SeekStream(0);
    } catch (const EMyError&) {
    }
    probeAudio = 0;
    skipAudio = 1;
    return result;
}
