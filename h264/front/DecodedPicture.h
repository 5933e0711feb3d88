// The decoded picture buffer's records: a picture (a frame, or one field view of a frame) with its planes,
// order counts, reference marking and per-block motion, and the frame store that groups a frame with its two
// field views.
#pragma once
#include <cstdint>
#include <memory>

#include "h264/front/AlignedMemory.h"

// The slice contexts of a decoder: the caller's thread's, the two picture workers', and two for the pictures
// the later picture of a pipelined pair passes, decoded in the pair's dispatch.
constexpr int32_t kDecodingContexts = 5;

// What a frame owns; its field views address the plane rows and the motion rows of their frame, and have
// margin rows above and below of their own.
struct PictureStorage {
    AlignedArray<uint8_t> block;  // the frame planes and motion arrays below, carved from one block
    Plane luma, cb, cr;
    uint8_t* fieldMargins = nullptr;  // streams with fields only: the field views' margin rows, in `block`
    size_t fieldMarginBytes = 0;
    Array2D<int8_t> refIdx[2];  // per 8x8 block
    Array2D<int32_t> refId[2];  // per 8x8 block
    Array2D<int32_t> mv[2];     // per 4x4 block
    Array2D<uint8_t> fieldMb;   // per macroblock
};

struct DecodedPicture {
    int32_t Structure = 0;  // 0 frame, 1 top field, 2 bottom field
    int32_t TopFieldOrderCnt = 0, BottomFieldOrderCnt = 0;
    int32_t FramePoc = 0;
    int32_t PicOrderCnt = 0;
    int32_t RefPicId = 0;
    int32_t FrameNum = 0;
    int32_t PicNum = 0;
    int32_t LongTermPicNum = 0, LongTermFrameIdx = 0;
    int32_t LongTerm = 0;
    int32_t Reference = 0;
    int32_t OutputDone = 0;
    int32_t Width = 0, Height = 0, ChromaWidth = 0, ChromaHeight = 0;
    int32_t LumaStride = 0, ChromaStride = 0;
    // Table 8-10's chroma shift for the field decoded now, one per slice context (kDecodingContexts): the
    // picture workers decode MBAFF frames whose macroblocks predict from the same reference fields with
    // different parities.
    int32_t ChromaMvOffset[kDecodingContexts] = {};
    int32_t CodedAsFrame = 0;
    RowTable<uint8_t> Luma, Cb, Cr;
    // Row 0 of each plane and the distance between its rows. The rows of a frame, margins included, and the
    // picture rows of a field view lie evenly spaced, so what reads or writes them needs no table look-up.
    uint8_t* LumaRow0 = nullptr;
    uint8_t* CbRow0 = nullptr;
    uint8_t* CrRow0 = nullptr;
    int32_t LumaRowStep = 0, ChromaRowStep = 0;
    AlignedArray<uint8_t> MbType;  // one byte per macroblock of the picture
    RowTable<int8_t> RefIdx[2];
    RowTable<int32_t> RefId[2];
    RowTable<int32_t> Mv[2];
    RowTable<uint8_t> FieldMb;
    int32_t DecodeOrder = 0;
    int64_t TimeStamp = -1;
    int32_t Damaged = 0;
    DecodedPicture* Frame = nullptr;
    DecodedPicture* TopField = nullptr;
    DecodedPicture* BottomField = nullptr;
    std::unique_ptr<PictureStorage> storage;  // frames only
};

struct FrameStore {
    int32_t UsedMask = 0;  // bit 0 top field, bit 1 bottom field, 3 frame or pair
    int32_t RefMask = 0;
    int32_t LongTermMask = 0;
    int32_t OrigRefMask = 0;
    int32_t FrameNum = 0;
    int32_t FrameNumWrap = 0;
    int32_t LongTermFrameIdx = 0;
    int32_t OutputDone = 0;
    int32_t PictureTag = 0;
    int32_t PicOrderCnt = 0;
    std::unique_ptr<DecodedPicture> Frame, TopField, BottomField;
    int32_t DecodeOrder = -1;
};

struct PictureGeometry {
    int32_t width = 0, height = 0;  // luma samples of the frame
    int32_t chromaWidth = 0, chromaHeight = 0;
    bool withFields = false;  // frame_mbs_only_flag 0: field views and field planes
};

// A store whose planes and motion arrays are allocated for the geometry; null when memory is short.
std::unique_ptr<FrameStore> CreateFrameStore(const PictureGeometry& geometry);
// Gives a store of records (CreateFrameRecord's, with field views when the geometry has fields) the planes
// and motion arrays of the geometry; false when memory is short, the store then left without planes.
bool AllocateStoreBuffers(FrameStore& store, const PictureGeometry& geometry);
// A store of records only: its frame and field views carry marking, numbers and order counts, no planes.
std::unique_ptr<FrameStore> CreateFrameRecord(bool withFields);

// Replicates each plane's edge samples into its margins (24 luma columns and 20 rows, 16 chroma columns, 8
// rows above and 9 below); a field view is extended within its own rows.
void ExtendPictureBorders(DecodedPicture& picture);
