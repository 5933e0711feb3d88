// Row-by-row finishing of a reference frame while a picture worker decodes it: once row k is reconstructed,
// row k-1 is deblocked (the intra prediction of row k has read it unfiltered), which makes row k-2 final;
// that row is published to the picture's progress record. Filtering in this order gives the samples of the
// whole-picture filter: filtering a row touches only its own samples and the bottom ones of the row above.
// The rows of an MBAFF frame are its macroblock pair rows (32 luma rows). For a picture that another one
// decodes beside (a pipelined pair), each row's margins are extended before it is published, keeping what
// they held so that a picture decoded again can have them back, and a frame marked with field views has the
// row copied into them too. Such a picture's rows are filtered by the decoding thread after each row, unless
// a thread is held up waiting for its rows (FilterUntilFinal): that one then filters the rows reconstructed
// so far instead of idling, while the decoding thread goes on reconstructing.
//
// Filtered beside, the decoding thread publishes the rows it has reconstructed, and filters them as above
// only until another thread (a worker done with its own picture) arrives to take the filtering over: the
// rest is filtered there, each row once the row below it is reconstructed, the last one once the whole
// picture is known intact, and the picture's borders extended.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodingContext.h"
#include "h264/front/PictureProgress.h"
#include "h264/pipeline/DeblockPicture.h"
#include "h264/pipeline/LoopFilter.h"
#include "h264/pipeline/LoopFilterMbaff.h"

class RowFinisher {
  public:
    // `mode` is the filter mode of the whole picture (its slices' summary), known before it is decoded.
    // Frames without slice groups only. `splitFields` (with extendRows): the frame's field views take each
    // row before it is published (SplitFrameRows).
    RowFinisher(const DspKernels& kernels, DecodingContext& context, int32_t inputKind, int32_t mode,
                PictureProgress& progress, bool extendRows, bool splitFields = false);
    // Filtered beside: `decodedRows` takes the rows reconstructed, then one more (the row count) when
    // EndDecoding finds the picture intact.
    struct Beside {};
    RowFinisher(Beside, const DspKernels& kernels, DecodingContext& context, int32_t inputKind, int32_t mode,
                PictureProgress& decodedRows);

    // The luma rows of one published row of a frame: a macroblock row, or a pair row of an MBAFF frame.
    static int32_t RowHeight(bool mbaff) { return mbaff ? 32 : 16; }

    // Called by the slice driver before a slice's first macroblock is decoded. A slice that does not go on
    // where the last one ended (a missing or repeated slice) stops the finishing before it writes anything:
    // rows being filtered on another thread would race with macroblocks written again.
    void SliceStarts(int32_t mbAddr) {
        if (inOrder_ && mbAddr != nextMb_) StopFinishing();
    }
    // Called by the slice driver after each macroblock is reconstructed, in decode order. A macroblock out
    // of raster order (a missing or repeated slice) stops the finishing: the rows done then may differ from
    // what the whole-picture filter gives, so the picture must be decoded again (InOrder false).
    void MacroblockDone(int32_t mbAddr) {
        // Inside a row, in order: nothing to finish yet.
        if (mbAddr == nextMb_ && mbAddr + 1 < rowEnd_) {
            nextMb_ = mbAddr + 1;
            return;
        }
        RowOrOrderChanges(mbAddr);
    }
    bool InOrder() const { return inOrder_; }
    // Whether any samples were filtered (else the picture is as the plain decoding leaves it).
    bool Filtered() const { return deblockedRows_ > 0; }
    int32_t Mode() const { return mode_; }
    // Every macroblock decoded in order and the whole picture's mode as expected: deblocks the rows left,
    // extends the borders of the picture and publishes it whole.
    void FinishRest();
    // Puts back what the margins held before rows were extended (for a picture that is decoded again).
    void RestoreMargins();
    // With extended rows, on a thread that needs row `row` final: filters the rows reconstructed but not yet
    // filtered, waiting for more as needed; true once the row is final, false when the picture is abandoned.
    bool FilterUntilFinal(int32_t row);
    // The picture will not be finished here (it turned out damaged, or its decoding failed): every waiter
    // returns false.
    void Abandon();

    // Filtered beside, on the decoding thread once the decoding has ended (whatever ended it): `intact` when
    // the picture is an intact reference whose slices' mode is Mode(), so that every row may be filtered.
    // Not taken over yet, the rest is filtered here.
    void EndDecoding(bool intact);
    // Filtered beside, on the other thread: takes the filtering over at the decoding thread's next row and
    // filters the rows as they are reconstructed; returns once all are filtered and the borders extended
    // (Complete), or when the picture will not be filtered whole.
    void FilterBeside();
    bool Complete() const { return complete_; }

  private:
    void RowOrOrderChanges(int32_t mbAddr);
    // On the decoding thread: no more rows are finished, and another thread filtering them has stopped.
    void StopFinishing();
    // With extended rows, holding filtering_: filters, extends and publishes what the rows reconstructed
    // allow.
    void FilterReconstructed();
    void NoteRowEvent();
    void DeblockRow(int32_t row);
    void ExtendRow(int32_t row);
    void ExtendBelow();
    // The bytes of margins kept before a row is extended: the rows above the picture, then each row's.
    size_t KeptAboveBytes() const;
    size_t KeptRowBytes() const;

    DecodingContext& context_;
    int32_t inputKind_, mode_;
    PictureProgress& progress_;
    loop_filter_nonMbaff filter_;
    loop_filter_Mbaff mbaffFilter_;
    DeblockPicture picture_;
    bool mbaff_ = false;
    int32_t rowMbs_ = 0, rows_ = 0;  // macroblocks per row, rows of the picture
    int32_t nextMb_ = 0;             // -1 once out of order
    int32_t rowEnd_ = 0;             // the address after the last macroblock of the row in progress
    int32_t deblockedRows_ = 0;
    int32_t extendedRows_ = 0;
    bool inOrder_ = true;
    bool extendRows_, splitFields_;
    // With extended rows, or filtered beside once handed over: whoever holds filtering_ filters (the rows'
    // counts, margins and kept bytes are its). With extended rows: the rows reconstructed so far; a count
    // that changes with every row reconstructed or published, and with the abandoning, for the threads that
    // wait.
    std::mutex filtering_;
    std::atomic<int32_t> reconstructedRows_{0};
    std::atomic<uint32_t> rowEvents_{0};
    std::atomic<int32_t> waiting_{0};  // threads waiting for rows, which filter them once woken
    bool filteringStopped_ = false;    // under filtering_: the slices went out of order (StopFinishing)
    // Filtered beside: the other thread has arrived; the decoding thread has handed the filtering over (in
    // handOver_: the first row left to filter, or kFilteredHere when the decoding ended first).
    static constexpr int32_t kNotHandedOver = -1, kFilteredHere = -2;
    void HandOver(int32_t firstRowLeft);
    bool beside_ = false;
    bool handedOver_ = false;  // on the decoding thread
    std::atomic<bool> helperArrived_{false};
    std::atomic<int32_t> handOver_{kNotHandedOver};
    bool complete_ = false;
    // The picture whose margins are kept, and what they held: KeptAboveBytes, then KeptRowBytes per row.
    DecodedPicture* extended_ = nullptr;
    std::unique_ptr<uint8_t[]> kept_;
};
