// A CABAC arithmetic encoder written from the flowcharts of clause 9.3.4 of ISO/IEC 14496-10 (InitEncoder,
// EncodeDecision, RenormE, PutBit, EncodeBypass, EncodeTerminate, EncodeFlush) over contexts kept as
// (pStateIdx, valMPS) pairs, for round trips through the decoder. Contexts are addressed by the decoder's
// slot numbers and start from the state bytes a decoder holds after its own initialisation, so a test
// states the bins of an element and checks what the element decoder makes of them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/pipeline/CabacContextLayout.h"
#include "h264/pipeline/CabacTables.h"

class CabacWriter {
  public:
    struct State {
        int pStateIdx = 0;
        int valMps = 0;
    };

    // States from decoder state bytes (pStateIdx << 2 | valMPS << 1 | bin).
    template <typename Contexts>
    void SetContexts(const Contexts& contexts) {
        for (size_t i = 0; i < contexts.size() && i < states_.size(); ++i) {
            states_[i].pStateIdx = contexts[i].state >> 2;
            states_[i].valMps = (contexts[i].state >> 1) & 1;
        }
    }
    State& Context(int slot) { return states_[static_cast<size_t>(slot)]; }

    // Writes any bits before the arithmetic code (a slice header's tail), then cabac_alignment_one_bits.
    BitWriter& Raw() { return out_; }
    void StartEngine() {
        while (out_.BitCount() % 8)
            out_.Bit(1);
        low_ = 0;
        range_ = 510;
        firstBitFlag_ = true;
        bitsOutstanding_ = 0;
    }

    void Decision(int slot, int bin) {
        State& s = states_[static_cast<size_t>(slot)];
        const int q = (range_ >> 6) & 3;
        const int rLps = kRangeTabLps[static_cast<size_t>(s.pStateIdx)][static_cast<size_t>(q)];
        range_ -= rLps;
        if (bin != s.valMps) {
            low_ += range_;
            range_ = rLps;
            if (s.pStateIdx == 0) s.valMps = 1 - s.valMps;
            s.pStateIdx = kTransIdxLps[static_cast<size_t>(s.pStateIdx)];
        } else {
            s.pStateIdx = TransIdxMps(s.pStateIdx);
        }
        RenormE();
    }
    void Bypass(int bin) {
        low_ <<= 1;
        if (bin) low_ += range_;
        if (low_ >= 1024) {
            PutBit(1);
            low_ -= 1024;
        } else if (low_ < 512) {
            PutBit(0);
        } else {
            low_ -= 512;
            ++bitsOutstanding_;
        }
    }
    // A terminating bin; 1 flushes the engine (end of slice, or I_PCM samples follow).
    void Terminate(int bin) {
        range_ -= 2;
        if (bin) {
            low_ += range_;
            range_ = 2;
            RenormE();
            PutBit((low_ >> 9) & 1);
            out_.Bits(((low_ >> 7) & 3) | 1, 2);
        } else {
            RenormE();
        }
    }
    // The UEGk suffix (clause 9.3.2.3) in bypass bins.
    void ExpGolombBypass(uint32_t value, int k) {
        for (;;) {
            if (value >= (1u << k)) {
                Bypass(1);
                value -= 1u << k;
                ++k;
            } else {
                Bypass(0);
                while (k--)
                    Bypass(static_cast<int>((value >> k) & 1));
                return;
            }
        }
    }

    // end_of_slice_flag = 1 (its flush writes the stop bit), byte alignment, and zero bytes behind the
    // payload as a NAL unit reader leaves them.
    std::vector<uint8_t> Finish() {
        Terminate(1);
        while (out_.BitCount() % 8)
            out_.Bit(0);
        std::vector<uint8_t> bytes = out_.Bytes();
        bytes.resize(bytes.size() + 8, 0);
        return bytes;
    }
    // Payload bytes without the padding behind them.
    int64_t PayloadBytes() const { return (out_.BitCount() + 7) / 8; }

  private:
    void RenormE() {
        while (range_ < 256) {
            if (low_ < 256) {
                PutBit(0);
            } else if (low_ >= 512) {
                low_ -= 512;
                PutBit(1);
            } else {
                low_ -= 256;
                ++bitsOutstanding_;
            }
            range_ <<= 1;
            low_ <<= 1;
        }
    }
    void PutBit(int bit) {
        if (firstBitFlag_) {
            firstBitFlag_ = false;
        } else {
            out_.Bit(bit);
        }
        for (; bitsOutstanding_ > 0; --bitsOutstanding_)
            out_.Bit(1 - bit);
    }

    BitWriter out_;
    std::array<State, kCabacSlots> states_{};
    uint32_t low_ = 0;
    int range_ = 510;
    bool firstBitFlag_ = true;
    int bitsOutstanding_ = 0;
};
