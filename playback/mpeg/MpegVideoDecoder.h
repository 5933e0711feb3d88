// The system's own MPEG-1 / MPEG-2 (main profile, 4:2:0) video decoder: it pulls bytes from a stream
// reader, decodes one picture at a time at full, half, quarter or eighth scale into three planar frame
// stores and hands out the display picture as planes or converted into a caller's buffer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "playback/mpeg/MpegKernels.h"
#include "playback/mpeg/MpegVideoInput.h"

namespace mpeg {

struct AlignedFree {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{16}); }
};
using AlignedBuffer = std::unique_ptr<std::uint8_t[], AlignedFree>;

// Per-macroblock values the slice loop hands to reconstruction.
struct MacroblockModes {
    int flags = 0;       // kMb* bits
    int motionType = 0;  // 1 field, 2 frame or 16x8, 3 dual prime
    int pmv[2][2][2] = {};
    int fieldSelect[2][2] = {};
    int dmvector[2] = {};
    int dctType = 0;
};

class MpegVideoDecoder {
  public:
    // Largest picture the decoder accepts (MPEG-2 main profile high level is 1920 x 1152).
    static constexpr int kMaxWidth = 4096;
    static constexpr int kMaxHeight = 4096;

    // Picture coding types and NextPicture's wanted types.
    static constexpr int kAnyPicture = 0;
    static constexpr int kIPicture = 1;
    static constexpr int kPPicture = 2;
    static constexpr int kBPicture = 3;
    static constexpr int kIOrPPicture = 5;

    // Output formats.
    static constexpr int kOutputRgb32 = 0;
    static constexpr int kOutputRgb24 = 1;
    static constexpr int kOutputPlanar = 3;
    static constexpr int kOutputYuy2 = 4;

    // Reads up to the first sequence header and fixes the geometry. False when the stream declares a
    // picture size of 0 or above the limits, or a chroma format other than 4:2:0; the reader's exceptions
    // pass through.
    bool Open(MpegVideoInput& reader);
    void SetOutput(int scaleShift, int outputFormat, int outputStride);
    // 1 when a picture header of the wanted type was read; 0 at a sequence end code, or when gopFirst
    // finds no further group header.
    int NextPicture(int pictureType, bool gopFirst);
    void ResetBits() {
        bitWindow = 0;
        bitCount = 0;
    }
    void DecodePicture();
    void DecodePictureToPlanes(std::uint8_t** y, std::uint8_t** cb, std::uint8_t** cr);
    void DecodeAndConvert(std::uint8_t* target, bool decode);
    int ConvertDisplayPicture(std::uint8_t* target, int format);
    // At the end of the stream: the newest reference picture, which no later picture will push out, becomes
    // the display picture until the next picture is read or decoded.
    void ShowNewestReference() { showNewestReference = true; }
    void GetPicturePlanes(std::uint8_t** y, std::uint8_t** cb, std::uint8_t** cr) const;
    void Close();

    // Read by callers.
    int codedWidth = 0;
    int codedHeight = 0;
    int frameRate1024 = 0;
    int bitRateValue = 0;
    // aspect_ratio_information of the sequence header (2 is 4:3, 3 16:9, 4 2.21:1).
    int aspectRatioCode = 0;
    int pictureCodingType = 0;
    int temporalReference = 0;
    std::uint32_t gopTimeCode = 0;
    std::int64_t gopPacketPos = 0;
    bool mpeg2 = false;
    bool programStream = false;

    // Sequence parameters.
    int horizontalSize = 0;
    int verticalSize = 0;
    bool progressiveSequence = true;
    int chromaFormat = 1;

    // Picture parameters.
    bool fullPelForward = false;
    int forwardFCode = 0;
    bool fullPelBackward = false;
    int backwardFCode = 0;
    int fCode[2][2] = {};
    int intraDcPrecision = 0;
    int pictureStructure = 3;
    bool topFieldFirst = false;
    bool framePredFrameDct = true;
    bool concealmentVectors = false;
    bool qScaleType = false;
    bool intraVlcFormat = false;
    bool alternateScan = false;
    bool repeatFirstField = false;
    bool progressiveFrame = true;
    int quantiserScale = 0;

    // Geometry.
    int mbWidth = 0;
    int mbHeight = 0;
    int scaleShift = 0;
    int mbSize = 16;
    int lumaWidth = 0;
    int lumaHeight = 0;
    int chromaWidth = 0;
    int chromaHeight = 0;
    int blockCount = 6;
    int outputFormat = 0;
    int outputStride = 0;

    // The last macroblock-layer fault: 1 coefficient, 2 macroblock_type, 3 coded_block_pattern, 4 address
    // increment, 5 motion type, 10 motion_code or a start code that is not a slice's.
    int faultCode = 0;
    bool secondField = false;

    // Weighting matrices in raster order: intra, non-intra, chroma intra, chroma non-intra.
    std::array<std::array<int, 64>, 4> quantMatrix{};

  private:
    friend class MpegVideoDecoderTestAccess;

    // Bit window (the unread bits at the low end of bitWindow).
    std::uint32_t Peek(int n) const {
        return static_cast<std::uint32_t>((bitWindow << (64 - bitCount)) >> (64 - n));
    }
    void Skip(int n) {
        bitCount -= n;
        if (bitCount <= 32) Refill();
    }
    std::uint32_t Get(int n) {
        const std::uint32_t value = Peek(n);
        Skip(n);
        return value;
    }
    void Refill() {
        bitWindow = (bitWindow << 32) | reader->ReadWord32();
        bitCount += 32;
    }
    void Align();
    void NextStartCode();
    int SeekStartCode(std::uint32_t code);

    // Headers.
    void ResetState();
    void FindSequenceHeader();
    void ParseSequenceHeader();
    void ParseExtensionsAndUserData();
    void ParseExtension(int id);
    void ParseGroupHeader();
    void ParsePictureHeader();
    void ReadMatrix(std::array<int, 64>& matrix);

    // Slices and macroblocks.
    void DecodeFields();
    void DecodeField();
    int MacroblockCount() const;
    int ReadAddressIncrement();
    int QuantiserScaleFromCode(int code) const;
    bool DecodeMacroblockModes(MacroblockModes& mb);
    void DecodeMotionVectors(MacroblockModes& mb, int s, bool frameFormatVectors, int vectorCount,
                             bool mvscale, bool dualPrime);
    void DecodeMotionVector(int* vector, int rSizeH, int rSizeV, bool fullPel, bool mvscale, bool dualPrime,
                            int* dmv);
    int DecodeMotionComponent(int predictor, int rSize, bool fullPel);
    int ReadDualPrimeDifferential();
    bool DecodeBlocks(MacroblockModes& mb, int address, int dcPredictor[3]);
    bool DecodeIntraBlock(int index, int dcPredictor[3]);
    bool DecodeNonIntraBlock(int index);
    bool ReadCoefficients(std::int16_t* block, int first, bool intra, bool chroma);

    // Reconstruction.
    // pattern: the coded blocks (bit 5 - i for block i), 0 for a skipped macroblock.
    void ReconstructMacroblock(int address, const MacroblockModes& mb, int pattern);
    void PredictForward(int x, int y, const MacroblockModes& mb);
    void PredictBackward(int x, int y, const MacroblockModes& mb, bool average);
    void Predict(const Planes& source, int sourceField, int targetField, int lx, int lx2, int h, int x, int y,
                 int dx, int dy, bool average);
    void PredictFrame(const Planes& source, int x, int y, int dx, int dy, bool average);
    void DualPrimeVectors(int mvx, int mvy, const int dmvector[2], int dmv[2][2]) const;
    int ScaleVector(int v, int extraShift = 0) const;
    bool FieldPicture() const { return pictureStructure != 3; }
    int CurrentField() const { return pictureStructure == 2 ? 1 : 0; }

    // Picture stores.
    void SelectStore(bool exchange);
    const Planes& DisplayStore() const {
        if (showNewestReference) return refNewer;
        return pictureCodingType == kBPicture ? bStore : refOlder;
    }
    bool showNewestReference = false;
    void ConvertPlanes(const Planes& planes, std::uint8_t* target, int format) const;

    std::uint64_t bitWindow = 0;
    int bitCount = 0;
    MpegVideoInput* reader = nullptr;
    const KernelTable* kernels = nullptr;
    PlaneSizes sizes;

    alignas(16) std::array<std::int16_t, 8 * 64> blocks{};

    std::array<AlignedBuffer, 3> storeMemory;
    AlignedBuffer deinterlacedMemory;
    Planes refOlder, refNewer, bStore, currentPlanes, outputPlanes, deinterlaced;
};

}  // namespace mpeg
