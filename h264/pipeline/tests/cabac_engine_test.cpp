// The CABAC decoding engine: its tables checked against the probability model they come from (clause 9.3.3.2
// of ISO/IEC 14496-10), the two engine forms against a reference decoder written from the standard's
// flowcharts on random data, and round trips through an encoder written from the encoding flowcharts,
// including terminating bins followed by raw samples, as before I_PCM data.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/CabacParser.h"
#include "h264/pipeline/CabacTables.h"
#include "h264/pipeline/tests/support/CabacWriter.h"

namespace {

// The probability model behind Tables 9-44 and 9-45: p(LPS) of state s is 0.5 * alpha^s with alpha =
// (0.01875 / 0.5)^(1/63); the ranges of the four qCodIRangeIdx cells are represented by 288, 352, 416, 480.
const double kAlpha = std::pow(0.01875 / 0.5, 1.0 / 63.0);
// Each value is the midpoint of a cell 64 wide, so cell 0 covers ranges 256 to 319 and is
// represented by 288.
constexpr std::array<double, 4> kRepresentativeRange = {288, 352, 416, 480};

// Recomputes the table from the model instead of comparing it with a second copy. State 63 lies
// outside the model and is checked on its own at the end.
TEST(CabacTables, RangeTabLpsFollowsTheProbabilityModel) {
    for (int s = 0; s < 63; ++s) {
        for (int q = 0; q < 4; ++q) {
            // State 0 gives 144, 176, 208 and 240 for the four cells; the cap below turns the
            // first of them into 128.
            double expected = kRepresentativeRange[q] * 0.5 * std::pow(kAlpha, s);
            if (q == 0) expected = std::min(expected, 128.0);  // rLPS never exceeds a quarter of 512
            // The table holds integers, so a distance of up to 1 from the real-valued model is
            // accepted.
            EXPECT_NEAR(kRangeTabLps[s][q], expected, 1.0) << "pStateIdx " << s << " q " << q;
            if (q > 0) {
                EXPECT_GT(kRangeTabLps[s][q], kRangeTabLps[s][q - 1]) << s;
            }
            if (s > 0) {
                // Neighbouring states may share an entry, hence no strict order here: in cell 0
                // the model gives 5.99 for state 61 and 5.69 for state 62, and both round to 6.
                EXPECT_LE(kRangeTabLps[s][q], kRangeTabLps[s - 1][q]) << s;
            }
        }
    }
    EXPECT_EQ(kRangeTabLps[63], (std::array<uint8_t, 4>{2, 2, 2, 2}));  // the terminating state
}

TEST(CabacTables, TransIdxLpsFollowsTheProbabilityModel) {
    // State 0 has no lower state to go to. The decoder flips valMPS instead, and the index stays
    // 0.
    EXPECT_EQ(kTransIdxLps[0], 0);
    EXPECT_EQ(kTransIdxLps[63], 63);
    for (int s = 1; s < 63; ++s) {
        // After an LPS the estimate moves to alpha * p + (1 - alpha); the table holds the nearest state.
        const double p = 0.5 * std::pow(kAlpha, s);
        // Inverts p = 0.5 * alpha^s to get a fractional state number. For s = 1, p is 0.4746, the
        // updated estimate is 0.5013 and the result is about -0.05, so the entry has to be 0.
        const double next = std::log((kAlpha * p + 1 - kAlpha) / 0.5) / std::log(kAlpha);
        EXPECT_LT(std::abs(kTransIdxLps[s] - next), 1.0) << s;
        EXPECT_GE(kTransIdxLps[s], kTransIdxLps[s - 1]) << s;
        EXPECT_LT(kTransIdxLps[s], s);
    }
    // Adaptation saturates at 62, so no run of most probable symbols can carry a context into
    // state 63.
    for (int s = 0; s < 62; ++s)
        EXPECT_EQ(TransIdxMps(s), s + 1);
    EXPECT_EQ(TransIdxMps(62), 62);
    EXPECT_EQ(TransIdxMps(63), 63);
}

// A state byte holds pStateIdx in bits 7..2, valMPS in bit 1 and the last decoded bin in bit 0.
// One lookup therefore yields both the next state and the bin, and the tests below take the three
// fields apart again.
TEST(CabacTables, FoldedTablesCarryStateMpsAndBin) {
    const CabacEngineTables& t = kCabacTables;
    EXPECT_EQ(t.nextLps[0], 3);      // pStateIdx 0 LPS: valMPS flips to 1, bin 1
    EXPECT_EQ(t.nextMps[252], 252);  // pStateIdx 63 stays
    // 252 is pStateIdx 63 with valMPS 0. An LPS keeps the state and valMPS and sets only the bin,
    // which gives 253; with valMPS 1 the LPS bin is 0, so 254 maps to itself.
    EXPECT_EQ(t.nextLps[252], 253);
    EXPECT_EQ(t.nextMps[254], 255);
    EXPECT_EQ(t.nextLps[254], 254);
    for (int p = 0; p < 63; ++p) {
        for (int v = 0; v < 2; ++v) {
            for (int lastBin = 0; lastBin < 2; ++lastBin) {  // the bin decoded last plays no part
                const int s = p * 4 + v * 2 + lastBin;
                const int mps = t.nextMps[s];
                EXPECT_EQ(mps >> 2, TransIdxMps(p));
                EXPECT_EQ((mps >> 1) & 1, v);
                EXPECT_EQ(mps & 1, v);
                const int lps = t.nextLps[s];
                EXPECT_EQ(lps >> 2, kTransIdxLps[p]);
                // Only pStateIdx 0 swaps the most probable symbol on an LPS. The decoded bin on
                // the next line is the complement of the old valMPS in either case.
                EXPECT_EQ((lps >> 1) & 1, p == 0 ? 1 - v : v);
                EXPECT_EQ(lps & 1, 1 - v);
                // The range table is four blocks of 256 entries, one for each qCodIRangeIdx, so
                // the state byte is used as an index without shifting it. State byte 17 (pStateIdx
                // 4) with q 2 is entry 529.
                for (int q = 0; q < 4; ++q)
                    EXPECT_EQ(t.rangeLps[s + 256 * q], kRangeTabLps[p][q]);
            }
        }
    }
    // Each entry is the left shift that brings a range back to 256 or more: 6 needs 6 (384) and
    // 127 needs 2 (508). No shift can do that for 0, whose entry is 0.
    EXPECT_EQ(t.renormShift[0], 0);
    EXPECT_EQ(t.renormShift[1], 8);
    EXPECT_EQ(t.renormShift[2], 7);
    EXPECT_EQ(t.renormShift[3], 7);
    EXPECT_EQ(t.renormShift[6], 6);
    EXPECT_EQ(t.renormShift[127], 2);
    EXPECT_EQ(t.renormShift[128], 1);
    EXPECT_EQ(t.renormShift[255], 1);
    // These ranges are normalised already and must take no further bits.
    for (int r = 256; r < 512; ++r)
        EXPECT_EQ(t.renormShift[r], 0);
}

// The decoding flowcharts of clause 9.3.3.2 taken literally: one bit at a time, contexts as pairs.
class ReferenceDecoder {
  public:
    explicit ReferenceDecoder(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // Moves up to the next byte boundary, for instance from bit 13 to bit 16, then loads nine
    // bits. Contexts live outside the decoder, so a restart in mid-stream leaves them adapted.
    void Init() {
        position_ = (position_ + 7) / 8 * 8;
        range_ = 510;
        offset_ = ReadBits(9);
    }
    int Decision(CabacWriter::State& s) {
        // Between bins the range is at least 256, so bits 7 and 6 number its cell: 300 >> 6 is 4,
        // and masking gives cell 0.
        const int rLps = kRangeTabLps[s.pStateIdx][(range_ >> 6) & 3];
        range_ -= rLps;
        int bin;
        // The LPS interval lies above the reduced range. With range 510, pStateIdx 0 and rLPS 240
        // the MPS part is 270; an offset of 300 is an LPS, leaves offset 30 and range 240, and
        // renormalisation then reads one bit.
        if (offset_ >= range_) {
            bin = 1 - s.valMps;
            offset_ -= range_;
            range_ = rLps;
            // This must look at the state before the transition. State 1 also moves to 0 on an
            // LPS, and a later test would wrongly flip valMPS for it too.
            if (s.pStateIdx == 0) s.valMps = 1 - s.valMps;
            s.pStateIdx = kTransIdxLps[s.pStateIdx];
        } else {
            bin = s.valMps;
            s.pStateIdx = TransIdxMps(s.pStateIdx);
        }
        Renorm();
        return bin;
    }
    // Doubles the offset instead of halving the range. The range stays as it was, so exactly one
    // bit is read and no renormalisation follows.
    int Bypass() {
        offset_ = offset_ << 1 | ReadBits(1);
        if (offset_ >= range_) {
            offset_ -= range_;
            return 1;
        }
        return 0;
    }
    int Terminate() {
        range_ -= 2;
        // A terminating 1 returns without renormalising, so the position stays behind the last bit
        // read, which is where alignment for raw samples starts.
        if (offset_ >= range_) return 1;
        Renorm();
        return 0;
    }
    // Continues from another decoder's state.
    void Resume(int64_t position, uint32_t range, uint32_t offset) {
        // The position is that of the next unread bit; the nine bits of the offset have been
        // consumed before it.
        position_ = position;
        range_ = range;
        offset_ = offset;
    }
    uint32_t ReadBits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++position_) {
            const size_t byte = static_cast<size_t>(position_ / 8);
            // Bits are taken from the most significant end: position 10 is bit 5 of byte 1. Beyond
            // the data zeros are returned while the position still advances, so comparing
            // positions stays meaningful there.
            const int bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - position_ % 8)) & 1 : 0;
            v = v << 1 | static_cast<uint32_t>(bit);
        }
        return v;
    }
    int64_t Position() const { return position_; }
    uint32_t Range() const { return range_; }
    uint32_t Offset() const { return offset_; }

  private:
    void Renorm() {
        // The offset shifts in step with the range and takes one new bit each time, which keeps it
        // below the range.
        while (range_ < 256) {
            range_ <<= 1;
            offset_ = offset_ << 1 | ReadBits(1);
        }
    }
    // Held by reference, so the vector has to outlive the decoder.
    const std::vector<uint8_t>& bytes_;
    int64_t position_ = 0;
    uint32_t range_ = 0;
    uint32_t offset_ = 0;
};

// The last-bin bit is filled with valMPS, though any value would do because the tables ignore it
// on input. {20, 1} becomes 83.
uint8_t StateByte(const CabacWriter::State& s) {
    return static_cast<uint8_t>(s.pStateIdx << 2 | s.valMps << 1 | s.valMps);
}

// Random contexts shared out as pairs (reference) and state bytes (ours).
struct ContextPool {
    // Entry i of both vectors describes the same context. Each decoder adapts its own copy, so a
    // wrong transition shows up in later bins and in the final comparison.
    std::vector<CabacWriter::State> pairs;
    std::vector<uint8_t> bytes;
    ContextPool(std::mt19937& rng, int count) {
        for (int i = 0; i < count; ++i) {
            // Covers states 0 to 62 and leaves out 63, the terminating state.
            CabacWriter::State s{static_cast<int>(rng() % 63), static_cast<int>(rng() % 2)};
            pairs.push_back(s);
            bytes.push_back(StateByte(s));
        }
    }
};

// Runs both decoders in lockstep on bytes that no encoder produced, which also reaches states a
// tidy stream would seldom visit. About half of the steps are stream decisions, a tenth
// terminating bins and the rest runs on the window.
TEST(CabacEngine, BothFormsMatchTheReferenceDecoderOnRandomData) {
    std::mt19937 rng(20261215);
    for (int trial = 0; trial < 200; ++trial) {
        // 600 bytes are 4800 bits, and the step loop ends at bit 4000. A window run has at most 11
        // bins of at most 49 bits each, so it still ends inside the data.
        std::vector<uint8_t> data(600);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());
        const int leading = static_cast<int>(rng() % 40);  // header bits before the aligned engine start
        BitReader reader;
        InitBitReader(reader, data.data(), static_cast<int32_t>(data.size()));
        for (int left = leading; left > 0; left -= 16)
            GetBits(std::min(left, 16), reader);
        ReferenceDecoder ref(data);
        ref.ReadBits(leading);
        CABAC_Parser parser;
        // The reader is handed over unaligned, so the parser has to skip to the byte boundary
        // itself, as Init() does.
        parser.InitDecodingEngine(reader);
        ref.Init();
        ContextPool pool(rng, 16);
        // An engine start reading 510 or 511 is damaged data (the offset must stay below the range): no
        // conforming stream has it, and the two decoders need not agree after it.
        for (int step = 0; step < 200 && ref.Position() < 4000 && ref.Offset() < 510; ++step) {
            const int op = static_cast<int>(rng() % 10);
            if (op < 5) {
                const size_t c = rng() % 16;
                ASSERT_EQ(parser.DecodeStreamDecision(reader, pool.bytes[c]), ref.Decision(pool.pairs[c]))
                    << "trial " << trial << " step " << step << " offset " << parser.Offset() << " range "
                    << parser.Range();
            } else if (op < 6) {
                // The bin is kept in a variable because it also decides whether both decoders
                // restart.
                const int bin = ref.Terminate();
                ASSERT_EQ(parser.DecodeTerminate(reader), bin);
                if (bin) {  // as before I_PCM samples: align, take raw bytes, start again
                    ASSERT_EQ(BitsConsumed(reader), ref.Position());
                    ByteAlign(reader);
                    // The reference skips its alignment bits and reads the raw byte in one call:
                    // three bits into a byte that is 5 + 8 = 13 bits, and the mask keeps the last
                    // eight.
                    ASSERT_EQ(GetBits(8, reader), ref.ReadBits((8 - ref.Position() % 8) % 8 + 8) & 0xFF);
                    parser.InitDecodingEngine(reader);
                    ref.Init();
                }
            } else {
                parser.LoadWindow(reader);
                const int bins = static_cast<int>(rng() % 12);
                for (int i = 0; i < bins; ++i) {
                    // A decision on states 0 to 62 shifts by at most 6 bits, so 7 buffered bits
                    // are enough for one bin. The random extra refills vary how full the window
                    // is.
                    if (parser.BufferedBits() < 7 || rng() % 2) parser.Refill();
                    const int kind = static_cast<int>(rng() % 8);
                    if (kind < 5) {
                        const size_t c = rng() % 16;
                        ASSERT_EQ(parser.DecodeDecision(pool.bytes[c]), ref.Decision(pool.pairs[c]));
                    } else if (kind < 7) {
                        ASSERT_EQ(parser.DecodeBypass(), ref.Bypass());
                    } else {
                        const int k = rng() % 2 ? 3 : 0;
                        // The reference reads the UEGk suffix as clause 9.3.2.3 writes it.
                        uint32_t sum = 0;
                        // Each 1 in the prefix adds 2^kk and lengthens the suffix by one bit. With
                        // k = 0, the bins 1 1 0 give 1 + 2 and kk = 2, and the suffix 0 1 adds 1,
                        // so the value is 4.
                        int kk = k;
                        while (ref.Bypass() && kk < 24)
                            sum += 1u << kk++;
                        for (int b = kk - 1; b >= 0; --b)
                            sum += static_cast<uint32_t>(ref.Bypass()) << b;
                        // Earlier bins may have left the window nearly empty, and a suffix can
                        // need far more bits than a single bin.
                        parser.Refill();
                        ASSERT_EQ(parser.DecodeExpGolombBypass(k), sum);
                    }
                }
                // The window goes back first, because the checks below take the position from the
                // reader.
                parser.StoreWindow(reader);
            }
            // Comparing after every step makes a failure name the step that caused it, not a later
            // wrong bin.
            ASSERT_EQ(parser.Range(), ref.Range()) << "trial " << trial << " step " << step;
            ASSERT_EQ(parser.Offset(), ref.Offset()) << "trial " << trial << " step " << step;
            ASSERT_EQ(BitsConsumed(reader), ref.Position()) << "trial " << trial << " step " << step;
        }
        // Bit 0 is masked out: the parser leaves the last decoded bin there, while StateByte puts
        // valMPS in it.
        for (size_t c = 0; c < pool.pairs.size(); ++c)
            EXPECT_EQ(pool.bytes[c] & 0xFE, StateByte(pool.pairs[c]) & 0xFE);
    }
}

// Records a random list of operations while encoding it, then replays the list on the parser. Both
// loops must treat each kind alike, or every later bin is read out of step.
TEST(CabacEngine, RoundTripsThroughTheEncoderWithRawBytesAfterTerminatingBins) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 100; ++trial) {
        struct Op {
            int kind;  // 0 stream decision, 1 window decision, 2 bypass, 3 terminate, 4 EG suffix
            // The context index for decisions. For a suffix only its parity counts: odd means k =
            // 3, even means k = 0.
            int slot;
            uint32_t value;
        };
        std::vector<Op> ops;
        CabacWriter writer;
        CABAC_Parser parser;
        parser.InitContexts(static_cast<int>(rng() % 52), static_cast<int>(rng() % 3),
                            static_cast<int>(rng() % 3));
        // The writer copies the parser's initial contexts, so both start alike whatever the
        // initialisation tables hold; this test does not check those tables.
        writer.SetContexts(parser.Contexts());
        // Between 0 and 19 header bits, so that the engine often has to start from an unaligned
        // position.
        writer.Raw().Bits(rng(), static_cast<int>(rng() % 20));
        const int64_t headerBits = writer.Raw().BitCount();
        writer.StartEngine();
        for (int i = 0; i < 400; ++i) {
            Op op{static_cast<int>(rng() % 5), 44 + static_cast<int>(rng() % 600), 0};
            // Three draws in four stay below 20 and the rest reach up to 69999, which mixes short
            // prefixes with long ones. With k = 0, 69999 takes 16 ones, a zero and 16 suffix bits.
            if (op.kind == 4)
                op.value = rng() % (rng() % 4 ? 20 : 70000);
            else
                op.value = rng() % (op.kind == 3 ? 30 : 4) == 0 ? 1 : 0;  // skewed bins, rare terminations
            // Flipping half of the window decisions evens out their bins, while stream decisions
            // stay skewed towards 0.
            if (op.kind == 1 && rng() % 2) op.value = 1 - op.value;
            switch (op.kind) {
                case 0:
                case 1:
                    writer.Decision(op.slot, static_cast<int>(op.value));
                    break;
                case 2:
                    writer.Bypass(static_cast<int>(op.value));
                    break;
                case 3:
                    writer.Terminate(static_cast<int>(op.value));
                    if (op.value) {
                        // Zero bits up to the byte boundary, one raw byte and a new engine start,
                        // in the order in which the reading loop undoes them.
                        while (writer.Raw().BitCount() % 8)
                            writer.Raw().Bit(0);
                        writer.Raw().Bits(0xA5, 8);
                        writer.StartEngine();
                    }
                    break;
                default:
                    writer.ExpGolombBypass(op.value, op.slot % 2 ? 3 : 0);
                    break;
            }
            ops.push_back(op);
        }
        const std::vector<uint8_t> bytes = writer.Finish();
        const auto payload = static_cast<int32_t>(writer.PayloadBytes());
        BitReader reader;
        // The payload length and the size of the whole vector are passed separately, since the
        // vector may hold bytes behind the payload.
        InitBitReader(reader, bytes.data(), payload, static_cast<int32_t>(bytes.size()));
        for (int64_t left = headerBits; left > 0; left -= 16)
            GetBits(static_cast<int>(std::min<int64_t>(left, 16)), reader);
        parser.InitDecodingEngine(reader);
        bool window = false;
        int sinceRefill = 0;
        for (const Op& op : ops) {
            const bool wantWindow = op.kind == 1 || op.kind == 2 || op.kind == 4;
            // The window is handed over only when the form changes, so consecutive window
            // operations run on one load.
            if (wantWindow != window) {
                if (wantWindow) {
                    parser.LoadWindow(reader);
                    sinceRefill = 0;
                } else {
                    parser.StoreWindow(reader);
                }
                window = wantWindow;
            }
            // At most two operations run between refills, or fewer when under 7 bits are left. The
            // counter is set to 1 afterwards because the current operation already counts.
            if (window && (++sinceRefill > 2 || parser.BufferedBits() < 7)) {
                parser.Refill();
                sinceRefill = 1;
            }
            switch (op.kind) {
                case 0:
                    ASSERT_EQ(parser.DecodeStreamDecision(reader, parser.State(op.slot)),
                              static_cast<int>(op.value));
                    break;
                case 1:
                    ASSERT_EQ(parser.DecodeDecision(parser.State(op.slot)), static_cast<int>(op.value));
                    break;
                case 2:
                    ASSERT_EQ(parser.DecodeBypass(), static_cast<int>(op.value));
                    break;
                case 3:
                    ASSERT_EQ(parser.DecodeTerminate(reader), static_cast<int>(op.value));
                    if (op.value) {
                        ByteAlign(reader);
                        ASSERT_EQ(GetBits(8, reader), 0xA5u);
                        parser.InitDecodingEngine(reader);
                    }
                    break;
                default:
                    ASSERT_EQ(parser.DecodeExpGolombBypass(op.slot % 2 ? 3 : 0), op.value);
                    // The count starts afresh after a suffix, but the test of BufferedBits() still
                    // forces a refill if the suffix used up the window.
                    sinceRefill = 0;
                    break;
            }
        }
        // The last operation may have been a window one, and the terminating bin is decoded from
        // the reader.
        if (window) parser.StoreWindow(reader);
        ASSERT_EQ(parser.DecodeTerminate(reader), 1);  // end_of_slice_flag
        // The flush's last bit is the stop bit: the reader stands right behind it.
        const int trailingZeros = std::countr_zero(bytes[static_cast<size_t>(payload - 1)]);
        // If the last payload byte is 0x50, it has four trailing zeros and the stop bit is its
        // fourth bit, so four bits of that byte stay unread.
        EXPECT_EQ(BitsConsumed(reader), int64_t{payload} * 8 - trailingZeros);
        EXPECT_FALSE(parser.CodeOverrun());
    }
}

TEST(CabacEngine, WindowHandOverKeepsPositionAndOffset) {
    std::mt19937 rng(3);
    std::vector<uint8_t> data(64);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    // These count how often each branch below was taken; the checks at the end keep the test from
    // passing with one of them unvisited.
    int refilled = 0;
    int kept = 0;
    for (int leading = 0; leading < 200; ++leading) {
        BitReader reader;
        InitBitReader(reader, data.data(), static_cast<int32_t>(data.size()));
        CABAC_Parser parser;
        parser.InitDecodingEngine(reader);
        // Between 0 and 22 decisions move the reader on, so it holds a varying number of bits when
        // the window is loaded.
        for (int i = 0; i < leading % 23; ++i) {
            uint8_t state = static_cast<uint8_t>(rng() % 252);
            parser.DecodeStreamDecision(reader, state);
        }
        const int64_t position = BitsConsumed(reader);
        const uint32_t offset = parser.Offset();
        const int held = reader.bits;
        parser.LoadWindow(reader);
        if (held < kCabacRefillBits) {  // the window appends 32 bits to what the reader held
            ++refilled;
            EXPECT_EQ(parser.BufferedBits(), held + 32);
        } else {
            ++kept;
            EXPECT_EQ(parser.BufferedBits(), held);
        }
        EXPECT_EQ(parser.Offset(), offset);
        // Bypass bins down to every count the window can hand back, from 55 bits to 1.
        const int bins = static_cast<int>(rng() % static_cast<unsigned>(parser.BufferedBits()));
        ReferenceDecoder ref(data);
        // Starts the reference from the parser's state in mid-stream. Init() would align and load
        // a new offset.
        ref.Resume(position, parser.Range(), offset);
        for (int i = 0; i < bins; ++i)
            ASSERT_EQ(parser.DecodeBypass(), ref.Bypass());
        const uint32_t offsetAfter = parser.Offset();
        parser.StoreWindow(reader);
        // A bypass bin costs exactly one bit, so the position has to advance by the number of
        // bins.
        EXPECT_EQ(BitsConsumed(reader), position + bins);
        EXPECT_EQ(parser.Offset(), offsetAfter);
        // After the hand-over the reader holds at least 16 bits, enough for the 16-bit read below.
        EXPECT_GE(reader.bits, 16);
        EXPECT_LE(reader.bits, 32);
        EXPECT_EQ(GetBits(16, reader), ref.ReadBits(16));  // the bits the window gave back
    }
    EXPECT_GT(refilled, 0);
    EXPECT_GT(kept, 0);
}

// UEGk suffixes with every prefix length from none to past the limit, written bin by bin: the decoder takes
// the bins a chunk at a time, so prefixes that end inside, at the end of and beyond one chunk, and the stop
// at the limit, must each give the value and leave the engine where the bin-by-bin reference leaves it.
TEST(CabacEngine, ExpGolombBypassMatchesTheReferenceForEveryPrefixLength) {
    std::mt19937 rng(17);
    for (int k : {0, 3}) {
        for (int ones = 0; ones <= 30; ++ones) {
            CabacWriter writer;
            writer.StartEngine();
            // The same state is set again for the parser and the reference further down; the three
            // must stay equal.
            writer.Context(0) = {20, 1};
            writer.Decision(0, static_cast<int>(rng() % 2));  // a range other than 510
            for (int i = 0; i < ones; ++i)
                writer.Bypass(1);
            writer.Bypass(0);
            // A prefix of n ones is followed by k + n suffix bins, so k = 3 with two ones needs
            // five. Past the limit these bins are written but not read as a suffix.
            for (int i = 0; i < k + ones; ++i)
                writer.Bypass(static_cast<int>(rng() % 2));
            writer.Terminate(1);
            const std::vector<uint8_t> bytes = writer.Finish();
            BitReader reader;
            InitBitReader(reader, bytes.data(), static_cast<int32_t>(writer.PayloadBytes()),
                          static_cast<int32_t>(bytes.size()));
            CABAC_Parser parser;
            parser.InitDecodingEngine(reader);
            uint8_t state = StateByte({20, 1});
            ReferenceDecoder ref(bytes);
            ref.Init();
            CabacWriter::State refState{20, 1};
            ASSERT_EQ(parser.DecodeStreamDecision(reader, state), ref.Decision(refState));
            parser.LoadWindow(reader);
            uint32_t sum = 0;
            int kk = k;
            bool limit = false;
            while (!limit && ref.Bypass()) {
                sum += 1u << kk++;
                // The limit falls after 24 ones for k = 0 and after 21 for k = 3. No closing zero
                // and no suffix are read then, and the sum is 2^24 - 1 or 2^24 - 8.
                limit = kk >= 24;
            }
            for (int b = limit ? -1 : kk - 1; b >= 0; --b)
                sum += static_cast<uint32_t>(ref.Bypass()) << b;
            parser.Refill();
            ASSERT_EQ(parser.DecodeExpGolombBypass(k), sum) << "k " << k << " ones " << ones;
            EXPECT_EQ(parser.CodeOverrun(), limit) << "k " << k << " ones " << ones;
            EXPECT_EQ(parser.Offset(), ref.Offset()) << "k " << k << " ones " << ones;
            parser.StoreWindow(reader);
            EXPECT_EQ(BitsConsumed(reader), ref.Position()) << "k " << k << " ones " << ones;
            // After a stop at the limit the remaining bins are still unread, so the next bin is
            // not the terminating one.
            if (!limit) {
                EXPECT_EQ(parser.DecodeTerminate(reader), 1);
            }
        }
    }
}

// Four LPS decisions at the smallest rLPS after one refill: the most a refill has to cover.
TEST(CabacEngine, FourLeastProbableDecisionsFitInOneRefill) {
    CabacWriter writer;
    writer.StartEngine();
    constexpr int kBins = 400;
    for (int i = 0; i < kBins; ++i) {
        // Set again before every bin, since coding an LPS moves the context to a lower state with
        // a larger rLPS.
        writer.Context(0) = {62, 0};
        writer.Decision(0, 1);
    }
    const std::vector<uint8_t> bytes = writer.Finish();
    BitReader reader;
    InitBitReader(reader, bytes.data(), static_cast<int32_t>(writer.PayloadBytes()),
                  static_cast<int32_t>(bytes.size()));
    CABAC_Parser parser;
    parser.InitDecodingEngine(reader);
    parser.LoadWindow(reader);
    // One refill serves four decisions, so kBins has to be a multiple of four.
    for (int i = 0; i < kBins; i += 4) {
        parser.Refill();
        const int before = parser.BufferedBits();
        EXPECT_GE(before, kCabacRefillBits);
        EXPECT_LE(before, 55);
        for (int k = 0; k < 4; ++k) {
            // pStateIdx 62 with valMPS 0, made anew because the decoder updates the byte in place.
            uint8_t state = 62 << 2;
            ASSERT_EQ(parser.DecodeDecision(state), 1) << i;
        }
        // The smallest rLPS here is 6 and needs a shift of 6, so four decisions take at most 24
        // bits.
        EXPECT_GE(parser.BufferedBits(), before - kCabacRefillBits);
        EXPECT_GE(parser.BufferedBits(), 0);
    }
    parser.StoreWindow(reader);
    EXPECT_EQ(parser.DecodeTerminate(reader), 1);
}

}  // namespace
