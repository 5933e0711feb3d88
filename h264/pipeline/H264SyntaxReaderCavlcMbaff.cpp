#include "h264/pipeline/H264SyntaxReaderCavlcMbaff.h"

#include <cstddef>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/H264SyntaxReaderCavlcSteps.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/NeighbourSetup.h"

namespace {

// 7.4.4: the field flag of a pair that carries none, from the left pair or else the pair above when it lies
// in the current slice, else frame.
int32_t InferredFieldFlag(const MbContext& context, int32_t pair) {
    const int32_t columns = context.slice->geometry.PicWidthInMbs;
    const SliceNumberMap& map = context.sliceNumbers;
    const int64_t cell = map.CellOf(pair);
    if (map.InCurrentSlice(cell + map.LeftOffset()))
        return context.mbInfo[static_cast<std::size_t>(2 * (pair - 1))].fieldFlag;
    if (map.InCurrentSlice(cell + map.AboveOffset()))
        return context.mbInfo[static_cast<std::size_t>(2 * (pair - columns))].fieldFlag;
    return 0;
}

// The next bit of the reader, left unread (the window always holds at least 16 bits).
int32_t NextBit(const BitReader& reader) {
    return static_cast<int32_t>(reader.window >> 31);
}

}  // namespace

int H264SyntaxReader_cavlc_Mbaff::ReadMbType(MbContext& context, MbInfo& mb, BitReader& reader) {
    const int32_t addr = context.work.CurrMbAddr;
    const bool bottom = addr % 2 != 0;
    const MbInfo& top = context.mbInfo[static_cast<std::size_t>(addr - (bottom ? 1 : 0))];
    mb.fieldFlag = bottom ? top.fieldFlag : 0;
    // A run still pending (even one that has just reached 0) means the top macroblock was skipped.
    const bool topSkipped = bottom && skipRun_ != -1;
    if (CountSkip(context, mb, reader)) {
        if (!bottom) mb.fieldFlag = skipRun_ != 0 ? InferredFieldFlag(context, addr / 2) : NextBit(reader);
        return 1;
    }
    if (!bottom || topSkipped) mb.fieldFlag = static_cast<int32_t>(GetBit(reader));
    ReadMbTypeCode(context, mb, reader);
    return 0;
}

void H264SyntaxReader_cavlc_Mbaff::SetupNeighbours(MbContext& context, int32_t kind) {
    SetupNeighbourCachesMbaff(context, kind);
    LoadNeighbourCounts(context, static_cast<int>(SavedCounts{}.size()));
}
