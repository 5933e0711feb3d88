#include "playback/audio/MpegAudioTables.h"

namespace mpa {
namespace {

// Quantizer levels of the allocation codes of each kind of subband in the Layer II tables.
constexpr std::array<std::uint16_t, 16> kLevelsA012 = {0,   3,    7,    15,   31,   63,    127,   255,
                                                       511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
constexpr std::array<std::uint16_t, 16> kLevelsA3to10 = {0,   3,   5,   7,    9,    15,   31,   63,
                                                         127, 255, 511, 1023, 2047, 4095, 8191, 65535};
constexpr std::array<std::uint16_t, 16> kLevelsA11to22 = {0, 3, 5, 7, 9, 15, 31, 65535};
constexpr std::array<std::uint16_t, 16> kLevelsA23up = {0, 3, 5, 65535};
constexpr std::array<std::uint16_t, 16> kLevelsLow = {0,   3,   5,    9,    15,   31,   63,    127,
                                                      255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
constexpr std::array<std::uint16_t, 16> kLevelsLowMid = {0, 3, 5, 9, 15, 31, 63, 127};
constexpr std::array<std::uint16_t, 16> kLevelsLsfLow = {0,   3,   5,   7,    9,    15,   31,   63,
                                                         127, 255, 511, 1023, 2047, 4095, 8191, 16383};
constexpr std::array<std::uint16_t, 16> kLevelsLsfHigh = {0, 3, 5, 9};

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

constexpr AllocationTable MakeLowRateTable(int sblimit) {
    AllocationTable table{};
    table.sblimit = sblimit;
    for (int sb = 0; sb < sblimit; ++sb)
        table.subbands[sb] = sb < 2 ? SubbandAllocation{4, kLevelsLow} : SubbandAllocation{3, kLevelsLowMid};
    return table;
}

constexpr AllocationTable MakeLsfTable() {
    AllocationTable table{};
    table.sblimit = 30;
    for (int sb = 0; sb < 30; ++sb)
        table.subbands[sb] = sb < 4    ? SubbandAllocation{4, kLevelsLsfLow}
                             : sb < 11 ? SubbandAllocation{3, kLevelsLowMid}
                                       : SubbandAllocation{2, kLevelsLsfHigh};
    return table;
}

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

const AllocationTable kTableA = MakeHighRateTable(27);
const AllocationTable kTableB = MakeHighRateTable(30);
const AllocationTable kTableC = MakeLowRateTable(8);
const AllocationTable kTableD = MakeLowRateTable(12);
const AllocationTable kTableLsf = MakeLsfTable();

int BitRateKbps(bool lowSamplingFrequency, int layer, int index) {
    if (layer < 1 || layer > 3 || index < 0 || index > 15) return 0;
    return kBitRates[lowSamplingFrequency ? 0 : 1][layer - 1][index];
}

const AllocationTable* SelectLayer2Table(bool lowSamplingFrequency, int sampleRate, int bitRateKbps,
                                         int channels) {
    if (lowSamplingFrequency) return &kTableLsf;
    const int perChannel = bitRateKbps / channels;
    if (perChannel <= 0 || perChannel > 192 || (channels == 2 && bitRateKbps < 64))
        return nullptr;  // a combination Layer II does not allow
    if (perChannel < 56) return sampleRate == 32000 ? &kTableD : &kTableC;
    if (perChannel < 96 || sampleRate == 48000) return &kTableA;
    return &kTableB;
}

// The synthesis window D[i] of ISO/IEC 11172-3 Table 3-B.3 in units of 2^-16 (every published value is a
// whole multiple of 2^-16).
const std::array<std::int32_t, 512> kSynthesisWindow = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,
    -4,     -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,
    -16,    -17,    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,
    -53,    -58,    -63,    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,
    -132,   -139,   -147,   -154,   -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   213,
    218,    222,    225,    227,    228,    228,    227,    224,    221,    215,    208,    200,    189,
    177,    163,    146,    127,    106,    83,     57,     29,     -2,     -36,    -72,    -111,   -153,
    -197,   -244,   -294,   -347,   -401,   -459,   -519,   -581,   -645,   -711,   -779,   -848,   -919,
    -991,   -1064,  -1137,  -1210,  -1283,  -1356,  -1428,  -1498,  -1567,  -1634,  -1698,  -1759,  -1817,
    -1870,  -1919,  -1962,  -2001,  -2032,  -2057,  -2075,  -2085,  -2087,  -2080,  -2063,  2037,   2000,
    1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,    794,    605,    402,
    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,  -3004,  -3351,
    -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,  -7910,
    -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  6574,   5959,   5288,
    4561,   3776,   2935,   2037,   1082,   70,     -998,   -2122,  -3300,  -4533,  -5818,  -7154,  -8540,
    -9975,  -11455, -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112,
    -31947, -33791, -35640, -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534,
    -55178, -56778, -58333, -59838, -61289, -62684, -64019, -65290, -66494, -67629, -68692, -69679, -70590,
    -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992, 75038,  74992,  74856,  74630,
    74313,  73908,  73415,  72835,  72169,  71420,  70590,  69679,  68692,  67629,  66494,  65290,  64019,
    62684,  61289,  59838,  58333,  56778,  55178,  53534,  51853,  50137,  48390,  46617,  44821,  43006,
    41176,  39336,  37489,  35640,  33791,  31947,  30112,  28289,  26482,  24694,  22929,  21189,  19478,
    17799,  16155,  14548,  12980,  11455,  9975,   8540,   7154,   5818,   4533,   3300,   2122,   998,
    -70,    -1082,  -2037,  -2935,  -3776,  -4561,  -5288,  -5959,  6574,   7134,   7640,   8092,   8492,
    8840,   9139,   9389,   9592,   9750,   9863,   9935,   9966,   9959,   9916,   9838,   9727,   9585,
    9416,   9219,   8998,   8755,   8491,   8209,   7910,   7597,   7271,   6935,   6589,   6237,   5879,
    5517,   5153,   4788,   4425,   4063,   3705,   3351,   3004,   2663,   2330,   2006,   1692,   1388,
    1095,   814,    545,    288,    45,     -185,   -402,   -605,   -794,   -970,   -1131,  -1280,  -1414,
    -1535,  -1644,  -1739,  -1822,  -1893,  -1952,  -2000,  2037,   2063,   2080,   2087,   2085,   2075,
    2057,   2032,   2001,   1962,   1919,   1870,   1817,   1759,   1698,   1634,   1567,   1498,   1428,
    1356,   1283,   1210,   1137,   1064,   991,    919,    848,    779,    711,    645,    581,    519,
    459,    401,    347,    294,    244,    197,    153,    111,    72,     36,     2,      -29,    -57,
    -83,    -106,   -127,   -146,   -163,   -177,   -189,   -200,   -208,   -215,   -221,   -224,   -227,
    -228,   -228,   -227,   -225,   -222,   -218,   213,    208,    202,    196,    190,    183,    176,
    169,    161,    154,    147,    139,    132,    125,    117,    111,    104,    97,     91,     85,
    79,     73,     68,     63,     58,     53,     49,     45,     41,     38,     35,     31,     29,
    26,     24,     21,     19,     17,     16,     14,     13,     11,     10,     9,      8,      7,
    7,      6,      5,      5,      4,      4,      3,      3,      2,      2,      2,      2,      1,
    1,      1,      1,      1,      1,
};

}  // namespace mpa
