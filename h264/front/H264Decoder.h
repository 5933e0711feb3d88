// The software H.264 decoder: the parameter-set stores and their activation, the walk over the NAL units of
// an access unit, picture start and finish, and the choice of the picture handed back.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodingContext.h"
#include "h264/front/PictureProgress.h"
#include "h264/front/PictureQueue.h"
#include "h264/front/PictureSkipping.h"
#include "h264/front/PictureWorkers.h"
#include "h264/front/RefPicManager.h"
#include "h264/front/ReferenceRowWaits.h"
#include "h264/front/RowFinishing.h"
#include "h264/front/VideoDecoder.h"
#include "h264/front/syntax/ParamSets.h"

struct NalUnit;

class H264Decoder {
  public:
    struct Params {
        int32_t threads = 0;            // -1, 0 or 1: 1 decodes pictures on two workers as well
        int32_t outputDelaySwitch = 1;  // read by the manager of streams with fields
        PictureSizeCallback callback = nullptr;
        intptr_t callbackValue = 0;
    };

    // 0 with the decoder in out, or -1 (argument error or memory short).
    static int CreateSoftwareDecoder(const Params& params, std::unique_ptr<H264Decoder>& out);
    virtual ~H264Decoder() = default;

    // Decodes the NAL units of one access unit (its bytes are rewritten in place) and hands back at most one
    // picture; data null drains. 0, or the failure of a slice (the rest of the input is then dropped).
    int DecodeAccessUnit(AccessUnit& au);

    // Pictures a full buffer had to give up before they were output.
    int32_t LostPictures() const { return shared_.lostPictures; }
    // Inputs with data this decoder has taken (a decoder made afresh has taken none).
    int64_t AccessUnitsTaken() const { return accessUnits_; }
    // The state of a slice context (0 decodes on the caller's thread) and the reference manager, for
    // diagnostics and tests.
    const DecodingContext& Context(int index) const { return *contexts_[index]; }
    const ref_pic_manager* Manager() const { return manager_.get(); }
    // Every slice context reports its macroblocks to `observer` (null stops it). An observer is called from
    // one thread only: while it watches, every picture is decoded on the caller's thread.
    void SetMacroblockObserver(MacroblockObserver* observer) {
        for (auto& context : contexts_)
            context->observer = observer;
    }
    // The picture workers were started (Params::threads 1 and the system gave the threads).
    bool HasWorkers() const { return workers_ && workers_->Count() == PictureWorkers::kWorkers; }
    // Pictures handed to the workers two at a time so far.
    int32_t PicturesDecodedInParallel() const { return picturesInParallel_; }
    // Reference pictures the workers finished row by row while decoding them, and those of them that turned
    // out damaged after rows were filtered and were decoded again.
    int32_t PicturesFinishedByRows() const { return picturesFinishedByRows_; }
    // Of those, the ones whose rows the other worker filtered once done with its own picture.
    int32_t PicturesFilteredBeside() const { return picturesFilteredBeside_; }
    int32_t PicturesDecodedAgain() const { return picturesDecodedAgain_; }
    // Reference pictures decoded side by side with the picture after them, and those pairs decoded again
    // because the reference turned out damaged.
    int32_t PipelinedPairs() const { return pairsDecoded_; }
    int32_t PipelinedPairsAbandoned() const { return pairsAbandoned_; }
    // Of the pairs, those whose later picture passed a picture between the two (PassesBetween), and the
    // pictures passed, decoded in their pair's dispatch.
    int32_t PipelinedPairsPassing() const { return pairsPassing_; }
    int32_t PicturesPassedInPairs() const { return passedInPairs_; }
    // Where the pairs' two workers waited on each other so far: the pictures after the reference held up by
    // rows of it not final yet, and, in dispatches of a pair alone, the time from the reference's end to the
    // pair's end (when the worker done with the reference has only the later picture's filtering, if any,
    // left to do).
    struct PairTimes {
        std::chrono::nanoseconds rowWaits{0}, afterReference{0};
    };
    PairTimes PipelinedPairTimes() const { return pairTimes_; }
    // Where the dispatches to the workers left the caller's thread waiting so far (zeros without workers).
    PictureWorkers::Counters WorkerCounters() const {
        return workers_ ? workers_->CountersSoFar() : PictureWorkers::Counters{};
    }
    // The kernel table the decoder was created with (see KernelFeatureLevel).
    const DspKernels& Kernels() const { return kernels_; }

  private:
    explicit H264Decoder(const Params& params);
    int InitDecoder();

    int OnSeqParamSet(const NalUnit& unit);
    // Whether a slice unit (type 1 or 5) refers to a sequence parameter set the decoder refused for its
    // profile.
    bool SliceOfUnsupportedStream(const NalUnit& unit) const;
    int OnPicParamSet(const NalUnit& unit);
    // Whether a parameter-set unit (type 7 or 8) repeats byte for byte the unit its slot was last stored
    // from.
    bool RepeatsStoredSet(const NalUnit& unit) const;
    int ActivateParamSets(int32_t ppsId, DecodingContext& context);
    int ActivateSeqParamSet(const SeqParamSet& sps, DecodingContext& context);
    // startOnly stops once the slice has started its picture (before its lists and macroblocks).
    int DecodeSlice(const NalUnit& unit, DecodingContext& context, bool startOnly = false);
    int StartPicture(DecodingContext& context);
    // The reference lists of the context's current slice; -1 (error flag set) when they cannot serve it.
    int BuildSliceLists(DecodingContext& context);
    DecodingContext& CallerContext() { return *contexts_[0]; }

    // The worker path (PictureQueueDecoding.cpp): slices of pictures that may be decoded beside others are
    // queued; the caller's thread decodes the rest and dispatches the queue to the workers.
    bool UsesWorkers() const;
    int OnSliceWithWorkers(const NalUnit& unit);
    // Whether a picture that begins with this header may be decoded on a worker (frames without slice
    // groups, redundant pictures or frame numbers to fill in).
    bool Queueable(const SliceHeader& header, const PictureCarry& from) const;
    // false (nothing queued) when the picture order count cannot be decoded.
    bool QueuePicture(const NalUnit& unit, const SliceHeader& header, const PictureCarry& from, int32_t tag);
    // Decodes every queued picture, two at a time in decode order, and finishes them. A slice about to be
    // refused marks the newest one damaged first, as it would mark the picture in progress without workers.
    void RunQueuedPictures(bool beforeRefusedSlice = false);
    // Makes room for a picture that cannot join the queue as it stands: decodes the oldest queued picture
    // beside the queued reference picture when the one between them may wait, else the two oldest.
    void RunQueuedForNewPicture();
    // Decodes records `first` and `second` (-1: none) on the workers and finishes them in decode order; a
    // pipelined pair's dispatch takes the pictures its later picture passes (between the two) too.
    void DecodeRecords(int32_t first, int32_t second, bool beforeRefusedSlice);
    // Finishes the picture of queue record `record` that a worker decoded in context `context`.
    void FinishWorkerPicture(int32_t context, int32_t record);
    void FinishQueuedPicture(DecodingContext& context, const QueuedPicture& picture);
    // Whether a picture that begins with this header may be decoded beside the queued reference picture
    // `reference` before it, as a pipelined pair: both frames (MBAFF or not), the reference not one that ends
    // the order counts the picture after it reads, no damage before it that reaches it, neither skipped.
    // `from` is the state the picture starts from.
    bool Pipelineable(const QueuedPicture& reference, const SliceHeader& header,
                      const PictureCarry& from) const;
    // Whether a picture that begins with this header may pair with the reference of the queued pair instead,
    // passing the pictures queued after that reference, which then wait for a later dispatch.
    bool PassesBetween(const SliceHeader& header) const;
    // Whether a picture that begins with this header may join the picture after the queued pair's reference
    // to wait for one that passes both.
    bool HoldsForPassing(const SliceHeader& header) const;
    // A non-reference picture without intra slices, not passed before.
    bool MayBePassed(const QueuedPicture& picture) const;
    // The queue index of the later picture of the pipelined pair planned (0: none).
    int32_t PlannedPairPicture() const;
    // Whether damage assumed before the queued reference picture reaches it or the picture after it.
    bool DamagedBefore(const QueuedPicture& reference) const;
    // Decodes the pair queue_[0] (a reference picture) and queue_[1] (the picture after it), or the reference
    // frame that passes the pictures between (PassesBetween), side by side:
    // the reference is started and marked on this thread, then finished row by row on worker 1 while worker
    // 0 waits for the rows it reads. A reference that turns out damaged abandons the pair: both are decoded
    // again here, the reference unfiltered.
    void StartPipelinedPair();
    // Role 0 decodes the reference, role 1 the picture after it.
    void DecodePairPicture(int role);
    // A pair's dispatch: worker 1 decodes the reference, worker 0 the picture after it, and each then takes
    // the next picture that one passed (waiting for the rows of the reference it reads), if any is left.
    // Whether this worker decoded the later picture.
    bool DecodePairTasks(int worker);
    // Decodes the picture `passed` (0 or 1) passed by the later picture of the pair in progress.
    void DecodePassedPicture(int32_t passed);
    void EndPipelinedPair();
    void PrepareWorkerContext(DecodingContext& context, const QueuedPicture& picture);
    // Decodes the reference of the pair (in context 1): true when it came out intact and finished.
    bool DecodePairReference(DecodingContext& context, QueuedPicture& picture);
    // Puts a worker's context back to where the picture's decoding began (the store it took kept).
    void ResetForDecodingAgain(DecodingContext& context, const QueuedPicture& picture, int32_t errorFlag);
    // The tail of a worker's decoding: an intact reference picture is deblocked and its borders extended.
    void FinishIntactReference(DecodingContext& context);
    void DecodeQueuedPicture(int worker);
    // Of two pictures dispatched, the earlier (role 0, in context 1) is decoded on worker 1 and the later
    // (role 1, in context 2) on worker 0, in a pair or not: each context stays on one thread, whose processor
    // has its macroblock state cached (a context that changed processors would fetch all of it from the
    // other one's cache, a cost beside its decoding). One picture dispatched alone is role 0.
    size_t RoleOf(int worker) const;
    // Decodes the picture assigned to the worker's role (not of a pair, not filtered beside).
    void DecodeAssignedPicture(int worker);
    // `lists` (the pair reference's, built before its marking): the lists of each slice, in order.
    void DecodeQueuedSlices(DecodingContext& context, QueuedPicture& picture,
                            const std::vector<RefLists>* lists = nullptr);
    // Builds the lists of every slice of the pair's reference (in its context, started) into pairLists_;
    // false when a slice's header or lists are refused, or a slice would not continue the picture.
    bool PrepareReferenceLists(DecodingContext& context, const QueuedPicture& picture);
    // Decodes a queued reference frame finishing it row by row: true when it came out intact and finished;
    // false, with the picture decoded as the plain decoding leaves it, when it did not.
    bool DecodeQueuedPictureByRows(DecodingContext& context, QueuedPicture& picture,
                                   PictureProgress& progress);
    // The second picture of a dispatch, a reference frame that nothing known damages, is filtered beside:
    // its worker decodes it, publishing the rows it reconstructs, while the other worker, once done with
    // its own picture, filters them (besideFinisher_).
    void StartFilteringBeside(DecodingContext& context, const QueuedPicture& picture);
    void DecodeFilteredBeside(DecodingContext& context, QueuedPicture& picture);
    // After the dispatch: a picture not filtered whole beside is decoded again unfiltered when some of its
    // rows were filtered, then finished as any worker finishes it.
    void EndFilteringBeside(DecodingContext& context, QueuedPicture& picture);
    // The worker's picture is a reference picture with every macroblock decoded and nothing known damaging
    // it.
    bool IntactReference(const DecodingContext& context) const;
    void FinishPicture(DecodingContext& context);
    void SelectOutput(AccessUnit& au);
    int32_t Unfinished() const;
    void HandOut(const OutputPicture& out, const SeqParamSet& sps, AccessUnit& au);
    void RetirePictureBuffer();
    void ForgetPictures();

    Params params_;
    DspKernels kernels_{};
    std::unique_ptr<ref_pic_manager> manager_;
    SeqParamSet managerSps_;  // the set manager_ was created for, kept for the cropping of its pictures
    // The buffer of the previous picture size while it still holds pictures waiting for output; they go out
    // (in output order) before any picture of the new size.
    std::unique_ptr<ref_pic_manager> retiring_;
    SeqParamSet retiringSps_;
    std::vector<SeqParamSet> spsStore_;
    // Per seq_parameter_set_id: the last set with that id was refused for its profile.
    std::array<bool, kMaxSeqParamSets> unsupportedSps_{};
    std::vector<PicParamSet> ppsStore_;
    // The units the slots were last stored from.
    std::vector<std::vector<uint8_t>> storedSpsUnits_, storedPpsUnits_;
    // Context 0 decodes on the caller's thread; contexts 1 and 2 belong to the workers, 3 and 4 to the
    // pictures a pair's later picture passes, decoded in the pair's dispatch.
    static constexpr int32_t kFirstPassedContext = 3;
    std::array<std::unique_ptr<DecodingContext>, kDecodingContexts> contexts_;
    const SeqParamSet* activeSps_ = nullptr;
    DpbShared shared_;
    int64_t pendingTimeStamp_ = -1;
    int32_t firstOutput_ = 1;
    int32_t kind_ = 0;  // the decode kind of the access unit being decoded
    PictureSkipping skipping_;
    std::vector<uint8_t> unitBytes_;  // the private padded copy of the access unit being decoded
    // Pictures queued in decode order: non-reference pictures, and a reference picture only as the last (or
    // the first of a pipelined pair). The first two may be ones left behind by a reference picture decoded
    // before them (see QueuedPicture::leftBehind).
    // Three pictures at most, and a fourth while the later picture of a pair passes two (PassesBetween).
    static constexpr int32_t kQueueLength = 3;
    static constexpr int32_t kQueueRecords = 4;
    std::array<QueuedPicture, kQueueRecords> queue_;
    int32_t queued_ = 0;
    std::array<int32_t, PictureWorkers::kWorkers> assigned_{};  // the record of each role (RoleOf), or -1
    int32_t errorPropagationAtDispatch_ = 0;
    int32_t picturesInParallel_ = 0;
    // How far each role's picture is finished.
    std::array<PictureProgress, PictureWorkers::kWorkers> progress_;
    std::atomic<int32_t> picturesFinishedByRows_ = 0, picturesDecodedAgain_ = 0;
    // The pipelined pair in progress: its reference's finisher and the waits of the picture after it.
    bool pairInProgress_ = false;
    bool pairReferenceFinished_ = false;
    std::chrono::steady_clock::time_point pairReferenceEnd_;
    PairTimes pairTimes_;
    std::array<int32_t, 2> pairErrorFlag_{};
    std::unique_ptr<RowFinisher> pairFinisher_;
    // The picture of the dispatch filtered beside: the worker that decodes it (-1: none), its finisher, the
    // rows it has reconstructed, and its error flag when its decoding began.
    int besideWorker_ = -1;
    std::unique_ptr<RowFinisher> besideFinisher_;
    PictureProgress besideRows_;
    int32_t besideErrorFlag_ = 0;
    int32_t picturesFilteredBeside_ = 0;
    ReferenceRowWaits pairWaits_;
    // The lists of each slice of a pair's reference that changes the marking, built before it was marked.
    std::vector<RefLists> pairLists_;
    int32_t pairsDecoded_ = 0, pairsAbandoned_ = 0, pairsPassing_ = 0, passedInPairs_ = 0;
    // The pictures the later picture of the pair in progress passes, decoded in its dispatch: how many, the
    // next of the dispatch's tasks (DecodePairTasks) not taken yet, and per picture its waits for the
    // reference's rows, whether its store is one the reference reads (as pairStoreConflict_) and its error
    // flag when its decoding began.
    int32_t pairPassed_ = 0;
    std::atomic<int32_t> nextPairTask_ = 0;
    std::array<ReferenceRowWaits, 2> passedWaits_;
    std::array<bool, 2> passedStoreConflict_{};
    std::array<int32_t, 2> passedErrorFlag_{};
    // The picture after the reference took a store the reference reads (one its marking commands freed): it
    // waits for the whole reference before it decodes.
    bool pairStoreConflict_ = false;
    int64_t accessUnits_ = 0;  // inputs with data so far
    // Held from a slice's header to its reference lists: the workers meet in the reference manager there.
    std::mutex listsLock_;
    std::unique_ptr<PictureWorkers> workers_;  // declared last: its threads are joined before the rest goes
};
