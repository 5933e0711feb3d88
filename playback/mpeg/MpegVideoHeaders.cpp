// The bit window, the start-code searches and the header layer (sequence, group, picture, extensions).
#include <algorithm>

#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/mpeg/MpegVlc.h"

namespace mpeg {
namespace {

// Each value is the 00 00 01 prefix plus one code byte, so at a byte boundary 32 peeked bits
// compare with it directly.
constexpr std::uint32_t kPictureStart = 0x100;
constexpr std::uint32_t kUserDataStart = 0x1B2;
constexpr std::uint32_t kSequenceHeader = 0x1B3;
constexpr std::uint32_t kExtensionStart = 0x1B5;
constexpr std::uint32_t kSequenceEnd = 0x1B7;
constexpr std::uint32_t kGroupStart = 0x1B8;
constexpr std::uint32_t kPackStart = 0x1BA;
constexpr std::uint32_t kVideoPacketStart = 0x1E0;

// frame_rate_code -> frame rate x 1024.
constexpr std::array<int, 16> kFrameRate1024 = {1024,  24551, 24576, 25600, 30689, 30720, 51200, 61379,
                                                61440, 1024,  1024,  1024,  1024,  1024,  1024,  1024};

}  // namespace

// Input arrives in whole 32-bit words, so the unread count modulo 8 is what is left of the current
// byte: with 45 bits unread, 5 are dropped and 40 remain.
void MpegVideoDecoder::Align() {
    bitCount -= bitCount % 8;
    if (bitCount <= 32) Refill();
}

// Leaves the prefix unread, so the caller's next 32 bits are the whole start code. The loop has no
// end test and relies on the reader to supply end codes or throw after the data.
void MpegVideoDecoder::NextStartCode() {
    Align();
    while (Peek(24) != 1)
        Skip(8);
}

// Checks the buffered bytes first, then lets the reader scan its own data. On success the code is
// consumed; on 0 the buffered bits are gone too.
int MpegVideoDecoder::SeekStartCode(std::uint32_t code) {
    Align();
    for (;;) {
        if (Peek(32) == code) {
            Skip(32);
            return 1;
        }
        if (bitCount <= 32) {
            // The last three buffered bytes may begin a code that ends in unread data, for example
            // 00 00 01 here and B8 next in the reader.
            const std::uint32_t history = static_cast<std::uint32_t>(bitWindow) & 0xFFFFFF;
            ResetBits();
            if (!reader->FindStartCode(code, history)) return 0;
            bitWindow = reader->ReadWord32();
            bitCount = 32;
            // Keep at least 33 bits so that peeks of up to 32 bits never read.
            Refill();
            return 1;
        }
        bitCount -= 8;
    }
}

void MpegVideoDecoder::ResetState() {
    *this = MpegVideoDecoder{};
}

// Reads up to the first sequence header and its extensions, then fixes the picture dimensions.
// SetOutput has to follow, since it sizes the stores from them and ResetState has cleared
// everything earlier.
bool MpegVideoDecoder::Open(MpegVideoInput& input) {
    ResetState();
    reader = &input;
    reader->skipAudio = true;
    reader->Restart(-1);
    FindSequenceHeader();
    reader->skipAudio = false;
    // Only 4:2:0 passes, because the chroma planes below get half the luma width and height.
    if (horizontalSize <= 0 || verticalSize <= 0 || horizontalSize > kMaxWidth || verticalSize > kMaxHeight ||
        chromaFormat != 1)
        return false;
    mbWidth = (horizontalSize + 15) / 16;
    // An interlaced MPEG-2 sequence codes its fields in whole macroblock rows, so its frame has an even
    // number of macroblock rows.
    mbHeight = mpeg2 && !progressiveSequence ? 2 * ((verticalSize + 31) / 32) : (verticalSize + 15) / 16;
    // For 720 lines mbHeight is 45 if progressive but 46 for interlaced MPEG-2, so codedHeight is
    // 720 or 736.
    codedWidth = lumaWidth = 16 * mbWidth;
    codedHeight = lumaHeight = 16 * mbHeight;
    chromaWidth = 8 * mbWidth;
    chromaHeight = 8 * mbHeight;
    outputStride = 4 * codedWidth;
    blockCount = 6;
    // Back to the values of an MPEG-1 frame picture. This must come after mbHeight, which needs
    // the parsed progressiveSequence; extensions parsed later set these fields again.
    progressiveSequence = true;
    chromaFormat = 1;
    progressiveFrame = true;
    framePredFrameDct = true;
    pictureStructure = 3;
    return true;
}

void MpegVideoDecoder::FindSequenceHeader() {
    for (;;) {
        NextStartCode();
        const std::uint32_t code = Get(32);
        if (code == kPackStart || code == kVideoPacketStart) {
            if (!programStream) reader->EnableDemux();
            programStream = true;
        } else if (code == kSequenceHeader) {
            ParseSequenceHeader();
            return;
        }
    }
}

// The stream sends the 64 values in zigzag order; they are stored at their row-by-row positions.
void MpegVideoDecoder::ReadMatrix(std::array<int, 64>& matrix) {
    for (int i = 0; i < 64; ++i)
        matrix[kZigzagScan[static_cast<std::size_t>(i)]] = static_cast<int>(Get(8));
}

void MpegVideoDecoder::ParseSequenceHeader() {
    // This header carries only the low 12 bits of each size. The higher bits belong to the
    // sequence extension and are kept.
    horizontalSize = (horizontalSize & ~0xFFF) | static_cast<int>(Get(12));
    verticalSize = (verticalSize & ~0xFFF) | static_cast<int>(Get(12));
    aspectRatioCode = static_cast<int>(Get(4));
    // The table covers all sixteen 4-bit codes, so no range check is needed. Code 4, 30000/1001
    // frames per second, gives 30689.
    frameRate1024 = kFrameRate1024[Get(4)];
    bitRateValue = static_cast<int>(Get(18));
    Skip(1 + 10 + 1);  // marker, vbv_buffer_size_value, constrained_parameters_flag
    // A header without a matrix restores the default rather than keeping one loaded earlier.
    if (Get(1)) {
        ReadMatrix(quantMatrix[0]);
    } else {
        std::copy(kDefaultIntraMatrix.begin(), kDefaultIntraMatrix.end(), quantMatrix[0].begin());
    }
    if (Get(1)) {
        ReadMatrix(quantMatrix[1]);
    } else {
        quantMatrix[1].fill(16);
    }
    // The chroma matrices follow the luma ones until a quant matrix extension sends their own.
    quantMatrix[2] = quantMatrix[0];
    quantMatrix[3] = quantMatrix[1];
    ParseExtensionsAndUserData();
}

// Peeks at each code, so the first one that is neither extension nor user data stays unread for
// the caller. NextStartCode also steps over whatever a branch left unparsed.
void MpegVideoDecoder::ParseExtensionsAndUserData() {
    NextStartCode();
    for (;;) {
        const std::uint32_t code = Peek(32);
        if (code == kExtensionStart) {
            Skip(32);
            ParseExtension(static_cast<int>(Get(4)));
            NextStartCode();
        } else if (code == kUserDataStart) {
            Skip(32);
            NextStartCode();
        } else {
            return;
        }
    }
}

void MpegVideoDecoder::ParseExtension(int id) {
    switch (id) {
        case 1: {  // sequence extension
            mpeg2 = true;
            Skip(8);  // profile_and_level_indication
            progressiveSequence = Get(1);
            chromaFormat = static_cast<int>(Get(2));
            // Supplies bits 12 and 13 of the size: a value of 1 adds 4096 to the width from the
            // sequence header.
            horizontalSize = (horizontalSize & 0xFFF) | static_cast<int>(Get(2) << 12);
            verticalSize = (verticalSize & 0xFFF) | static_cast<int>(Get(2) << 12);
            Skip(12 + 1 + 8 + 1 + 2 + 5);
            break;
        }
        case 2:  // sequence display extension
            Skip(3);
            if (Get(1)) Skip(24);
            Skip(14 + 1 + 14);
            break;
        case 3: {  // quant matrix extension
            if (Get(1)) {
                ReadMatrix(quantMatrix[0]);
                // A new luma matrix also replaces the chroma one, so the chroma flags must be read
                // afterwards to override it.
                quantMatrix[2] = quantMatrix[0];
            }
            if (Get(1)) {
                ReadMatrix(quantMatrix[1]);
                quantMatrix[3] = quantMatrix[1];
            }
            if (Get(1)) ReadMatrix(quantMatrix[2]);
            if (Get(1)) ReadMatrix(quantMatrix[3]);
            break;
        }
        case 4:  // copyright extension
            Skip(1 + 8 + 1 + 7 + 1);
            Skip(20 + 1 + 22);
            Skip(1 + 22 + 1);
            break;
        case 7: {  // picture display extension
            int offsets;
            // One offset pair is sent per displayed field or frame. The count depends on flags
            // from the picture coding extension, which must already have been parsed.
            if (progressiveSequence) {
                offsets = repeatFirstField ? (topFieldFirst ? 3 : 2) : 1;
            } else {
                offsets = FieldPicture() ? 1 : (repeatFirstField ? 3 : 2);
            }
            for (int i = 0; i < offsets; ++i) {
                Skip(17);
                Skip(17);
            }
            break;
        }
        case 8: {  // picture coding extension
            fCode[0][0] = static_cast<int>(Get(4));
            fCode[0][1] = static_cast<int>(Get(4));
            fCode[1][0] = static_cast<int>(Get(4));
            fCode[1][1] = static_cast<int>(Get(4));
            intraDcPrecision = static_cast<int>(Get(2));
            pictureStructure = static_cast<int>(Get(2));
            topFieldFirst = Get(1);
            framePredFrameDct = Get(1);
            concealmentVectors = Get(1);
            qScaleType = Get(1);
            intraVlcFormat = Get(1);
            alternateScan = Get(1);
            repeatFirstField = Get(1);
            Skip(1);  // chroma_420_type
            progressiveFrame = Get(1);
            if (Get(1)) Skip(1 + 3 + 1 + 7 + 8);
            break;
        }
        default:
            break;
    }
}

void MpegVideoDecoder::ParseGroupHeader() {
    gopPacketPos = reader->packetPos;
    // The 25-bit time code, with closed_gop and broken_link as the two lowest bits.
    gopTimeCode = Get(27);
    ParseExtensionsAndUserData();
}

void MpegVideoDecoder::ParsePictureHeader() {
    temporalReference = static_cast<int>(Get(10));
    pictureCodingType = static_cast<int>(Get(3));
    Skip(16);  // vbv_delay
    if (pictureCodingType == 2 || pictureCodingType == 3) {
        fullPelForward = Get(1);
        forwardFCode = static_cast<int>(Get(3));
    }
    if (pictureCodingType == 3) {
        fullPelBackward = Get(1);
        backwardFCode = static_cast<int>(Get(3));
    }
    // Each set flag bit is followed by one byte of extra information, hence 9 bits a turn; the
    // clear bit that ends the list is skipped below.
    while (Peek(1))
        Skip(9);
    Skip(1);
    ParseExtensionsAndUserData();
}

// Returns 1 with the header of a matching picture parsed and the following start code still
// unread, or 0 at a sequence end code or when no group is found. Headers of pictures passed over
// are parsed too, so their fields overwrite the earlier ones.
int MpegVideoDecoder::NextPicture(int pictureType, bool gopFirst) {
    showNewestReference = false;
    if (pictureType == kIPicture && gopFirst) {
        // The search looks for the group code alone, so sequence headers passed on the way are not
        // parsed.
        if (!SeekStartCode(kGroupStart)) return 0;
        ParseGroupHeader();
    }
    for (;;) {
        NextStartCode();
        const std::uint32_t code = Get(32);
        switch (code) {
            case kPictureStart:
                ParsePictureHeader();
                if (pictureType == kAnyPicture || pictureType == pictureCodingType ||
                    (pictureType == kIOrPPicture && (pictureCodingType == 1 || pictureCodingType == 2)))
                    return 1;
                break;
            case kSequenceHeader:
                // A repeated header renews the matrices and rates, but the macroblock and coded
                // dimensions stay as Open set them.
                ParseSequenceHeader();
                break;
            case kGroupStart:
                ParseGroupHeader();
                break;
            case kSequenceEnd:
                return 0;
            default:
                break;
        }
    }
}

}  // namespace mpeg
