// One open MPEG file for playback: the file, the stream reader over it and the video decoder reading
// through the reader. It knows the length from the GOP time codes, seeks by time (approximately to the
// I picture near a time, or exactly to the picture of that time), steps back one picture and decodes
// pictures in display order, optionally with the file's audio.
//
// After every successful positioning the decoder holds the header of the pending picture: decoding it shows
// the picture the position names. Results: 0 success, E_FAIL (1 where noted) failure; the reader's and the
// decoder's exceptions never leave the object.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Types.h"

class CFileStream;
class CMpegStreamReader;
namespace mpeg {
class MpegVideoDecoder;
class StreamReaderVideoInput;
}  // namespace mpeg

namespace mpeg {
struct StreamLength;
// The length of the stream the decoder has opened, from the reader's GOP searches (which move the reader);
// thumbnailRules: the estimate also for a last time code within the first second.
StreamLength MeasureStream(CMpegStreamReader& reader, const MpegVideoDecoder& decoder, std::int64_t fileSize,
                           bool thumbnailRules, std::uint32_t* firstTimeCode = nullptr);
}  // namespace mpeg

class CMpegFile {
  public:
    CMpegFile();
    ~CMpegFile();
    CMpegFile(const CMpegFile&) = delete;
    CMpegFile& operator=(const CMpegFile&) = delete;

    // 0 open; 1 the file did not open; E_FAIL when it is no MPEG video with a length.
    HRESULT Open(const char* path);
    void Close();
    HRESULT SetOutput(int scaleShift, int format, int stride);
    // The first I picture decoded, the next I or P picture pending. 0, or 1.
    HRESULT DecodeFirst();
    // Decodes the pending picture and, with a target, converts the display picture into it; with audio, the
    // frame's samples (frameSamples 16-bit values) go to `audio`. `decoded` says whether a picture was read.
    HRESULT ReadFrame(bool* decoded, std::uint8_t* target, std::int16_t* audio, bool withAudio);
    HRESULT ConvertFrame(std::uint8_t* target, int format);
    // Decodes the pending picture; the display picture's planes (rows of the decoder's luma and chroma
    // widths) come out.
    HRESULT DecodeToPlanes(std::uint8_t** y, std::uint8_t** cb, std::uint8_t** cr);
    // approximate, or ms below 1: the I picture at or after half a second before the file-size estimate of
    // ms (1 on failure). Otherwise SeekExact.
    HRESULT Seek(int ms, bool approximate);
    // The picture of ms (round(ms x rate)) pending; E_FAIL past the length, without moving.
    HRESULT SeekExact(std::int64_t ms);
    // The picture before the one last shown pending.
    HRESULT StepBack();

    int DurationMs() const { return durationMs; }
    int FrameCount() const { return frameCount; }
    // Picture number (from the first GOP) that decoding the pending picture shows; -1 when unknown.
    int PendingFrame() const { return pendingFrame; }
    mpeg::MpegVideoDecoder* Decoder() const { return decoder.get(); }
    CMpegStreamReader* Reader() const { return reader.get(); }

  private:
    void ComputeDuration();
    void ClearAudio();
    // Moves the reader to a file position and the decoder onto the next I picture after it that starts a
    // GOP; the GOP's first picture number comes out. False when none follows.
    bool RepositionToGop(std::int64_t offset, std::int64_t& gopFrame);
    std::int64_t EstimateOffset(std::int64_t ms) const;
    // Reads the next picture header; false at the end of the sequence.
    bool NextPending(int pictureType, bool gopFirst);
    // Decodes the pending picture and updates the display bookkeeping.
    // With a target, the display picture is then converted into it.
    void DecodePending(std::uint8_t* target = nullptr);
    // Picture number of the picture whose header the decoder holds.
    int FrameOfHeader() const;
    int FrameOfPending() const;
    HRESULT SeekToFrame(std::int64_t targetFrame);
    // The I picture of the GOP at or after the offset decoded, the next I or P picture pending. 0, or 1.
    HRESULT SeekToIntra(std::int64_t offset);

    std::unique_ptr<CFileStream> stream;
    std::unique_ptr<CMpegStreamReader> reader;
    std::unique_ptr<mpeg::StreamReaderVideoInput> input;
    std::unique_ptr<mpeg::MpegVideoDecoder> decoder;
    std::int64_t fileSize = 0;
    std::uint32_t firstTimeCode = 0;
    int durationMs = 0;
    int frameCount = 0;
    // Picture numbers: of the last decoded reference picture, and of what the pending picture shows.
    bool hasPending = false;
    // The pending picture is the newest reference picture, shown at the end of the stream.
    bool endPending = false;
    int lastReferenceFrame = -1;
    int pendingFrame = -1;
    int shownFrame = -1;
};
