/*
 * Supplies the constant data of MPEG audio decoding and the two lookups that pick from it.
 * BitRateKbps turns header fields into a rate, and SelectLayer2Table turns that rate, the sample
 * rate and the channel count into one of five allocation tables, which tell the Layer II decoder
 * how wide each allocation code is and how many quantizer levels it stands for. The synthesis
 * window is built from the printed first half by symmetry, and a compile-time check guards the
 * typed-in digits.
 */
#include "playback/audio/MpegAudioTables.h"

namespace mpa {
namespace {

// Quantizer levels of the allocation codes of each kind of subband in the Layer II tables.
constexpr std::array<std::uint16_t, 16> kLevelsA012 = {0,   3,    7,    15,   31,   63,    127,   255,
                                                       511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
// Above the first three subbands, 5 and 9 levels take up two codes, so 16,383 and 32,767 are left
// out.
constexpr std::array<std::uint16_t, 16> kLevelsA3to10 = {0,   3,   5,   7,    9,    15,   31,   63,
                                                         127, 255, 511, 1023, 2047, 4095, 8191, 65535};
// Read with a 3-bit code, so only the first eight entries can be reached; the rest are zero.
constexpr std::array<std::uint16_t, 16> kLevelsA11to22 = {0, 3, 5, 7, 9, 15, 31, 65535};
// Read with a 2-bit code: the choice jumps from 5 levels straight to 65,535.
constexpr std::array<std::uint16_t, 16> kLevelsA23up = {0, 3, 5, 65535};
constexpr std::array<std::uint16_t, 16> kLevelsLow = {0,   3,   5,    9,    15,   31,   63,    127,
                                                      255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
constexpr std::array<std::uint16_t, 16> kLevelsLowMid = {0, 3, 5, 9, 15, 31, 63, 127};
constexpr std::array<std::uint16_t, 16> kLevelsLsfLow = {0,   3,   5,   7,    9,    15,   31,   63,
                                                         127, 255, 511, 1023, 2047, 4095, 8191, 16383};
constexpr std::array<std::uint16_t, 16> kLevelsLsfHigh = {0, 3, 5, 9};

// Codes get narrower towards the high subbands, and the same code means different things along the
// way: code 3 is 15 levels in subband 0, 7 in subband 5 and 65,535 in subband 25. The two tables
// built here differ only in sblimit; with 27 subbands the allocation takes 88 bits per channel,
// with 30 it takes 94.
constexpr AllocationTable MakeHighRateTable(int sblimit) {
    AllocationTable table{};
    table.sblimit = sblimit;
    for (int sb = 0; sb < sblimit; ++sb) {
        auto& entry = table.subbands[sb];
        if (sb < 3)
            entry = {4, kLevelsA012};
        else if (sb < 11)
            entry = {4, kLevelsA3to10};
        else if (sb < 23)
            entry = {3, kLevelsA11to22};
        else
            entry = {2, kLevelsA23up};
    }
    return table;
}

// Only subbands 0 and 1 have 4-bit codes. The allocation takes 26 bits per channel with 8 subbands
// and 38 with 12.
constexpr AllocationTable MakeLowRateTable(int sblimit) {
    AllocationTable table{};
    table.sblimit = sblimit;
    for (int sb = 0; sb < sblimit; ++sb)
        table.subbands[sb] = sb < 2 ? SubbandAllocation{4, kLevelsLow} : SubbandAllocation{3, kLevelsLowMid};
    return table;
}

// The widths add up to 4 * 4 + 7 * 3 + 19 * 2 = 75 bits per channel. Subbands 4 to 10 reuse the
// level list of the low-rate tables.
constexpr AllocationTable MakeLsfTable() {
    AllocationTable table{};
    table.sblimit = 30;
    for (int sb = 0; sb < 30; ++sb)
        table.subbands[sb] = sb < 4    ? SubbandAllocation{4, kLevelsLsfLow}
                             : sb < 11 ? SubbandAllocation{3, kLevelsLowMid}
                                       : SubbandAllocation{2, kLevelsLsfHigh};
    return table;
}

// Indexed by family (0 for the lower sampling frequencies), layer minus one, and the header's
// index. Layer II index 8 is 64 kbit/s in the first family and 128 in the second.
constexpr std::array<std::array<std::array<std::uint16_t, 16>, 3>, 2> kBitRates = {{
    // ISO/IEC 13818-3 lower sampling frequencies: Layer I, Layer II, Layer III.
    {{{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}},
    // ISO/IEC 11172-3.
    {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}}},
}};

}  // namespace

// The builders are constexpr, so these tables are filled before any dynamic initialization runs,
// and static objects elsewhere can use them in their constructors.
const AllocationTable kTableA = MakeHighRateTable(27);
const AllocationTable kTableB = MakeHighRateTable(30);
const AllocationTable kTableC = MakeLowRateTable(8);
const AllocationTable kTableD = MakeLowRateTable(12);
const AllocationTable kTableLsf = MakeLsfTable();

// Arguments out of range give 0 too, so callers need to test just one value for an unusable rate.
int BitRateKbps(bool lowSamplingFrequency, int layer, int index) {
    if (layer < 1 || layer > 3 || index < 0 || index > 15) return 0;
    return kBitRates[lowSamplingFrequency ? 0 : 1][layer - 1][index];
}

// The result points to a static table that the caller must not free. The channel count is a
// divisor and must not be zero.
const AllocationTable* SelectLayer2Table(bool lowSamplingFrequency, int sampleRate, int bitRateKbps,
                                         int channels) {
    // The lower sampling frequencies have a single table, whatever the rate, so this path never
    // returns null.
    if (lowSamplingFrequency) return &kTableLsf;
    // The choice rests on the rate per channel: 192 kbit/s in stereo counts as 96, the same as 96
    // in mono.
    const int perChannel = bitRateKbps / channels;
    // Single-channel rates above 192 kbit/s are outside the standard's list but written by common encoders:
    // they take the tables of the highest listed rates.
    if (perChannel <= 0 || (channels == 2 && bitRateKbps < 64))
        return nullptr;  // a combination Layer II does not allow
    // Stereo at 96 kbit/s is 48 per channel and gets 12 subbands at 32,000 Hz, but 8 at the other
    // two rates.
    if (perChannel < 56) return sampleRate == 32000 ? &kTableD : &kTableC;
    // At 48,000 Hz the 27-subband table serves all higher rates as well. Stereo at 192 kbit/s
    // therefore gets 27 subbands there and 30 at 44,100 Hz.
    if (perChannel < 96 || sampleRate == 48000) return &kTableA;
    return &kTableB;
}

namespace {

// D[0] to D[256] of the synthesis window, ISO/IEC 11172-3 Table 3-B.3, as the standard prints them.
constexpr std::array<double, 257> kPrintedWindow = {
    0.000000000,  -0.000015259, -0.000015259, -0.000015259, -0.000015259, -0.000015259, -0.000015259,
    -0.000030518, -0.000030518, -0.000030518, -0.000030518, -0.000045776, -0.000045776, -0.000061035,
    -0.000061035, -0.000076294, -0.000076294, -0.000091553, -0.000106812, -0.000106812, -0.000122070,
    -0.000137329, -0.000152588, -0.000167847, -0.000198364, -0.000213623, -0.000244141, -0.000259399,
    -0.000289917, -0.000320435, -0.000366211, -0.000396729, -0.000442505, -0.000473022, -0.000534058,
    -0.000579834, -0.000625610, -0.000686646, -0.000747681, -0.000808716, -0.000885010, -0.000961304,
    -0.001037598, -0.001113892, -0.001205444, -0.001296997, -0.001388550, -0.001480103, -0.001586914,
    -0.001693726, -0.001785278, -0.001907349, -0.002014160, -0.002120972, -0.002243042, -0.002349854,
    -0.002456665, -0.002578735, -0.002685547, -0.002792358, -0.002899170, -0.002990723, -0.003082275,
    -0.003173828, 0.003250122,  0.003326416,  0.003387451,  0.003433228,  0.003463745,  0.003479004,
    0.003479004,  0.003463745,  0.003417969,  0.003372192,  0.003280640,  0.003173828,  0.003051758,
    0.002883911,  0.002700806,  0.002487183,  0.002227783,  0.001937866,  0.001617432,  0.001266479,
    0.000869751,  0.000442505,  -0.000030518, -0.000549316, -0.001098633, -0.001693726, -0.002334595,
    -0.003005981, -0.003723145, -0.004486084, -0.005294800, -0.006118774, -0.007003784, -0.007919312,
    -0.008865356, -0.009841919, -0.010848999, -0.011886597, -0.012939453, -0.014022827, -0.015121460,
    -0.016235352, -0.017349243, -0.018463135, -0.019577026, -0.020690918, -0.021789551, -0.022857666,
    -0.023910522, -0.024932861, -0.025909424, -0.026840210, -0.027725220, -0.028533936, -0.029281616,
    -0.029937744, -0.030532837, -0.031005859, -0.031387329, -0.031661987, -0.031814575, -0.031845093,
    -0.031738281, -0.031478882, 0.031082153,  0.030517578,  0.029785156,  0.028884888,  0.027801514,
    0.026535034,  0.025085449,  0.023422241,  0.021575928,  0.019531250,  0.017257690,  0.014801025,
    0.012115479,  0.009231567,  0.006134033,  0.002822876,  -0.000686646, -0.004394531, -0.008316040,
    -0.012420654, -0.016708374, -0.021179199, -0.025817871, -0.030609131, -0.035552979, -0.040634155,
    -0.045837402, -0.051132202, -0.056533813, -0.061996460, -0.067520142, -0.073059082, -0.078628540,
    -0.084182739, -0.089706421, -0.095169067, -0.100540161, -0.105819702, -0.110946655, -0.115921021,
    -0.120697021, -0.125259399, -0.129562378, -0.133590698, -0.137298584, -0.140670776, -0.143676758,
    -0.146255493, -0.148422241, -0.150115967, -0.151306152, -0.151962280, -0.152069092, -0.151596069,
    -0.150497437, -0.148773193, -0.146362305, -0.143264771, -0.139450073, -0.134887695, -0.129577637,
    -0.123474121, -0.116577148, -0.108856201, 0.100311279,  0.090927124,  0.080688477,  0.069595337,
    0.057617187,  0.044784546,  0.031082153,  0.016510010,  0.001068115,  -0.015228271, -0.032379150,
    -0.050354004, -0.069168091, -0.088775635, -0.109161377, -0.130310059, -0.152206421, -0.174789429,
    -0.198059082, -0.221984863, -0.246505737, -0.271591187, -0.297210693, -0.323318481, -0.349868774,
    -0.376800537, -0.404083252, -0.431655884, -0.459472656, -0.487472534, -0.515609741, -0.543823242,
    -0.572036743, -0.600219727, -0.628295898, -0.656219482, -0.683914185, -0.711318970, -0.738372803,
    -0.765029907, -0.791213989, -0.816864014, -0.841949463, -0.866363525, -0.890090942, -0.913055420,
    -0.935195923, -0.956481934, -0.976852417, -0.996246338, -1.014617920, -1.031936646, -1.048156738,
    -1.063217163, -1.077117920, -1.089782715, -1.101211548, -1.111373901, -1.120223999, -1.127746582,
    -1.133926392, -1.138763428, -1.142211914, -1.144287109, 1.144989014,
};

// The printed values are whole multiples of 2^-16 rounded to nine decimals; the window is kept in those
// units.
constexpr std::int32_t InUnitsOf2Pow16(double value) {
    // The cast truncates towards zero, so the half is added away from zero to round both signs to
    // the nearest unit. The last printed value, 1.144989014, becomes 75,038.
    const double scaled = value * 65536.0;
    return static_cast<std::int32_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// The limit is half a unit of the ninth decimal, the most that rounding to nine places can shift a
// value. Neighbouring multiples lie about 0.000015 apart, so a mistyped digit is unlikely to land
// on another one.
constexpr bool IsWholeMultipleOf2Pow16(double value) {
    const double error = value - InUnitsOf2Pow16(value) / 65536.0;
    return error < 5e-10 && error > -5e-10;
}

// The table's second half mirrors the first: D[512 - i] = -D[i], except at the multiples of 64, where
// D[512 - i] = D[i].
constexpr std::array<std::int32_t, 512> BuildSynthesisWindow() {
    std::array<std::int32_t, 512> window{};
    // Index 256 is the centre and its own mirror image, so it is filled here and left out of the
    // loop below.
    for (int i = 0; i <= 256; ++i)
        window[i] = InUnitsOf2Pow16(kPrintedWindow[i]);
    // Starts at 1 because the mirror of index 0 would be 512, one past the end. Entry 1 is -1, so
    // entry 511 becomes 1; entry 64 is 213, and entry 448 is 213 as well.
    for (int i = 1; i < 256; ++i)
        window[512 - i] = i % 64 == 0 ? window[i] : -window[i];
    return window;
}

constexpr bool AllPrintedValuesAreWholeUnits() {
    for (double value : kPrintedWindow)
        if (!IsWholeMultipleOf2Pow16(value)) return false;
    return true;
}
// Stops the build if an edit to the printed values leaves one that is not a rounded multiple.
static_assert(AllPrintedValuesAreWholeUnits());

}  // namespace

// The synthesis window D[i] in units of 2^-16.
const std::array<std::int32_t, 512> kSynthesisWindow = BuildSynthesisWindow();

}  // namespace mpa
