// Picture order count decoding (ISO/IEC 14496-10, 8.2.1) for pic_order_cnt_type 0, 1 and 2.
#pragma once

#include <cstdint>

struct SeqParamSet;
struct SliceHeader;

// What decoding one picture's order count leaves for the next picture. Running the decoding again for a
// further slice of the same picture gives the same counts, so it may run once per slice.
struct PocMemory {
    int64_t prevPicOrderCntMsb = 0;
    int64_t prevPicOrderCntLsb = 0;
    int64_t prevFrameNumOffset = 0;
    int64_t prevFrameNum = 0;
};

// The counts of one picture and the intermediate values of the clause.
struct PictureOrder {
    int32_t TopFieldOrderCnt = 0;
    int32_t BottomFieldOrderCnt = 0;
    int32_t PicOrderCnt = 0;  // the smaller of the two for a frame, the field's own for a field
    int64_t PicOrderCntMsb = 0;
    int64_t FrameNumOffset = 0;
    int64_t absFrameNum = 0;
    int64_t ExpectedDeltaPerPicOrderCntCycle = 0;
    int64_t picOrderCntCycleCnt = 0;
    int64_t frameNumInPicOrderCntCycle = 0;
    int64_t expectedPicOrderCnt = 0;
};

// The counts of the picture the slice belongs to, from the memory of the pictures before it; the memory
// then holds this picture's values. -1 (memory untouched) when a count leaves the 32-bit range the
// standard holds them to.
int DecodePictureOrderCount(const SeqParamSet& sps, const SliceHeader& slice, PocMemory& memory,
                            PictureOrder& order);

// After a reference picture whose marking carried memory_management_control_operation 5 (8.2.1): its counts
// become relative to its own PicOrderCnt, and the next picture counts from them (type 0) or from frame
// number 0 (types 1 and 2).
void ApplyMemoryManagement5(const SliceHeader& slice, PocMemory& memory, PictureOrder& order);
