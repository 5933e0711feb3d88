// Runs the MPEG stream reader's demultiplexing, audio decoding and searches over arbitrary bytes taken as a
// program stream: every path ends in a value or one of the reader's errors, never a read outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/services/MemStream.h"
#include "core/services/MyError.h"
#include "playback/mpeg/MpegStreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The upper bound of 2 MiB also keeps the size within the int that the stream takes.
    if (size == 0 || size > (1u << 21)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    CMpegStreamReader reader(&stream);
    reader.SetAudioFrameSamples(3528);
    // Each pass has its own try block, so an error that ends one still lets the next run on the
    // same reader.
    try {
        reader.EnableDemux();
        reader.Restart(-1);
        // The count ends the pass even if reading never throws.
        for (int words = 0; words < (1 << 20); ++words)
            reader.ReadWord32();
    } catch (const EMyError&) {
    }
    // These calls stand outside the try blocks: an exception from them would leave the harness and
    // count as a crash.
    int rate = 0, layer = 0, bitRate = 0, channels = 0, after = 0;
    reader.ProbeAudio(rate, layer, bitRate, channels);
    reader.FirstGopTimeCode();
    reader.LastGopTimeCode(after);
    try {
        reader.skipAudio = 0;
        reader.SeekStream(0);
        for (int pumps = 0; pumps < 64; ++pumps) {
            reader.PumpAudio();
            // Clears the count as if the samples had been consumed, so the next pump doesn't start
            // with them still counted.
            reader.sampleCount = 0;
            if (reader.VideoMayAdvance()) reader.ReadWord32();
        }
    } catch (const EMyError&) {
    }
    try {
        reader.skipAudio = 1;
        reader.SeekStream(0);
        std::uint32_t flags = CMpegStreamReader::kAcceptI | CMpegStreamReader::kAcceptP |
                              CMpegStreamReader::kCheckFieldPictures |
                              CMpegStreamReader::kFieldsSameReference;
        // After each hit the reader moves on to the next start code before searching again; 256
        // pictures at most keep the run short.
        for (int pictures = 0; pictures < 256 && reader.FindPicture(flags); ++pictures)
            reader.NextStartCode(0);
        // The backward search starts at the last byte, which for a one-byte input is offset 0.
        reader.SeekTo(static_cast<std::int64_t>(size) - 1, false);
        flags = CMpegStreamReader::kAcceptI | CMpegStreamReader::kBackward;
        for (int pictures = 0; pictures < 256 && reader.FindPicture(flags); ++pictures) {
        }
    } catch (const EMyError&) {
    }
    return 0;
}
