/*
 * Routes each input to one of two inner decoders, software or hardware, and copies a finished
 * picture into the caller's record. Decode picks the path from the flags Configure stored:
 * hardware first, then whole access units, else collected pieces. The software paths share au_,
 * which carries the input in and the picture out. Inner decoders are made lazily, so a failed
 * creation or a dropped decoder is retried by a later input.
 */
#include "h264/front/H264Mgr.h"

#include <cstdio>
#include <new>

#include "h264/front/CpuFeatures.h"

int CreateH264Decoder(IVideoDecoder** out) {
    return CreateH264Decoder(out, nullptr);
}

int CreateH264Decoder(IVideoDecoder** out, HardwareDecodingMaker hardwareMaker) {
    // Returns 0 for success and 1 for failure, the reverse of CreateInnerDecoder.
    if (!out) return 1;
    *out = new (std::nothrow) CH264Mgr(hardwareMaker);
    return *out ? 0 : 1;
}

int CH264Mgr::Configure(const VideoDecConfig* config) {
    if (!config) return 0;
    // Read only when a software decoder is made, so a changed thread setting leaves the one in use
    // as it is.
    workerThreads_ = (config->flags & kDecodeWorkerThreads) && LogicalProcessorCount() > 1 ? 1 : 0;
    const bool hardwareBefore = config_.flags & kDecodeHardware;
    const bool hardwareNow = config->flags & kDecodeHardware;
    // Must precede the calls below, since CreateInnerDecoder chooses the path from config_.
    config_ = *config;
    if (hardwareNow && hardwareBefore) {
        // The decoder in use takes the new accelerator settings; what it decoded survives.
        if (hardware_) hardware_->Reconfigure(config_);
    } else if (hardwareNow != hardwareBefore) {
        // A change of path replaces the inner decoder at once.
        CreateInnerDecoder();
    }
    return 0;
}

int CH264Mgr::CreateInnerDecoder() {
    // Bytes collected for the old decoder must not reach the new one.
    collecting_.StartNewStream();
    decoder_.reset();
    hardware_.reset();
    if (config_.flags & kDecodeHardware) {
        if (hardwareMaker_) hardware_ = hardwareMaker_(config_);
        if (!hardware_) std::fputs("Create decoder failed!\n", stdout);
        return hardware_ ? 1 : 0;
    }
    H264Decoder::Params params;
    params.threads = workerThreads_;
    params.outputDelaySwitch = 1;
    params.callback = config_.callback;
    params.callbackValue = config_.callbackValue;
    H264Decoder::CreateSoftwareDecoder(params, decoder_);
    return decoder_ ? 1 : 0;
}

int CH264Mgr::Decode(VideoDecInput* input, VideoDecOutput* output) {
    if (!input || !output) return 0;
    // A duration of -1 means unknown; the default is written back into the caller's record.
    if (static_cast<uint64_t>(input->duration) == UINT64_MAX)
        input->duration = 330000;
    else
        lastDuration_ = input->duration;
    // Assumes the whole input is taken; the collecting path may lower this afterwards.
    output->consumed = input->size;
    const int32_t now = input->kind == 5;
    // Crossing between kind 5 and other kinds discards all decoder state: kinds 1, 5, 5, 1 rebuild
    // at the second and fourth inputs.
    if (now != kind5_) {
        CreateInnerDecoder();
        collecting_.StartNewStream();
    }
    kind5_ = now;
    au_.unsupported = 0;
    if (config_.flags & kDecodeHardware)
        DecodeHardware(*input, *output);
    else if (config_.flags & kDecodeOneAccessUnit)
        DecodeOneAccessUnit(*input, *output);
    else
        DecodeCollecting(*input, *output);
    return au_.unsupported ? kDecodeUnsupportedStream : 0;
}

void CH264Mgr::DecodeHardware(const VideoDecInput& input, VideoDecOutput& output) {
    output.status = 0;
    output.picturesWaiting = 0;
    // A decoder that could not be made is tried again with each input.
    if (!hardware_ && !CreateInnerDecoder()) return;
    hardware_->Decode(input, output);
}

void CH264Mgr::DecodeOneAccessUnit(const VideoDecInput& input, VideoDecOutput& output) {
    if (!decoder_ && !CreateInnerDecoder()) {
        output.status = 0;
        return;
    }
    au_.data = input.data;
    au_.size = input.size;
    au_.timeStamp = input.timeStamp;
    au_.secondTime = input.secondTime;
    au_.kind = input.kind;
    au_.command = 0;
    for (auto& plane : au_.planes)
        plane = nullptr;
    output.status = 0;
    try {
        decoder_->DecodeAccessUnit(au_);
    } catch (const std::bad_alloc&) {
        // Memory ran out in the middle of a picture: the decoder's state is not to be trusted any more, so it
        // goes, and the next input starts a fresh one.
        decoder_.reset();
        collecting_.StartNewStream();
        return;
    }
    FillOutput(output);
}

void CH264Mgr::FillOutput(VideoDecOutput& output) const {
    output.picturesWaiting = au_.picturesWaiting;  // queued pictures too: a drain decodes them
    // Without a picture the remaining fields keep their old values, so callers must check status
    // first.
    if (au_.status == 0) return;
    output.status = au_.status;
    output.reserved = 0;
    output.width = au_.width;
    output.height = au_.height;
    output.timeStamp = au_.timeStamp;
    // The unsigned sum wraps where a signed one would overflow; time stamp 100000 gives 150000.
    output.endTime = static_cast<int64_t>(static_cast<uint64_t>(au_.timeStamp) + 50000);
    output.reserved2 = 0;
    output.structure = au_.structure;
    for (int i = 0; i < 3; ++i)
        output.planes[i] = au_.planes[i];
    output.stride = au_.stride;
    output.sar_width = au_.sar_width;
    output.sar_height = au_.sar_height;
}

int CH264Mgr::GetSurface(int* out) {
    if (!(config_.flags & kDecodeHardware)) return 1;
    return hardware_ ? hardware_->GetSurface(out) : 1;
}

int CH264Mgr::ReleaseSurface(int index) {
    if (hardware_) hardware_->ReleaseSurface(index);
    return 0;
}

int CH264Mgr::UnlockSurface(unsigned index) {
    if (hardware_) hardware_->UnlockSurface(index);
    return 0;
}

int CH264Mgr::Flush() {
    // Rebuilding is the flush: queued pictures and collected bytes go with the old decoder. While
    // kind5_ is set nothing is dropped.
    if ((decoder_ || hardware_) && !kind5_) CreateInnerDecoder();
    return 0;
}

int CH264Mgr::Release() {
    // The object must come from new, and the caller's pointer is dead afterwards.
    delete this;
    return 0;
}
