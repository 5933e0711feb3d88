// The AC-3 decoder: finds and checks frames across calls, decodes them and writes 16-bit stereo at the
// stream's rate. Every frame becomes 1,536 stereo pairs through a fixed downmix; a frame with any error
// yields nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "playback/audio/Ac3Imdct.h"
#include "playback/audio/AudioBitReader.h"

class Ac3Decoder {
  public:
    static constexpr int kPairsPerFrame = 1536;
    static constexpr int kFrameOutputBytes = kPairsPerFrame * 4;
    static constexpr int kMaxFrameBytesAfterSync = 3838;
    // Full scale of the 16-bit output. Every downmix row's weights add up to at most 1 (the LFE aside), so a
    // full-scale stream stays within range: a larger gain made ordinary 2/0 programmes three times too loud
    // and clipped them.
    static constexpr double kOutputScale = 32767.0;

    Ac3Decoder();

    void Init();
    // Decodes the frames the input completes; returns the bytes written, or the capacity when a frame did
    // not fit (that frame and the rest of the input are dropped).
    int Decode(const std::uint8_t* input, std::size_t length, std::uint8_t* output, int capacity);

    // Stereo pairs written in the last call before the first frame whose sync word lay in that call.
    int FirstFrameOffset() const { return firstFrameOffset_; }
    int SampleRate() const { return sampleRate_; }

    // The next dither value, within -23,170 ... 23,170 (units of 1/32,768).
    int NextDither();

  private:
    struct Channel {
        std::array<std::int8_t, 256> exponents{};
        std::array<std::uint8_t, 256> bap{};
        std::array<std::int16_t, 256> psd{};
        std::array<std::int16_t, 50> bandPsd{};
        std::array<std::int16_t, 50> mask{};
        int start = 0;
        int end = 0;
        int expStrategy = 0;
        int fineSnr = 0;
        int fastGainCode = 0;
        int deltaMode = 2;
        int deltaSegments = 0;
        std::array<std::uint8_t, 8> deltaOffset{};
        std::array<std::uint8_t, 8> deltaLength{};
        std::array<std::uint8_t, 8> deltaValue{};
        bool allocationDirty = true;
    };

    // The fixed stereo downmix of a coding mode, as weights of the channels (L, C, R, surrounds in stream
    // order; index 5 the LFE) in up to three lines: line 0 goes to the left output, line 1 (when there are
    // two lines or more) to the right, line 2 is the surround sum, which passes the surround filter and is
    // taken from the left and added to the right with the weight `surround`.
    struct DownmixPlan {
        int lines = 1;
        std::array<std::array<double, 6>, 3> weights{};
        double surround = 0.0;
    };
    static DownmixPlan PlanDownmix(int acmod, int cmixlev, bool lfeOn);

    static constexpr int kLfe = 5;
    static constexpr int kCoupling = 6;

    bool FindFrame(const std::uint8_t*& pos, const std::uint8_t* end);
    bool ParseSyncInfo();
    bool ParseBsi();
    bool DecodeBlock(int block);
    bool ParseAudioBlock(int block);
    bool ParseCoupling(int block);
    bool UnpackExponents(Channel& channel, int strategy, int groups, int firstBin, int absolute);
    void AllocateBits(int index);
    bool UnpackMantissas();
    template <bool Dither>
    bool UnpackBins(const Channel& channel, double* coefficients, int start, int end);
    static inline int DitherStep(std::uint32_t& state);
    bool UnpackChannel(int index, std::array<double, 256>& coefficients, int start, int end, bool dither);
    void Decouple(int channel);
    void Rematrix();
    void Downmix(int block, const DownmixPlan& plan);
    bool CheckBlock() const;
    void ResetDownmix();

    // Frame assembly.
    std::uint16_t syncRegister_ = 0;
    // Room past the largest frame for a channel's mantissa codes (16 bits a bin at most) and an 8-byte
    // read, so the mantissas of any frame within the buffer can be read without bounds checks.
    static constexpr int kFramePadding = 256 * 16 / 8 + 8;
    std::array<std::uint8_t, kMaxFrameBytesAfterSync + kFramePadding> frame_{};
    int gathered_ = 0;
    int frameBytes_ = 0;
    AudioBitReader bits_;

    // Sync information and bit-stream information.
    int fscod_ = 0;
    int sampleRate_ = 0;
    int acmod_ = 0;
    int fullChannels_ = 0;
    int cmixlev_ = 0;
    bool lfeOn_ = false;

    // Audio block state (kept across blocks as A/52 requires).
    std::array<bool, 5> blockSwitch_{};
    std::array<bool, 5> dither_{};
    bool couplingInUse_ = false;
    bool couplingStrategySeen_ = false;
    std::array<bool, 5> inCoupling_{};
    bool phaseFlagsInUse_ = false;
    int couplingBegin_ = 0;
    int couplingStartBin_ = 0;
    int couplingEndBin_ = 0;
    int couplingSubbands_ = 0;
    int couplingBands_ = 0;
    std::array<std::uint8_t, 18> subbandToBand_{};
    std::array<std::array<double, 18>, 5> couplingCoords_{};
    std::array<bool, 18> phaseFlags_{};
    std::array<bool, 4> rematrixFlags_{};
    int rematrixBands_ = 0;
    std::array<int, 5> bandwidthCode_{};
    int sdcycod_ = 0, fdcycod_ = 0, sgaincod_ = 0, dbpbcod_ = 0, floorcod_ = 0;
    int coarseSnr_ = 0;
    int couplingFastLeak_ = 0;
    int couplingSlowLeak_ = 0;
    bool allocationParamsSeen_ = false;
    std::array<Channel, 7> channels_{};
    std::array<std::array<double, 256>, 6> coefficients_{};
    // Bins of each channel's coefficients that may be nonzero: only these are cleared and mixed.
    std::array<int, 6> filledBins_{};
    std::array<double, 256> couplingMantissas_{};
    // The grouped quantizers' codes shared across bins and channels of a block: their progress (a state of
    // the unpacking's table) and the bit offset in the frame of each group kind's current code.
    int groupState_ = 0;
    std::array<std::uint32_t, 4> groupOffsets_{};
    int frameSize_ = 0;

    Ac3Imdct imdct_;
    // The downmix's lines (left, right, surround sum): their spectra, delay lines and output samples.
    std::array<Ac3Spectrum, 3> spectra_{};
    std::array<std::array<double, 256>, 3> delay_{};
    std::array<std::array<double, 256>, 3> pcm_{};
    std::array<std::int16_t, kPairsPerFrame * 2> outputFrame_{};

    int firstFrameOffset_ = 0;
    int outputBytes_ = 0;
    bool firstSyncOfCall_ = true;
    double surroundX1_ = 0, surroundX2_ = 0, surroundY1_ = 0, surroundY2_ = 0;
    std::uint32_t ditherState_ = 0;
};
