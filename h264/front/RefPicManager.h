// The reference picture manager: it owns every frame store of one sequence, marks references (8.2.5),
// builds and modifies the reference lists (8.2.4) and chooses the next picture to output. Two forms:
// ref_pic_manager_frame_only for frame_mbs_only_flag 1 and ref_pic_manager_non_frame_only for streams that
// may carry fields or MBAFF frames. Both decoding paths use it: the software decoder with stores that hold
// the pictures' planes, the hardware path with stores of records only, one per accelerator surface.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "h264/front/DecodingContext.h"

struct SeqParamSet;

// What OutputOnePicture hands out.
struct OutputPicture {
    const uint8_t* planes[3] = {};  // cropped origins
    int32_t stride = 0;             // luma; chroma uses half of it
    int32_t width = 0, height = 0;  // cropped
    int32_t structure = 3;
    int64_t timeStamp = -1;
    int32_t status = 0;  // 1 intact, 2 damaged
    int32_t tag = 0;
};

// MaxDpbFrames: the frames the level's MaxDPB holds at the set's picture size, at most 16.
int32_t MaxDpbFrames(const SeqParamSet& sps);

class ref_pic_manager {
  public:
    virtual ~ref_pic_manager() = default;

    // The form for the set, with all its stores; null when memory is short.
    static std::unique_ptr<ref_pic_manager> Create(const SeqParamSet& sps, DpbShared& shared,
                                                   int32_t outputDelaySwitch);
    // The form for the set with `storeCount` stores of records only: marking, numbers and order counts, no
    // planes (the pictures live elsewhere, store i standing for picture i there).
    static std::unique_ptr<ref_pic_manager> CreateRecordsOnly(const SeqParamSet& sps, DpbShared& shared,
                                                              int32_t storeCount);

    // Puts the context's picture of its slice header into `store` (the store of its first field for a
    // second field): its place in decode order, numbers, order counts and reference flag, not yet marked.
    static void BeginPicture(DecodingContext& context, FrameStore& store, bool secondField);
    // The store of the first field that the context's field picture completes; null for a frame or a field
    // that starts a pair.
    static FrameStore* PairedFieldStore(const DecodingContext& context);

    // The store in which a new picture starts: a free one, else the oldest. Taking over a store whose picture
    // is still a reference or not yet output is reported: a lost reference turns on the decoder's error
    // propagation (the pictures after it are handed out damaged), a lost picture counts in lostPictures.
    FrameStore* AcquireFrameStore();
    // Empties a store for a new picture; a reference it still held leaves the marking.
    void ResetStore(FrameStore& store);
    // Whether frame numbers were skipped before a picture of this header (8.2.5.2): the set allows gaps and
    // its frame_num neither repeats nor follows prevRefFrameNum. Never for an IDR picture.
    static bool SkipsFrameNums(const SeqParamSet& sps, const SliceHeader& header, int32_t prevRefFrameNum);
    // Made-up reference frames for frame numbers skipped before the context's picture (8.2.5.2), each in the
    // store `acquire` gives (AcquireFrameStore's when empty); the frames stop where it gives none.
    void FillFrameNumGap(DecodingContext& context, const SeqParamSet& sps,
                         const std::function<FrameStore*()>& acquire = {});
    // Marking of the finished picture and its insertion into its store.
    virtual void StorePicture(DecodingContext& context) = 0;
    // Unmarks the spare (see spare_): no picture left to decode lists it once the next reference picture is
    // marked. A decoder that decodes one picture at a time may drop it after each marking.
    void DropSpare();
    // The initial lists of the context's current slice.
    virtual void InitRefLists(DecodingContext& context) = 0;
    // ref_pic_list_modification of the current slice; -1 when a list cannot serve the slice.
    int ModifyRefLists(DecodingContext& context);
    // The field lists of MBAFF slices; -1 when they cannot hold the frame lists' fields.
    virtual int InitMbaffLists(DecodingContext& context) = 0;
    // At most one picture in output order: holdBack asks to wait until OutputDelay pictures wait.
    int OutputOnePicture(bool holdBack, const SeqParamSet& sps, OutputPicture& out);
    // Stores holding a complete frame not yet output.
    int32_t WaitingCount() const;
    void SetOutputInDecodeOrder(int32_t on) { OutputInDecodeOrder = on; }

    int32_t OutputDelay = 0;
    int32_t MaxRefFrames = 0;  // Max(num_ref_frames, 1)
    int32_t MaxLongTermFrameIdx = -1;
    int32_t OutputInDecodeOrder = 0;
    std::vector<std::unique_ptr<FrameStore>> Stores;
    std::vector<FrameStore*> ShortTermRefs, LongTermRefs;  // in Stores order

  protected:
    explicit ref_pic_manager(DpbShared& shared) : shared_(shared) {}

    // Slots that differ between frames only and fields.
    virtual int32_t PicNumFromDiff(const DecodingContext& context, int32_t difference_of_pic_nums_minus1) = 0;
    virtual DecodedPicture* FindShortTermByPicNum(const DecodingContext& context, int32_t picNum) = 0;
    virtual DecodedPicture* FindLongTermByPicNum(const DecodingContext& context, int32_t longTermPicNum) = 0;
    virtual void DropReference(FrameStore& store) = 0;
    virtual void DropLongTermReference(FrameStore& store) = 0;
    virtual void Mmco1UnmarkShortTerm(DecodingContext& context, int32_t difference_of_pic_nums_minus1) = 0;
    virtual void Mmco2UnmarkLongTerm(DecodingContext& context, int32_t long_term_pic_num) = 0;
    virtual void Mmco3AssignLongTerm(DecodingContext& context, int32_t difference_of_pic_nums_minus1,
                                     int32_t long_term_frame_idx) = 0;
    virtual void Mmco6MarkCurrentLongTerm(DecodingContext& context, int32_t long_term_frame_idx) = 0;
    virtual bool HoldsReference(const FrameStore& store) const = 0;
    virtual bool HoldsShortTermReference(const FrameStore& store) const = 0;
    virtual bool HoldsLongTermReference(const FrameStore& store) const = 0;
    virtual void InsertIntoStore(DecodingContext& context, FrameStore& store, DecodedPicture& picture) = 0;
    // CurrPicNum and MaxPicNum of list modification.
    virtual void PicNumRange(const DecodingContext& context, int32_t& currPicNum,
                             int32_t& maxPicNum) const = 0;
    virtual void EmitStore(const FrameStore& store, OutputPicture& out) const = 0;

    // Shared marking processes (8.2.5).
    void IdrMarking(DecodingContext& context);
    void SlidingWindow(DecodingContext& context);
    void AdaptiveMarking(DecodingContext& context);
    void SetMaxLongTermFrameIdx(int32_t max_long_term_frame_idx_plus1);
    void UnmarkLongTermByFrameIdx(int32_t idx);
    void UnmarkAllButCurrent(const DecodingContext& context);
    int32_t FindWaitingMaxPoc() const;
    void LowerWaitingOrderCounts(const DecodingContext& context, int32_t by);
    void MarkAndStore(DecodingContext& context);
    void NoteLatestReference(const DecodedPicture& picture);
    void RebuildShortTermList();
    void RebuildLongTermList();
    // PicNum and FrameNumWrap of the short-term references as the context's picture numbers them. The
    // marking of a picture uses its own numbers, whichever picture built its lists last.
    virtual void NumberShortTermPictures(DecodingContext& context) = 0;
    // The short-term store that the context's lists leave out: the spare, for every picture decoded after
    // the one whose sliding window set it aside; else null.
    const FrameStore* ExcludedStore(const DecodingContext& context) const;
    int ModifyRefList(DecodingContext& context, int list);
    // The P or B lists of a frame from the frames of the stores (only complete ones with completeOnly):
    // short-term ones older than the picture, by PicNum or around its order count, then long-term ones.
    void InitFrameLists(DecodingContext& context, const FrameStore* excluded, bool completeOnly);

    // Whether a store may take a picture: one of a manager with planes gets them here on its first picture
    // (false when memory is short).
    bool Usable(FrameStore& store);

    DpbShared& shared_;
    // The geometry of the planes the stores get when first taken; none for stores of records only.
    std::optional<PictureGeometry> lazyGeometry_;
    // The short-term frame the last sliding window took out of the references. A picture decoded before
    // that reference picture but after it was marked (one left waiting on the worker path) still lists it,
    // so it stays in its store, outside the marking, until the next reference picture is marked.
    FrameStore* spare_ = nullptr;
};

// The part of a frame's split into its field views (of a manager with fields) that reads its decoded
// samples: the macroblock kinds and, for a reference frame with planes, the planes with their margins, of
// frame rows first..end-1 (whole macroblock pair rows). The rows from 0 also give the field views their
// margins above, the rows to the frame's height those below. A frame marked before it is decoded (a worker
// finishes it row by row) has these done as its rows become final.
void SplitFrameRows(DecodedPicture& frame, int32_t first, int32_t end);

// The two forms (Parts of the same manager): built by ref_pic_manager::Create.
std::unique_ptr<ref_pic_manager> MakeFrameOnlyManager(DpbShared& shared);
std::unique_ptr<ref_pic_manager> MakeNonFrameOnlyManager(DpbShared& shared);
