// CABAC_Parser: the CABAC arithmetic decoding engine of one slice (clauses 9.3.1.2 and 9.3.3.2 of
// ISO/IEC 14496-10), its context states and the syntax element decoders built on them.
//
// The engine has two forms that share the range register and the contexts. The stream engine reads straight
// from the slice's BitReader and decodes what lies at the start of a macroblock or between macroblocks, where
// the bit position must be exact (I_PCM samples follow a terminating bin). The window engine keeps the offset
// above a count of buffered stream bits in its own 32-bit window, so that the hot bins touch no reader state:
// a renormalisation only lowers the count, and bytes are appended by explicit refills. LoadWindow hands the
// position and offset from the reader to the window and StoreWindow hands them back; between macroblocks the
// reader always holds the true position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/CabacContextLayout.h"

// One context: the state byte (pStateIdx << 2 | valMPS << 1 | the bin last decoded with it) and valMPS as
// initialised (decoding reads and updates only the state byte).
struct CabacContext {
    uint8_t state = 3;
    uint8_t mps = 1;
};

class CABAC_Parser {
  public:
    // Stream engine: valid only outside LoadWindow .. StoreWindow.
    // Byte-aligns the reader, sets the range to 510 and reads the 9-bit offset.
    void InitDecodingEngine(BitReader& reader);
    int DecodeStreamDecision(BitReader& reader, uint8_t& state);
    // 1 = end of slice or I_PCM; then nothing is renormalised and the reader stands right after the last bit
    // the encoder flushed.
    int DecodeTerminate(BitReader& reader);

    // Window engine: valid only between LoadWindow and StoreWindow.
    void LoadWindow(const BitReader& reader);
    void StoreWindow(BitReader& reader);
    // Buffers 16..23 stream bits; enough for two context decisions, or one decision and one bypass bin.
    void Refill();
    int DecodeDecision(uint8_t& state);
    int DecodeBypass();
    // The suffix of UEGk (clause 9.3.2.3), refilling itself. A prefix that runs beyond any value a stream
    // can carry marks a code overrun and ends.
    uint32_t DecodeExpGolombBypass(int k);

    // The contexts of a slice (clause 9.3.1.1): sliceType is 0 P, 1 B, 2 I; cabacInitIdc 0..2.
    void InitContexts(int32_t sliceQp, int32_t cabacInitIdc, int32_t sliceType);

    uint8_t& State(int slot) { return contexts_[static_cast<size_t>(slot)].state; }
    const std::array<CabacContext, kCabacSlots>& Contexts() const { return contexts_; }
    int32_t LastQpDelta() const { return lastQpDelta_; }
    void SetLastQpDelta(int32_t value) { lastQpDelta_ = value; }

    // Set when a unary code, an Exp-Golomb prefix or a decoded value went past what a conforming stream can
    // hold (the data is damaged); the macroblock reader tests and clears it.
    bool CodeOverrun() const { return codeOverrun_; }
    void ClearCodeOverrun() { codeOverrun_ = false; }

    uint32_t Range() const { return range_; }
    uint32_t Offset() const { return windowActive_ ? window_ >> count_ : offset_; }
    int32_t BufferedBits() const { return count_; }
    bool WindowActive() const { return windowActive_; }

  private:
    uint32_t LoadByte(int32_t index) const { return index >= 0 && index < limit_ ? start_[index] : 0u; }

    // Window engine.
    uint32_t window_ = 0;             // codIOffset above count_ unread stream bits
    int32_t count_ = 0;               // unread stream bits below the offset
    int32_t next_ = 0;                // index of the next byte to append
    const uint8_t* start_ = nullptr;  // the reader's bytes; none is loaded at or past limit_
    int32_t limit_ = 0;
    bool windowActive_ = false;

    uint32_t range_ = 510;  // codIRange, 256..510 between bins
    uint32_t offset_ = 0;   // codIOffset of the stream engine
    int32_t lastQpDelta_ = 0;
    bool codeOverrun_ = false;
    std::array<CabacContext, kCabacSlots> contexts_{};
};
