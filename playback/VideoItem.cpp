/*
 * Draws still pictures, thumbnail data and playback for one video from a single CVideoSource. The
 * source is created on first need and stored only once its Open has succeeded; later calls reuse
 * it while it is open. LoadThumbnail closes it after its work, whereas LoadImage leaves it open.
 * The size, aspect and text queries answer from the current source and never open one.
 */
#include "playback/VideoItem.h"

#include "core/services/WinFileStream.h"
#include "media/display/DDrawDisplay.h"
#include "media/image/BlockBlit.h"
#include "media/items/MediaRecordInfo.h"
#include "playback/VideoSource.h"

CVideoItem::CVideoItem(const char* filePath) : CMpegVideoItem(filePath) {
    // The base constructor has already run, so these replace its defaults; openMode 0 is also what
    // the inherited BeginFrame then returns.
    ffmpegItem = true;
    formatKind = 6;
    openMode = 0;
}

CVideoItem::~CVideoItem() = default;

std::unique_ptr<CImgBlock> CVideoItem::LoadImage(int maxWidth, int maxHeight, int bitsPerPixel,
                                                 CDDrawDisplay* display) {
    if (!OpenSource(true)) return nullptr;
    int width = 0, height = 0;
    if (!source->GetFrameSize(&width, &height)) return nullptr;
    std::unique_ptr<CImgBlock> block;
    if (display) {
        // A depth below 1 takes the screen's, so 0 on a 32-bit screen gives a 32-bit surface.
        // Without a display the depth goes to the DIB unchanged.
        block = CreateOffscreenSurface(width, height, bitsPerPixel < 1 ? display->screenDepth : bitsPerPixel,
                                       display->DirectDraw());
    } else {
        block = std::make_unique<CDIB>(bitsPerPixel, width, height, false);
    }
    if (!block || !source->DecodeKeyFrame(block.get())) return nullptr;
    if (decodedPicture && (block->width > maxWidth || block->height > maxHeight)) {
        if (auto fitted = ResizeBlockToFit(block.get(), maxWidth, maxHeight)) block = std::move(fitted);
    }
    return block;
}

int CVideoItem::LoadThumbnail(int width, int height, BOOL encode, BOOL, int minWidth, int minHeight,
                              int minDuration) {
    // The file's size, times and title come first, so a refused video still reports them.
    {
        // The inner scope ends this stream before MakeThumbnail opens the same path through the
        // source.
        CWinFileStream stream(path.c_str());
        if (!stream.IsOpen()) return 0;
        ReadFileInfo(this, &stream);
        ChoosePictureTime(this);
    }
    // The result is held so that the source is closed whichever way MakeThumbnail returns.
    const int result = MakeThumbnail(width, height, encode, minWidth, minHeight, minDuration);
    CloseSource();
    return result;
}

int CVideoItem::MakeThumbnail(int boxWidth, int boxHeight, BOOL encode, int minWidth, int minHeight,
                              int minDuration) {
    if (!OpenSource(true)) return 0;
    int videoWidth = 0, videoHeight = 0;
    source->GetFrameSize(&videoWidth, &videoHeight);
    if (videoWidth < minWidth || videoHeight < minHeight) return 0;
    const int64_t durationUs = source->DurationUs();
    if (durationUs >= 0) {
        // Microseconds become whole milliseconds, rounded down: 12345678 gives 12345. The value is
        // stored before the test, so a video refused as too short still reports its length.
        av.duration = av.duration2 = static_cast<int>(durationUs / 1000);
        if (av.duration < minDuration) return 0;
    } else {
        // A negative duration means the length is not known; the minimum length is then not
        // applied.
        av.duration = av.duration2 = -1;
    }
    // These are the item's own members, which is why the box parameters have other names. WORD
    // holds values up to 65535.
    width = static_cast<WORD>(videoWidth);
    height = static_cast<WORD>(videoHeight);
    VideoAudioInfo audio;
    if (source->GetAudioInfo(&audio)) {
        av.audioCodecId = audio.codecId;
        av.audioBitrate = audio.bitRate;
        av.audioLayout = audio.channelLayout;
        av.audioFreq = audio.sampleRate;
        av.audioBits = audio.bitsPerSample;
        av.audioChannels = audio.channels;
    }
    av.videoCodecId = source->VideoCodecId();
    source->GetFrameRate(&av.fps);
    decodedPicture.reset();
    // A box width of 0 asks for the data alone: it succeeds with no picture, the previous one
    // having just been dropped.
    if (boxWidth == 0) return 1;
    auto picture = std::make_unique<CDIB>(32, videoWidth, videoHeight, false);
    if (!picture->pixels || !source->DecodeKeyFrame(picture.get())) return 0;
    decodedPicture = std::move(picture);
    // Pictures are only ever shrunk: 1920 x 1080 is fitted into a 160 x 160 box, while 120 x 90
    // stays as it is.
    if (videoWidth > boxWidth || videoHeight > boxHeight) {
        auto fitted = ResizeBlockToFit(decodedPicture.get(), boxWidth, boxHeight);
        if (!fitted) {
            // A failure leaves no picture behind, though the size, length and audio values already
            // stored remain.
            decodedPicture.reset();
            return 0;
        }
        decodedPicture = std::move(fitted);
    }
    if (encode && !EncodeThumbnails()) {
        decodedPicture.reset();
        return 0;
    }
    return 1;
}

bool CVideoItem::GetFrameSize(int* width, int* height) {
    return source && source->GetFrameSize(width, height);
}

int CVideoItem::GetAspect(int* num, int* den) {
    if (!num || !den) return -2;
    // Without a source or a known ratio the result is 0 and 0 with return value 0, so a caller
    // must check the numbers before dividing; -2 reports only a null pointer.
    if (!source || !source->DisplayAspect(num, den)) *num = 0, *den = 0;
    return 0;
}

bool CVideoItem::OpenSource(bool grab) {
    // An open source is kept whatever mode it was opened in; grab matters only for a new one.
    if (source && source->IsOpen()) return true;
    auto opening = std::make_unique<CVideoSource>();
    if (!opening->Open(path, grab)) return false;
    source = std::move(opening);
    opened = true;
    format.width = 0;
    source->GetFrameSize(&format.width, &format.height);
    return true;
}

void CVideoItem::CloseSource() {
    source.reset();
    opened = false;
}

bool CVideoItem::StartPlayback(const VideoReadHook& hook) {
    if (!source || !source->IsOpen()) {
        auto opening = std::make_unique<CVideoSource>();
        // The hook is handed over only with a source opened here; one that is already open is
        // started without it.
        if (!opening->Open(path, false, hook)) return false;
        source = std::move(opening);
        opened = true;
    }
    if (!source->StartPlayback()) {
        // Dropping the source after a failed start makes the next call open a fresh one.
        CloseSource();
        return false;
    }
    return true;
}

std::string CVideoItem::GetInfoText(int index) {
    return source ? source->InfoText(index) : std::string();
}

std::unique_ptr<CMediaObject> MakeVideoItem(const char* path) {
    return std::make_unique<CVideoItem>(path);
}
