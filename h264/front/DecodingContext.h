// What a slice context keeps of the picture it decodes beyond the slice header: the picture in progress and
// its frame store, the decode counter, the reference lists of the current slice and the marking state that
// the reference manager leaves for the next picture.
#pragma once
#include <array>
#include <cstdint>

#include <memory>

#include "h264/front/DecodedPicture.h"
#include "h264/front/SliceDecoderState.h"
#include "h264/front/syntax/SliceContext.h"

struct PicParamSet;

// Each list holds up to 32 references and a null entry behind them (list modification moves entries up).
inline constexpr int kRefListEntries = 33;
using RefPicList = std::array<DecodedPicture*, kRefListEntries>;

// RefPicList0, RefPicList1, then the MBAFF field lists: lists 0 and 1 of top field macroblocks, lists 0 and 1
// of bottom field macroblocks.
struct RefLists {
    std::array<RefPicList, 6> list{};
    std::array<int32_t, 6> length{};
};

// What the reference manager and the decoder object share.
struct DpbShared {
    int32_t mmco5 = 0;  // the last stored picture carried memory_management_control_operation 5
    int32_t LatestRefDecodeOrder = -1;  // largest DecodeOrder of a short-term reference stored so far
    int32_t errorPropagation = 1;       // pictures are damaged until an intact one ending with an I slice
    int32_t lostPictures = 0;           // pictures a full buffer lost before they were output
};

struct DecodingContext;
class ReferenceRowWaits;
class RowFinisher;

// Watches the macroblock loop of a slice: Parsed after each macroblock's parse and before its
// reconstruction (its state stands in context.macroblocks, the coefficients not yet consumed),
// Reconstructed after it is in the picture. The hardware path describes macroblocks from the same parse.
class MacroblockObserver {
  public:
    virtual void Parsed(const DecodingContext& context) = 0;
    virtual void Reconstructed(const DecodingContext& context) = 0;

  protected:
    ~MacroblockObserver() = default;
};

struct DecodingContext {
    // 0 the caller's thread, 1 and 2 the picture workers, 3 and 4 the pictures passed in a pipelined pair's
    // dispatch (by its later picture): its slot in shared pictures (below kDecodingContexts).
    int32_t index = 0;
    SliceContext slice;  // the header of the last slice, its picture order and geometry
    FrameStore* store = nullptr;
    DecodedPicture* picture = nullptr;  // the picture in progress, null between pictures
    int32_t decodeCounter = -1;         // even for a frame or first field, odd for a second field
    int32_t PrevRefFrameNum = 0;
    FrameStore* lastFieldStore = nullptr;  // a field stored alone, waiting for its partner
    int32_t lastWasBottomField = 0;
    int32_t macroblocksDecoded = 0;
    bool skipped = false;  // the decode kind leaves the picture in progress undecoded
    int32_t errorFlag = 0;
    int32_t sliceCount = 0;
    int32_t lastSliceType = 2;
    int32_t tag = 0;
    int64_t timeStamp = -1;  // handed to the next picture started
    const PicParamSet* activePps = nullptr;
    int32_t transform_8x8_mode_flag = 0;
    RefLists lists;
    std::unique_ptr<SliceDecoderState> macroblocks = std::make_unique<SliceDecoderState>();
    MacroblockObserver* observer = nullptr;  // not owned; null when nobody watches
    bool parseOnly = false;  // the macroblocks are parsed for the observer, not reconstructed (hardware path)
    // Picture workers: the store taken for the context's next picture before it was dispatched (stores are
    // taken in decode order on the caller's thread); set while a worker decodes one queued picture in the
    // context, which the caller's thread finishes afterwards; set when the worker deblocked it.
    FrameStore* reservedStore = nullptr;
    bool onWorker = false;
    bool deblockedOnWorker = false;
    // Set while a worker finishes its reference picture row by row; told of every macroblock reconstructed.
    RowFinisher* rowFinisher = nullptr;
    // Set while a worker decodes a picture beside the reference picture it may refer to: the macroblock loop
    // waits for the rows of that reference it reads.
    ReferenceRowWaits* rowWaits = nullptr;
    // The picture was marked when it was dispatched (the picture after it builds its lists from that); its
    // finish does not mark it again.
    bool markedBeforeDispatch = false;
    bool listsReady = false;  // ... with the lists of the slice it decodes next built before it was marked
    // ... and its field views (a manager with fields) get its rows as they are finished (SplitFrameRows).
    bool fieldsByRows = false;
};
