/*
 * Fixes the order in which motion syntax is read and forwards vector prediction to the free
 * functions, handing them the context's caches.
 */
#include "h264/pipeline/H264SyntaxReader.h"

#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/MvPrediction.h"

int H264SyntaxReader::ReadMotionInfo(MbContext& context, MbInfo& mb, BitReader& reader) {
    // Stopping here leaves the vector differences unread and the vectors unpredicted.
    if (ReadRefIdx(context, mb, reader) < 0) return -1;
    ReadMvds(context, mb, reader);
    return 0;
}

int32_t H264SyntaxReader::PredictMv(const MbContext& context, int refIdx, int blkIdx, int width,
                                    int list) const {
    // The leading :: is needed because the member of the same name hides the free function.
    return ::PredictMv(context.caches, refIdx, blkIdx, width, list);
}

int32_t H264SyntaxReader::PredictMv16x8(const MbContext& context, int refIdx, int blkIdx, int list) const {
    return ::PredictMv16x8(context.caches, refIdx, blkIdx, list);
}

int32_t H264SyntaxReader::PredictMv8x16(const MbContext& context, int refIdx, int blkIdx, int list) const {
    return ::PredictMv8x16(context.caches, refIdx, blkIdx, list);
}
