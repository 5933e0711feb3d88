// The records of the picture queue: the pictures the caller's thread has set aside for the picture workers,
// with owned copies of their slices and the decoding state each picture starts from.
#pragma once
#include <cstdint>
#include <vector>

#include "h264/front/DecodingContext.h"

// What a slice context carries from one picture to the next in decode order: the picture order memory and
// the last slice's header, the decode counter and the frame number of the previous picture.
struct PictureCarry {
    SliceContext slice;
    int32_t decodeCounter = -1;
    int32_t PrevRefFrameNum = 0;
    FrameStore* lastFieldStore = nullptr;
    int32_t lastWasBottomField = 0;
};

PictureCarry CarryOf(const DecodingContext& context);
void ApplyCarry(const PictureCarry& carry, DecodingContext& context);

struct QueuedSlice {
    std::vector<uint8_t> bytes;  // the payload (header byte first) and zero padding behind it
    int32_t payloadSize = 0;
    int32_t nal_unit_type = 0;
    int32_t nal_ref_idc = 0;
    int64_t accessUnit = 0;  // the input it came in: a refused slice drops the rest of its input
};

struct QueuedPicture {
    // Readers may look a little past a payload's end; the copies give them zeros there.
    static constexpr int32_t kPadding = 256;

    std::vector<QueuedSlice> slices;  // reused: only the first sliceCount hold this picture's slices
    int32_t sliceCount = 0;
    bool reference = false;
    int32_t pic_parameter_set_id = 0;
    int64_t timeStamp = -1;
    int32_t tag = 0;
    // A non-reference picture whose successor in decode order, a reference picture, was decoded and
    // finished first; it is finished with the error propagation state that preceded that picture.
    bool leftBehind = false;
    int32_t errorPropagationBefore = 0;
    bool hasIntraSlice = false;  // an intra picture may end the error propagation: it is never left behind
    // The filter mode of the whole picture as its slice headers tell (the summary of their types), and
    // whether it is a frame (MBAFF or not): a reference picture may then be finished row by row.
    int32_t deblockMode = 2;
    bool frameRows = true;
    bool changesMarking = false;   // an IDR picture, or one with marking commands
    bool endsOrderCounts = false;  // with memory_management_control_operation 5
    // Decoded beside the reference picture queued just before it (a pipelined pair), which it may refer to.
    bool pipelined = false;
    PictureCarry before;  // the state the picture starts from
    PictureCarry after;   // the state after it as far as its slice headers tell (order counts, last header)

    // Every slice is an I slice: the picture reads no other, so damage assumed before it cannot reach it.
    bool IntraOnly() const { return deblockMode == kSliceI; }
    // Adds a slice header's type and frame kind to deblockMode and frameRows.
    void NoteSliceKind(int32_t slice_type, int32_t field_pic_flag);
    void Append(const uint8_t* payload, int32_t payloadSize, int32_t nal_unit_type, int32_t nal_ref_idc,
                int64_t accessUnit);
};
