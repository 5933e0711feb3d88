// Round trips through the CABAC element decoders: a test writes bins on the standard's ctxIdx with
// CabacWriter, then reads them back with a parser whose contexts started alike.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/CabacContextLayout.h"
#include "h264/pipeline/CabacParser.h"
#include "h264/pipeline/tests/support/CabacWriter.h"

// The slot that holds a ctxIdx; B slices read ctxIdx 33..35 from the slots of 18..20.
inline int SlotOfCtxIdx(int ctxIdx) {
    if (ctxIdx >= 33 && ctxIdx <= 35) ctxIdx -= 15;
    const auto& layout = CabacSlotCtxIdx();
    for (int slot = 0; slot < kCabacSlots; ++slot)
        if (layout[static_cast<size_t>(slot)] == ctxIdx) return slot;
    throw std::logic_error("ctxIdx without a slot");
}

struct CabacRoundTrip {
    CabacWriter writer;
    CABAC_Parser parser;
    std::vector<uint8_t> bytes;
    BitReader reader{};

    CabacRoundTrip(int sliceQp, int cabacInitIdc, int sliceType) {
        parser.InitContexts(sliceQp, cabacInitIdc, sliceType);
        writer.SetContexts(parser.Contexts());
        writer.StartEngine();
    }
    void Bin(int ctxIdx, int bin) { writer.Decision(SlotOfCtxIdx(ctxIdx), bin); }
    void Bins(const std::vector<std::pair<int, int>>& ctxAndBins) {
        for (const auto& [ctxIdx, bin] : ctxAndBins)
            Bin(ctxIdx, bin);
    }
    // Ends the slice and starts the parser on what was written.
    void StartReading() {
        bytes = writer.Finish();
        InitBitReader(reader, bytes.data(), static_cast<int32_t>(writer.PayloadBytes()),
                      static_cast<int32_t>(bytes.size()));
        parser.InitDecodingEngine(reader);
    }
    // After reading: the end_of_slice_flag lands on the stop bit.
    bool EndsExactly() {
        if (parser.WindowActive()) parser.StoreWindow(reader);
        return parser.DecodeTerminate(reader) == 1 && BitsConsumed(reader) == ExpectedEnd();
    }

  private:
    int64_t ExpectedEnd() const {
        const int64_t payload = writer.PayloadBytes();
        const uint8_t last = bytes[static_cast<size_t>(payload - 1)];
        int trailing = 0;
        while (!((last >> trailing) & 1))
            ++trailing;
        return payload * 8 - trailing;
    }
};
