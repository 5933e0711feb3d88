/*
 * Serves an MPEG file as a video item: it decodes pictures with their audio for the frame player,
 * reads coded clips, and makes thumbnails and previews. Open reads the stream's properties through
 * OpenFrameSource and, in mode 1, fixes a clip; Start then sets readMode, which decides whether
 * ReadFrame decodes pictures or hands out coded data. Decoded pictures land in frameBlock at the
 * decoder's size, and ComposeFrame fits them, with the caption, into the caller's surface. Times
 * are in milliseconds, and framePosition counts from the start of the range or clip. Thumbnails
 * and previews use readers of their own, so they do not move the file being played.
 */
#include "playback/MpegVideoItem.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/services/WinFileStream.h"
#include "media/image/BlockBlit.h"
#include "media/items/MediaRecordInfo.h"
#include "media/text/CaptionFrame.h"
#include "media/text/CaptionRenderer.h"
#include "playback/mpeg/MpegFile.h"
#include "playback/mpeg/MpegPsFrameReader.h"
#include "playback/mpeg/MpegStreamReader.h"
#include "playback/mpeg/MpegThumbnail.h"
#include "playback/mpeg/MpegVideoDecoder.h"

using mpeg::MpegVideoDecoder;

namespace {

constexpr int kPreviewBox = 128;
// Assumed for files without audio, so that samplesPerFrame can still be computed.
// ClassifyVideoStandard sees it too: a silent MPEG-1 file of 352x288 is classed like a VCD.
constexpr int kNoAudioRate = 44100;
// Audio codec ids of the record by the kind the stream reader's probe reports.
constexpr int kCodecAc3 = 0x15003;
constexpr int kCodecMpegAudio = 0x15000;
constexpr int kCodecPcm16 = 0x10000;

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// The box a picture is shrunk into, at the top left.
RECT FittedRect(int boxWidth, int boxHeight, int width, int height) {
    RECT fitted;
    // ShrinkToBox takes the box height before the width. Only the size of its result is used.
    ShrinkToBox(boxHeight, boxWidth, width, height, &fitted);
    return {0, 0, Width(fitted), Height(fitted)};
}

}  // namespace

namespace mpeg {

bool HasMpegExtension(const std::string& path) {
    static constexpr std::array<const char*, 5> kMpegExtensions = {".mpg", ".mpeg", ".vob", ".dat", ".mod"};
    const auto dot = path.find_last_of('.');
    // A slash after the last dot means that the dot belongs to a folder, as in /clips.mpg/film,
    // and the file name has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The list is in lower case and includes the dot, so FILM.MPG is looked up as .mpg.
    return std::find(kMpegExtensions.begin(), kMpegExtensions.end(), extension) != kMpegExtensions.end();
}

bool IsDvdResolution(int width, int height) {
    if (width == 352) return height == 240 || height == 480 || height == 288 || height == 576;
    return (width == 704 || width == 720) && (height == 480 || height == 576);
}

VideoStandard ClassifyVideoStandard(bool mpeg2, int sampleRate, int width, int height) {
    // Heights of 240 and 480 give 2, others 1. MPEG-2 at 720x576 and 48 kHz returns {1, 1}, MPEG-1
    // at 352x240 and 44.1 kHz returns {2, 2}; a first value of 0 means that no standard matched.
    const int ntscOrPal = height == 240 || height == 480 ? 2 : 1;
    if (!mpeg2) {
        // VCD: MPEG-1 with 44.1 kHz audio.
        const bool vcd = sampleRate == 44100 && width == 352 && (height == 240 || height == 288);
        return {vcd ? ntscOrPal : 0, 2};
    }
    // SVCD: MPEG-2 480 wide with 44.1 kHz audio; DVD: MPEG-2 at 48 kHz in a DVD size.
    const bool svcd = sampleRate == 44100 && width == 480 && (height == 480 || height == 576);
    const bool dvd = sampleRate == 48000 && IsDvdResolution(width, height);
    return {svcd || dvd ? ntscOrPal : 0, 1};
}

}  // namespace mpeg

CMpegVideoItem::CMpegVideoItem(const char* filePath) : CMediaObject(filePath) {
    mediaType = 1;
    // As long as this is -1, OpenFrameSource judges the file by its extension.
    fileType = -1;
}

CMpegVideoItem::~CMpegVideoItem() = default;

// --- What every video item shares ---

int CMpegVideoItem::GetDuration(int second) {
    return second ? av.duration2 : av.duration;
}

int CMpegVideoItem::FrameDuration() {
    const double rate = format.frameRate < 1.0 ? 25.0 : format.frameRate;
    // Adding 0.5 before the cut rounds to whole milliseconds: 29.97 frames a second give 33, 25
    // give 40.
    return static_cast<int>(1000.0 / rate + 0.5);
}

bool CMpegVideoItem::GetFrameSize(int* width, int* height) {
    if (width) *width = format.width;
    if (height) *height = format.height;
    return true;
}

int CMpegVideoItem::GetAspect(int* num, int* den) {
    if (!num || !den) return -2;
    switch (aspectCode) {
        case 1:
            *num = format.width, *den = format.height;
            break;
        case 2:
            *num = 4, *den = 3;
            break;
        case 3:
            *num = 16, *den = 9;
            break;
        case 4:
            *num = 221, *den = 100;
            break;
        // An unknown aspect of 0:0 makes CFramePlayer::Paint fall back to the surface's own size.
        default:
            *num = 0, *den = 0;
            break;
    }
    return 0;
}

void CMpegVideoItem::SetRange(int startMs, int lengthMs) {
    // A negative start becomes 0. The length is kept as given, and ItemLength ignores it unless it
    // is above 0.
    rangeStart = std::max(startMs, 0);
    rangeLength = lengthMs;
}

void CMpegVideoItem::GetRange(int* startMs, int* lengthMs) const {
    if (startMs) *startMs = rangeStart;
    if (lengthMs) *lengthMs = rangeLength;
}

void CMpegVideoItem::Reset() {
    // Range, caption and format survive a reset. With opened false, Start and SeekFrame refuse
    // until the file is opened again.
    frameBlock.reset();
    file.reset();
    clipReader.reset();
    opened = false;
}

int CMpegVideoItem::Redraw(CImgBlock* block) {
    CImgBlock* frame = GetFrameBlock();
    if (!frame || !block) return -1;
    // Composes from the picture already in frameBlock, so nothing is decoded and the position does
    // not move.
    ComposeFrame(block);
    return 0;
}

// --- Opening ---

double CMpegVideoItem::FrameMs() const {
    return 1000.0 / (format.frameRate < 1.0 ? 25.0 : format.frameRate);
}

bool CMpegVideoItem::OpenFrameSource() {
    // An open file is reused, so GetAudioFormat can call this during playback without starting
    // over.
    if (opened && file) return true;
    if (fileType == -1 && !mpeg::HasMpegExtension(path)) {
        // With readMode 0, ReadFrame returns -1.
        readMode = 0;
        return false;
    }
    auto opening = std::make_unique<CMpegFile>();
    if (opening->Open(path.c_str()) != 0) return false;
    const MpegVideoDecoder& decoder = *opening->Decoder();
    format.width = decoder.horizontalSize;
    format.height = decoder.verticalSize;
    // Pictures are converted to 32 bits into the frame block; a YUY2 surface gets them through the blit.
    if (opening->SetOutput(0, MpegVideoDecoder::kOutputRgb32, 0) != 0) return false;
    int rate = 0, layer = 0, bitRate = 0, channels = 0;
    hasAudio = opening->Reader()->ProbeAudio(rate, layer, bitRate, channels) > 0;
    audioSampleRate = hasAudio ? rate : kNoAudioRate;
    audioChannels = hasAudio ? channels : 2;
    audioLayer = layer;
    audioBits = 16;
    // The decoder gives the rate in units of 1/1024 frame a second: 25600 is 25.0.
    streamFrameRate = decoder.frameRate1024 / 1024.0;
    // Counts 16-bit values for two channels: 44100 Hz at 25 frames a second give 2 * 1764 = 3528
    // values, or 7056 bytes.
    samplesPerFrame = 2 * static_cast<int>(std::lround(audioSampleRate / streamFrameRate));
    if (hasAudio) opening->Reader()->SetAudioFrameSamples(samplesPerFrame);
    if (opening->DecodeFirst() != 0) return false;
    aspectCode = decoder.aspectRatioCode;
    const mpeg::VideoStandard standard =
        mpeg::ClassifyVideoStandard(decoder.mpeg2, audioSampleRate, format.width, format.height);
    videoStandard = standard.standard;
    formatKind = standard.formatKind;
    // The item takes the file over only after every step has succeeded; an earlier return destroys
    // the local one and leaves the file member as it was.
    file = std::move(opening);
    // An old block has the size of the previous decoder's pictures, so EnsureFrameBlock has to
    // make a new one.
    frameBlock.reset();
    framePosition = 0;
    opened = true;
    return true;
}

bool CMpegVideoItem::Open(int mode, FrameFormat* requested, int startMs, int lengthMs, int* outStart,
                          int* outLength) {
    if (!requested) return false;
    // The request is copied first, and OpenFrameSource then writes the width and height of a newly
    // opened file over it. The comparison in mode 1 therefore fails when the caller expected
    // another picture size; the other fields are still the caller's own.
    format = *requested;
    yuy2 = requested->outputFormat == 4;
    if (!OpenFrameSource()) return false;
    if (mode == 1 && !FormatRecordsEqual(*requested, format)) return false;
    openMode = mode;
    if (mode == 1 && !OpenClip(startMs, lengthMs, outStart, outLength)) return false;
    return EnsureFrameBlock();
}

bool CMpegVideoItem::OpenClip(int startMs, int lengthMs, int* outStart, int* outLength) {
    readMode = 2;
    clipReader = std::make_unique<CMpegPsFrameReader>();
    if (clipReader->Open(path, streamFrameRate, file->DurationMs(), hasAudio) != 0) return false;
    // A length of -1 stands for the duration of the whole file.
    const int length = lengthMs == -1 ? file->DurationMs() : lengthMs;
    std::int64_t startPos = 0, foundStart = 0;
    if (clipReader->Seek(startMs, &startPos, &foundStart, true) != 0) return false;
    const double frameMs = 1000.0 / (streamFrameRate < 0.1 ? 25.0 : streamFrameRate);
    // A clip shorter than one frame becomes one frame long without a second seek: 10 ms at 25
    // frames a second becomes 40.
    if (length < frameMs) {
        clipLength = static_cast<int>(std::lround(frameMs));
    } else {
        std::int64_t endPos = 0, foundEnd = 0;
        if (clipReader->Seek(startMs + static_cast<std::int64_t>(length), &endPos, &foundEnd, false) != 0 ||
            foundEnd <= foundStart)
            return false;
        // The length comes from the times the two seeks found, not from the request: a start found
        // at 960 and an end at 3000 give 2040.
        clipLength = static_cast<int>(foundEnd - foundStart);
    }
    clipStart = static_cast<int>(foundStart);
    clipStartPos = startPos;
    if (outStart) *outStart = clipStart;
    if (outLength) *outLength = clipLength;
    return true;
}

bool CMpegVideoItem::GetAudioFormat(FrameFormat* out) {
    if (!out || !OpenFrameSource()) return false;
    *out = format;
    out->sampleRate = audioSampleRate;
    // Two channels whatever the file holds, matching the way samplesPerFrame is counted.
    out->channels = 2;
    out->bitsPerSample = audioBits;
    return true;
}

bool CMpegVideoItem::Start(int mode, int ms, int, int) {
    // Modes 0 and 2 are accepted after any successful Open. Mode 1 needs an Open in mode 1,
    // because that is what prepares the clip reader.
    if (!opened || (mode != openMode && mode != 2 && mode != 0)) return false;
    if (mode == 1) {
        // Uses the start position that OpenClip found, so the same clip can be started again
        // without another search.
        if (!clipReader || clipReader->SetClip(clipLength, 0, clipStartPos) != 0) return false;
        readMode = 2;
        framePosition = 0;
        return true;
    }
    readMode = 1;
    if (format.frameRate <= 0) format.frameRate = 25.0;
    return SeekFrame(ms);
}

bool CMpegVideoItem::EnsureFrameBlock() {
    if (frameBlock) return true;
    if (!file) return false;
    const MpegVideoDecoder& decoder = *file->Decoder();
    auto block = std::make_unique<CDIB>(32, decoder.lumaWidth, decoder.lumaHeight, false);
    // The decoder writes straight into this block, so the strides must be equal; with another one
    // the rows would land in the wrong place.
    if (!block->pixels || block->stride != decoder.outputStride) return false;
    frameBlock = std::move(block);
    return true;
}

// --- Frames ---

int CMpegVideoItem::ItemLength() const {
    // The set range wins, then the known duration, then the one the open file reports; without any
    // of them the length is 0 and SeekFrame refuses every time.
    if (rangeLength > 0) return rangeLength;
    return av.duration > 0 ? av.duration : (file ? file->DurationMs() : 0);
}

bool CMpegVideoItem::SeekFrame(int ms) {
    // The end itself is out of range: with a length of 10000, 9999 is the last time accepted.
    if (!opened || !file || ms < 0 || ms >= ItemLength() || !EnsureFrameBlock()) return false;
    // A jump of more than a second lands on the I picture near the time; a short one, back or forth, on the
    // picture of the time.
    const int diff = framePosition - ms;
    // The file counts from its own start, so with a rangeStart of 5000 a seek to 200 goes to 5200
    // in the file.
    if (file->Seek(rangeStart + ms, std::abs(diff) > 1000) != 0) return false;
    bool decoded = false;
    // Decodes the picture at once, without audio, so that Redraw and repeated frames already have
    // it.
    if (ReadPicture(nullptr, &decoded) != 0) return false;
    // Both counters restart together, since ReadPlaybackFrame compares them to decide whether a
    // new picture is due.
    framesRead = framesShown = 0;
    framePosition = ms;
    return true;
}

HRESULT CMpegVideoItem::ReadPicture(std::int16_t* audio, bool* decoded) {
    // Holds the pixels until the return, while the decoder writes into them. Callers call
    // EnsureFrameBlock first.
    BlockLock lock(frameBlock.get());
    if (!lock) return E_FAIL;
    return file->ReadFrame(decoded, lock.pixels(), audio, audio != nullptr);
}

int CMpegVideoItem::ReadFrame(CImgBlock* surface, int* gotPicture, uint8_t* audio, int* audioBytes, int*,
                              int* positionMs, int* doNotDraw, int* frameMs) {
    if (doNotDraw) *doNotDraw = 0;
    // OpenClip and Start set the mode: 2 hands out coded clip data, 1 decodes pictures, and
    // anything else fails.
    if (readMode == 2 && clipReader)
        return ReadClipFrame(surface, gotPicture, audio, audioBytes, positionMs, frameMs);
    if (readMode != 1 || !file || !EnsureFrameBlock()) return -1;
    return ReadPlaybackFrame(surface, gotPicture, audio, audioBytes, positionMs, frameMs);
}

int CMpegVideoItem::ReadPlaybackFrame(CImgBlock* surface, int* gotPicture, uint8_t* audio, int* audioBytes,
                                      int* positionMs, int* frameMs) {
    const double outputRate = format.frameRate > 0 ? format.frameRate : streamFrameRate;
    // With the output at another rate than the stream, pictures are read at the stream's pace and repeated
    // in between.
    const bool read = std::fabs(outputRate - streamFrameRate) < 0.01 ||
                      (framesRead + 1) / streamFrameRate <= (framesShown + 1) / outputRate;
    const int sampleBytes = 2 * samplesPerFrame;
    // Zeroed for each call, so a repeated frame, or a YUY2 request for a file without audio,
    // delivers silence of the usual length.
    audioBuffer.assign(static_cast<std::size_t>(samplesPerFrame), 0);
    bool decoded = false;
    if (read) {
        if (ReadPicture(hasAudio ? audioBuffer.data() : nullptr, &decoded) != 0) {
            // After a failed read the surface gets the cleared block instead of the previous
            // picture, and the -1 ends the player's loop.
            frameBlock->Clear();
            if (surface) ComposeFrame(surface);
            return -1;
        }
        if (decoded) ++framesRead;
    }
    ++framesShown;
    if (surface) ComposeFrame(surface);
    if (gotPicture) *gotPicture = decoded ? 1 : 0;
    if (audioBytes) *audioBytes = hasAudio || yuy2 ? sampleBytes : 0;
    if (audio && (hasAudio || yuy2))
        std::memcpy(audio, audioBuffer.data(), static_cast<std::size_t>(sampleBytes));
    // For kinds 0 and 3 each call moves the position by one stream frame. Otherwise only a decoded
    // picture moves it, by one output frame: 40 ms at 25 frames a second.
    const bool streamPaced = formatKind == 0 || formatKind == 3;
    if (streamPaced || decoded)
        framePosition += static_cast<int>(std::lround(1000.0 / (streamPaced ? streamFrameRate : outputRate)));
    if (positionMs) *positionMs = framePosition;
    if (frameMs) *frameMs = static_cast<int>(std::lround(1000.0 / outputRate));
    return 0;
}

int CMpegVideoItem::ReadClipFrame(CImgBlock* surface, int* gotPicture, uint8_t* audio, int* audioBytes,
                                  int* positionMs, int* frameMs) {
    // The coded picture goes into the surface's bytes and the audio frames into the audio buffer, each
    // cut to what the receiver holds (the surface's bytes, one frame's share of audio).
    clipVideo.resize(CMpegPsFrameReader::kOutputCapacity);
    // The reader is not told the buffer sizes, so both buffers offer its full output capacity
    // before anything is cut.
    clipAudio.resize(CMpegPsFrameReader::kOutputCapacity);
    int videoLength = 0, audioLength = 0;
    if (clipReader->ReadFrame(clipVideo.data(), clipAudio.data(), &videoLength, &audioLength) != 0) return -1;
    // A read that brings neither picture nor audio is reported like a failure, which gives the
    // caller its end of the clip.
    if (videoLength == 0 && audioLength == 0) return -1;
    if (surface) {
        BlockLock lock(surface);
        if (lock) {
            videoLength = std::min(videoLength, surface->stride * surface->height);
            std::memcpy(lock.pixels(), clipVideo.data(), static_cast<std::size_t>(videoLength));
        }
    }
    audioLength = std::min(audioLength, 2 * samplesPerFrame);
    if (audio) std::memcpy(audio, clipAudio.data(), static_cast<std::size_t>(audioLength));
    // In this mode the value is the number of picture bytes, not a flag of 0 or 1.
    if (gotPicture) *gotPicture = videoLength;
    if (audioBytes) *audioBytes = audioLength;
    framePosition += static_cast<int>(std::lround(FrameMs()));
    if (positionMs) *positionMs = framePosition;
    if (frameMs) *frameMs = static_cast<int>(std::lround(FrameMs()));
    return 0;
}

void CMpegVideoItem::SetCaption(std::unique_ptr<CCaptionRenderer> newCaption, int offsetMs, int lengthMs) {
    // Takes ownership and frees the earlier caption. The offset is added to framePosition whenever
    // the caption is drawn.
    caption = std::move(newCaption);
    captionOffset = offsetMs;
    captionLength = lengthMs;
}

void CMpegVideoItem::FreeCaption() {
    caption.reset();
}

void CMpegVideoItem::FitByAspect(CImgBlock* block) {
    // The decoder's block can be larger than the picture, so the alias covers only the part that
    // lies within both sizes.
    const RECT area = {0, 0, std::min(format.width, frameBlock->width),
                       std::min(format.height, frameBlock->height)};
    auto picture = CreateAlias(&area, frameBlock.get());
    switch (aspectCode) {
        case 1:
            StretchBlockToAspect(format.width, format.height, block, picture.get());
            break;
        case 3:
            StretchBlockToAspect(16, 9, block, picture.get());
            break;
        case 4:
            StretchBlockToAspect(221, 100, block, picture.get());
            break;
        default:
            StretchBlockToAspect(0, 0, block, picture.get());
            break;
    }
}

void CMpegVideoItem::ComposeFrame(CImgBlock* block) {
    if (!block || !frameBlock) return;
    if (!caption) {
        FitByAspect(block);
        return;
    }
    // The caption is drawn over a copy of the fitted frame, which then goes to the block.
    CDIB composed(frameBlock->bitsPerPixel, block->width, block->height, false);
    // The caption never goes into frameBlock, so a repeated frame or a Redraw starts from the bare
    // picture. If the copy cannot be allocated, the caller's block stays as it was.
    if (!composed.pixels) return;
    FitByAspect(&composed);
    // The caption's time stops at its length: position 4000 with an offset of 2000 and a length of
    // 5000 gives 5000.
    DrawCaptionFrame(caption.get(), &composed, std::min(framePosition + captionOffset, captionLength),
                     captionLength);
    StretchBltBlock(block, nullptr, &composed, nullptr);
}

CImgBlock* CMpegVideoItem::GetFrameBlock() {
    // With an ffmpegItem there is no block to offer, and Redraw returns -1.
    if (ffmpegItem) return nullptr;
    return frameBlock.get();
}

// --- Pictures of the file ---

std::unique_ptr<CDIB> CMpegVideoItem::PictureAt(int ms) {
    // Opens the file anew for one picture, so a call during playback does not disturb the decoder
    // in use. The result has the full picture size, and callers scale it.
    CFileMPEGThumbnail2 reader(ms);
    if (!reader.Open(path.c_str(), kMediaFileRead, nullptr)) return nullptr;
    auto picture = std::make_unique<CDIB>(32, reader.width, reader.height, false);
    if (!picture->pixels || !reader.Read(picture.get())) return nullptr;
    return picture;
}

int CMpegVideoItem::LoadThumbnail(int boxWidth, int boxHeight, BOOL encode, BOOL, int minWidth, int minHeight,
                                  int minDuration) {
    decodedPicture.reset();
    {
        // The inner scope ends the stream's life before the reader opens the same file.
        CWinFileStream stream(path.c_str());
        if (!stream.IsOpen()) return 0;
        ReadFileInfo(this, &stream);
        ChoosePictureTime(this);
    }
    CFileMPEGThumbnail reader;
    if (!reader.Open(path.c_str(), kMediaFileRead, nullptr)) return 0;
    width = static_cast<WORD>(reader.width);
    height = static_cast<WORD>(reader.height);
    // A picture that is too small returns 1 with its size filled in but no thumbnail, whereas a
    // file that is too short returns 0 below. A value equal to a limit counts as too small or too
    // short.
    if (reader.width <= minWidth || reader.height <= minHeight) return 1;
    av.duration = av.duration2 = reader.GetDuration();
    if (av.duration <= minDuration) return 0;
    // A box width of 0 asks for the properties alone. A picture that cannot be read is no failure
    // either: the call goes on without one.
    if (boxWidth != 0) {
        const RECT fitted = FittedRect(boxWidth, boxHeight, reader.width, reader.height);
        auto picture = std::make_unique<CDIB>(32, Width(fitted), Height(fitted), false);
        if (picture->pixels && reader.Read(picture.get())) decodedPicture = std::move(picture);
    }
    int rate = 0, layer = 0, bitRate = 0, channels = 0;
    const int kind = reader.Reader()->ProbeAudio(rate, layer, bitRate, channels);
    // Any other result of the probe leaves the audio fields as they were.
    if (kind == kAudioAc3 || kind == kAudioMpeg || kind == kAudioLpcm) {
        av.audioCodecId = kind == kAudioAc3 ? kCodecAc3 : kind == kAudioMpeg ? kCodecMpegAudio : kCodecPcm16;
        av.audioBits = 16;
        av.audioFreq = rate;
        av.audioBitrate = bitRate;
        av.audioChannels = channels;
    }
    av.videoCodecId = reader.Decoder()->mpeg2 ? 2 : 1;
    av.fps = reader.Decoder()->frameRate1024 / 1024.0;
    // A picture that cannot be encoded is dropped and fails the call, so no thumbnail remains that
    // exists only in decoded form.
    if (encode && decodedPicture && !EncodeThumbnails()) {
        decodedPicture.reset();
        return 0;
    }
    return 1;
}

std::unique_ptr<CImgBlock> CMpegVideoItem::LoadImage(int boxWidth, int boxHeight, int bitsPerPixel,
                                                     CDDrawDisplay* display) {
    CFileMPEGThumbnail reader;
    if (!reader.Open(path.c_str(), kMediaFileRead, nullptr)) return nullptr;
    const RECT fitted = FittedRect(boxWidth, boxHeight, reader.width, reader.height);
    auto target =
        CreateBlock(display, bitsPerPixel < 1 ? 32 : bitsPerPixel, Width(fitted), Height(fitted), false);
    if (!target) return nullptr;
    // A sum above 0 selects the picture at that time, such as 3500 for a keyframeTime of 3000 and
    // a startTime of 500. Otherwise the reader's own picture goes straight into the target.
    const int at = av.keyframeTime + av.startTime;
    if (at > 0) {
        auto picture = PictureAt(at);
        if (!picture || !StretchBltBlock(target.get(), nullptr, picture.get(), nullptr)) return nullptr;
    } else if (!reader.Read(target.get())) {
        return nullptr;
    }
    return target;
}

bool CMpegVideoItem::MakePreview() {
    if (ffmpegItem) return false;
    auto picture = PictureAt(rangeStart);
    if (!picture) return false;
    const RECT fitted = FittedRect(kPreviewBox, kPreviewBox, picture->width, picture->height);
    auto preview = std::make_unique<CDIB>(32, Width(fitted), Height(fitted), false);
    if (!preview->pixels || !StretchBltBlock(preview.get(), nullptr, picture.get(), nullptr)) return false;
    // Replaced only at the end, so a failure keeps the earlier picture.
    decodedPicture = std::move(preview);
    return true;
}

bool CMpegVideoItem::GetPreview(CImgBlock* target, RECT* outRect, int flag) {
    if (!target) return false;
    // With the flag, the picture at the start of the range is stretched over the whole target,
    // whatever its proportions. Without it, the reader's picture is fitted into the top left
    // corner.
    if (flag) {
        auto picture = PictureAt(rangeStart);
        if (!picture || !StretchBltBlock(target, nullptr, picture.get(), nullptr)) return false;
        if (outRect) *outRect = {0, 0, target->width, target->height};
        return true;
    }
    CFileMPEGThumbnail reader;
    if (!reader.Open(path.c_str(), kMediaFileRead, nullptr)) return false;
    const RECT fitted = FittedRect(target->width, target->height, reader.width, reader.height);
    // The alias stands for the fitted part of the target, so reading into it fills just that part;
    // outRect tells the caller which one it is.
    auto area = CreateAlias(&fitted, target);
    if (!area || !reader.Read(area.get())) return false;
    if (outRect) *outRect = fitted;
    return true;
}
