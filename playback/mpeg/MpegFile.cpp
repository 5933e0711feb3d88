#include "playback/mpeg/MpegFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/services/FileStream.h"
#include "playback/mpeg/MpegFileDuration.h"
#include "playback/mpeg/MpegStreamReader.h"
#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/mpeg/StreamReaderVideoInput.h"

using mpeg::MpegVideoDecoder;

namespace {

// Bounds of the searches of a seek, so that a hostile file cannot keep one going.
constexpr int kMaxGopBackoffs = 40;
constexpr int kMaxAudioPumps = 256;
// The first backward step of an exact seek is at least this long, so that low-rate files do not
// creep back in tiny steps.
constexpr std::int64_t kMinBackoffBytes = 65536;
constexpr int kVariableBitRate = 0x3FFFF;
// Reference pictures decoded past the target before the seek gives up (the target was never coded).
constexpr int kMaxFramesPastTarget = 64;

}  // namespace

namespace mpeg {

// The reader takes the stream type from the decoder before it searches, so the decoder must be
// open already. sawNavPacks is read after both searches have run over the data.
StreamLength MeasureStream(CMpegStreamReader& reader, const MpegVideoDecoder& decoder, std::int64_t fileSize,
                           bool thumbnailRules, std::uint32_t* firstTimeCode) {
    reader.mpeg2 = decoder.mpeg2;
    reader.trackPayload = decoder.programStream;
    DurationInput in;
    in.firstTimeCode = reader.FirstGopTimeCode();
    in.lastTimeCode = reader.LastGopTimeCode(in.picturesAfterLast);
    in.frameRate1024 = decoder.frameRate1024;
    in.fileSize = fileSize;
    in.mpeg2 = decoder.mpeg2;
    in.navigationPacks = reader.sawNavPacks;
    in.estimateWhenLastUnderASecond = thumbnailRules;
    if (firstTimeCode) *firstTimeCode = in.firstTimeCode;
    return ComputeStreamLength(in);
}

}  // namespace mpeg

CMpegFile::CMpegFile() = default;

CMpegFile::~CMpegFile() {
    Close();
}

// Users go before what they use: the decoder reads through the input, the input refers to the
// reader and the reader to the stream. Open relies on this too, both to drop an earlier file and
// to undo a partial opening.
void CMpegFile::Close() {
    decoder.reset();
    input.reset();
    reader.reset();
    stream.reset();
    durationMs = frameCount = 0;
    hasPending = false;
    lastReferenceFrame = pendingFrame = shownFrame = -1;
    endPending = false;
}

HRESULT CMpegFile::Open(const char* path) {
    Close();
    if (!path) return 1;
    auto file = std::make_unique<CFileStream>(path, kFileOpenRead);
    if (!file->IsOpen()) return 1;
    try {
        stream = std::move(file);
        fileSize = stream->GetLength();
        reader = std::make_unique<CMpegStreamReader>(stream.get());
        input = std::make_unique<mpeg::StreamReaderVideoInput>(*reader);
        decoder = std::make_unique<MpegVideoDecoder>();
        if (!decoder->Open(*input)) {
            Close();
            return E_FAIL;
        }
        // The length searches need no audio, so it is skipped until the reader is back at the
        // start.
        reader->skipAudio = 1;
        ComputeDuration();
        if (durationMs <= 0) {
            Close();
            return E_FAIL;
        }
        // The length searches leave the reader anywhere.
        input->Restart(-1);
        decoder->ResetBits();
        reader->skipAudio = 0;
        return 0;
    } catch (const std::exception&) {
        Close();
        return E_FAIL;
    }
}

void CMpegFile::ComputeDuration() {
    const mpeg::StreamLength length = mpeg::MeasureStream(*reader, *decoder, fileSize, false, &firstTimeCode);
    durationMs = length.durationMs;
    frameCount = length.frameCount;
}

HRESULT CMpegFile::SetOutput(int scaleShift, int format, int stride) {
    if (!decoder) return E_FAIL;
    try {
        decoder->SetOutput(scaleShift, format, stride);
        return 0;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

void CMpegFile::ClearAudio() {
    reader->sampleCount = 0;
    reader->audioDonePos = 0;
    reader->lastAudioLength = 0;
}

// The GOP's distance from the first GOP, in pictures, plus the picture's place within its GOP. At
// 25 pictures per second with a first code of zero, a GOP at 2 s and 10 pictures with temporal
// reference 2 gives 60 + 2 = 62.
int CMpegFile::FrameOfHeader() const {
    return static_cast<int>(mpeg::GopFrameIndex(decoder->gopTimeCode, decoder->frameRate1024) -
                            mpeg::GopFrameIndex(firstTimeCode, decoder->frameRate1024)) +
           decoder->temporalReference;
}

int CMpegFile::FrameOfPending() const {
    // A B picture shows itself; a reference picture shows the reference before it.
    if (decoder->pictureCodingType != MpegVideoDecoder::kBPicture) return lastReferenceFrame;
    return FrameOfHeader();
}

bool CMpegFile::NextPending(int pictureType, bool gopFirst) {
    hasPending = decoder->NextPicture(pictureType, gopFirst) != 0;
    endPending = false;
    pendingFrame = hasPending ? FrameOfPending() : -1;
    // No picture follows to push the newest reference picture out: it is shown from the end itself.
    if (!hasPending && pictureType == MpegVideoDecoder::kAnyPicture && lastReferenceFrame >= 0) {
        hasPending = endPending = true;
        pendingFrame = lastReferenceFrame;
    }
    return hasPending;
}

void CMpegFile::DecodePending(std::uint8_t* target) {
    if (endPending) {
        shownFrame = pendingFrame;
        hasPending = endPending = false;
        // Forgetting the reference makes the next NextPending report the end instead of offering
        // the same picture again.
        lastReferenceFrame = -1;
        decoder->ShowNewestReference();
        if (target) decoder->DecodeAndConvert(target, false);
        return;
    }
    const bool reference = decoder->pictureCodingType != MpegVideoDecoder::kBPicture;
    const int frame = FrameOfHeader();
    // Must be taken before lastReferenceFrame changes below, since a reference picture shows the
    // previous reference, not itself.
    shownFrame = FrameOfPending();
    hasPending = false;
    if (target)
        decoder->DecodeAndConvert(target, true);
    else
        decoder->DecodePicture();
    if (reference) lastReferenceFrame = frame;
}

std::int64_t CMpegFile::EstimateOffset(std::int64_t ms) const {
    // Half a second of data before the estimate. A variable-rate stream declares bit rate 0x3FFFF (about
    // 6.5 MB per half second), which would send every estimate to the start: it takes the file's mean rate.
    const int rate = decoder->bitRateValue;
    // The declared rate counts units of 400 bit/s, so half a second is rate x 25 bytes: a value of
    // 3,000 (1.2 Mbit/s) gives 75,000.
    const std::int64_t halfSecond = rate > 0 && rate < kVariableBitRate
                                        ? static_cast<std::int64_t>(rate) * 400 / 16
                                        : fileSize * 500 / (static_cast<std::int64_t>(durationMs) + 1);
    // The added 1 keeps the share below 1 even when ms equals the duration, so the estimate falls
    // short of the file's end.
    const double share = static_cast<double>(ms) / (static_cast<double>(durationMs) + 1);
    return std::max<std::int64_t>(
        0, static_cast<std::int64_t>(static_cast<double>(fileSize) * share) - halfSecond);
}

bool CMpegFile::RepositionToGop(std::int64_t offset, std::int64_t& intraFrame) {
    if (stream->Seek(offset, kSeekFromStart) < 0) return false;
    reader->Restart(-1);
    decoder->ResetBits();
    lastReferenceFrame = -1;
    if (!NextPending(MpegVideoDecoder::kIPicture, true)) return false;
    intraFrame = FrameOfHeader();
    return true;
}

HRESULT CMpegFile::SeekToIntra(std::int64_t offset) {
    reader->skipAudio = 1;
    std::int64_t intraFrame = 0;
    if (!RepositionToGop(offset, intraFrame)) return 1;
    DecodePending();
    if (!NextPending(MpegVideoDecoder::kIOrPPicture, false)) return 1;
    ClearAudio();
    reader->skipAudio = 0;
    return 0;
}

HRESULT CMpegFile::DecodeFirst() {
    if (!decoder) return 1;
    try {
        return SeekToIntra(0);
    } catch (const std::exception&) {
        return 1;
    }
}

HRESULT CMpegFile::Seek(int ms, bool approximate) {
    if (!decoder) return 1;
    if (!approximate && ms >= 1) return SeekExact(ms);
    try {
        return SeekToIntra(EstimateOffset(std::max(ms, 0)));
    } catch (const std::exception&) {
        return 1;
    }
}

HRESULT CMpegFile::SeekExact(std::int64_t ms) {
    if (!decoder || ms < 0 || ms > durationMs) return E_FAIL;
    const std::int64_t target = std::llround(static_cast<double>(ms) * decoder->frameRate1024 / 1024000.0);
    // A time equal to the duration rounds to one past the last picture: 10,000 ms at 25 per second
    // gives 250, limited to 249.
    return SeekToFrame(std::min<std::int64_t>(target, frameCount - 1));
}

// Counts from the picture last decoded for display, not from the pending one; 0 and -1 have
// nothing before them.
HRESULT CMpegFile::StepBack() {
    if (!decoder || shownFrame < 1) return E_FAIL;
    return SeekToFrame(shownFrame - 1);
}

HRESULT CMpegFile::SeekToFrame(std::int64_t target) {
    try {
        reader->skipAudio = 1;
        ClearAudio();
        // The last GOP whose I picture is not after the target, found by stepping back from the estimate.
        const std::int64_t bytesPerSecond = fileSize * 1000 / (static_cast<std::int64_t>(durationMs) + 1);
        std::int64_t offset = EstimateOffset(target * 1024000 / decoder->frameRate1024);
        std::int64_t step = std::max(bytesPerSecond, kMinBackoffBytes);
        std::int64_t intraFrame = 0;
        for (int attempt = 0;; ++attempt) {
            const bool found = RepositionToGop(offset, intraFrame);
            if (found && intraFrame <= target) break;
            if (offset == 0 || attempt == kMaxGopBackoffs) {
                if (!found) return E_FAIL;
                // Nothing shows before the file's first I picture.
                target = intraFrame;
                break;
            }
            offset = std::max<std::int64_t>(0, offset - step);
            // Doubling reaches far back quickly: from a step of 1,000,000 bytes, three misses
            // cover 7,000,000.
            step *= 2;
        }
        // Forward in coded order: reference pictures are decoded, B pictures before the target skipped, up
        // to the picture whose decode shows the target.
        while (pendingFrame != target) {
            // No other picture is predicted from a B picture, so skipping one costs nothing,
            // whereas each reference is needed by those after it.
            if (decoder->pictureCodingType != MpegVideoDecoder::kBPicture) {
                DecodePending();
                if (lastReferenceFrame > target + kMaxFramesPastTarget) return E_FAIL;
            }
            if (!NextPending(MpegVideoDecoder::kAnyPicture, false)) return E_FAIL;
        }
        ClearAudio();
        reader->skipAudio = 0;
        return 0;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT CMpegFile::ReadFrame(bool* decoded, std::uint8_t* target, std::int16_t* audio, bool withAudio) {
    if (decoded) *decoded = false;
    if (!decoder || !hasPending) return E_FAIL;
    try {
        reader->skipAudio = withAudio ? 0 : 1;
        // With audio, the reader decides whether the video may move on; if not, this call delivers
        // samples alone and `decoded` stays false.
        if (!withAudio || reader->VideoMayAdvance()) {
            DecodePending(target);
            if (decoded) *decoded = true;
            // Reading the next header now lets the following call fail at once when the stream has
            // ended.
            NextPending(MpegVideoDecoder::kAnyPicture, false);
        }
        if (!withAudio) return 0;
        for (int pumps = 0; reader->sampleCount < reader->frameSamples; ++pumps) {
            if (pumps == kMaxAudioPumps) return E_FAIL;
            reader->PumpAudio();
        }
        const int frameSamples = std::max(reader->frameSamples, 0);
        if (audio && reader->samples) {
            std::memcpy(audio, reader->samples,
                        static_cast<std::size_t>(frameSamples) * sizeof(std::int16_t));
            // The remainder moves to the front, and the ranges may overlap: with 5,000 samples
            // held and 1,600 taken, 3,400 move down.
            std::memmove(reader->samples, reader->samples + frameSamples,
                         static_cast<std::size_t>(reader->sampleCount - frameSamples) * sizeof(std::int16_t));
        }
        reader->sampleCount -= frameSamples;
        return 0;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT CMpegFile::ConvertFrame(std::uint8_t* target, int format) {
    if (!decoder || !target) return E_FAIL;
    try {
        decoder->ConvertDisplayPicture(target, format);
        return 0;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

// No further header is read here, so another call fails until a seek or DecodeFirst makes a
// picture pending again.
HRESULT CMpegFile::DecodeToPlanes(std::uint8_t** y, std::uint8_t** cb, std::uint8_t** cr) {
    if (!decoder || !hasPending) return E_FAIL;
    try {
        DecodePending();
        decoder->GetPicturePlanes(y, cb, cr);
        return 0;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}
