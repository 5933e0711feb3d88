/*
 * Picks the decoder for a stream by its type code and passes input on to it. Create must set up
 * the record before Decode can produce anything: with an unknown type no decoder is made and
 * Decode returns 0.
 */
#include "playback/audio/AudioDecoder.h"

#include "playback/audio/MpegAudioDecoder.h"

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() = default;
AudioDecoder::AudioDecoder(AudioDecoder&&) noexcept = default;
AudioDecoder& AudioDecoder::operator=(AudioDecoder&&) noexcept = default;

AudioDecoder& AudioDecoder::Create(int type, AudioDecoder& record) {
    // Replacing the whole record drops any earlier decoder, so no state carries over from the
    // previous stream.
    record = AudioDecoder{};
    record.type = type;
    if (type == kTypeAc3)
        record.ac3 = std::make_unique<Ac3Decoder>();
    else if (type == kTypeMpegAudio)
        record.mpegAudio = std::make_unique<MpegAudioDecoder>();
    return record;
}

int AudioDecoder::Decode(const std::uint8_t* input, std::size_t length, int capacity, AudioDecoder& record,
                         std::uint8_t* output) {
    if (capacity <= 0) return 0;
    record.firstFrameOffset = 0;
    if (record.type == kTypeAc3 && record.ac3) return record.ac3->Decode(input, length, output, capacity);
    if (record.type == kTypeMpegAudio && record.mpegAudio)
        return record.mpegAudio->Decode(output, record.firstFrameOffset, capacity, input, length);
    return 0;
}
