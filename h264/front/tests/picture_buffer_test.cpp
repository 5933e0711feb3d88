// The picture buffer at its limits: stores taken over when every one is busy, MBAFF field lists, level
// sizing, picture memory with its margins, and decoding when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "h264/front/AlignedMemory.h"
#include "h264/front/RefPicManager.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/tests/SyntheticDecoding.h"

namespace {

SeqParamSet SmallSps(int frameMbsOnly, int numRefFrames) {
    SeqParamSet sps;
    sps.valid = 1;
    sps.profile_idc = 77;
    sps.level_idc = 30;
    sps.pic_width_in_mbs_minus1 = 1;
    sps.pic_height_in_map_units_minus1 = frameMbsOnly ? 1 : 0;
    sps.frame_mbs_only_flag = frameMbsOnly;
    sps.num_ref_frames = numRefFrames;
    return sps;
}

TEST(PictureBufferTest, MaxDpbFramesFollowsTheLevel) {
    struct Case {
        int level, widthMbs, heightMbs, frames;
    };
    const Case cases[] = {{30, 120, 68, 0}, {40, 120, 68, 4}, {9, 120, 68, 16}, {51, 120, 68, 16},
                          {13, 22, 18, 6},  {12, 22, 18, 6},  {10, 2, 2, 16}};
    for (const Case& c : cases) {
        SeqParamSet sps = SmallSps(1, 1);
        sps.level_idc = c.level;
        sps.pic_width_in_mbs_minus1 = c.widthMbs - 1;
        sps.pic_height_in_map_units_minus1 = c.heightMbs - 1;
        EXPECT_EQ(MaxDpbFrames(sps), c.frames)
            << "level " << c.level << " " << c.widthMbs << "x" << c.heightMbs;
    }
}

// Every store busy: the oldest is taken over, and what it held is reported: a lost reference turns on error
// propagation (the pictures that may predict from it are handed out damaged), a picture never output counts.
TEST(PictureBufferTest, AFullBufferReportsThePicturesItLoses) {
    DpbShared shared;
    shared.errorPropagation = 0;
    auto manager = ref_pic_manager::Create(SmallSps(1, 1), shared, 1);
    ASSERT_TRUE(manager);
    int32_t order = 0;
    for (auto& store : manager->Stores) {
        FrameStore* acquired = manager->AcquireFrameStore();
        ASSERT_EQ(acquired, store.get());
        acquired->DecodeOrder = order += 2;
        acquired->UsedMask = acquired->RefMask = 3;
        acquired->Frame->Reference = 1;
        acquired->OutputDone = 0;
    }
    FrameStore* taken = manager->AcquireFrameStore();
    EXPECT_EQ(taken, manager->Stores.front().get()) << "the oldest store";
    EXPECT_EQ(shared.lostPictures, 1);
    EXPECT_EQ(shared.errorPropagation, 1);
    EXPECT_EQ(taken->Frame->Reference, 0) << "the lost picture is no longer a reference";
}

// A store gets its planes when a picture first takes it, so a stream that keeps few pictures at once pays for
// few. When memory for the next store's planes is short, the oldest store that has planes is taken over.
TEST(PictureBufferTest, StoresGetTheirPlanesWhenFirstTaken) {
    for (const int frameMbsOnly : {1, 0}) {
        DpbShared shared;
        shared.errorPropagation = 0;
        auto manager = ref_pic_manager::Create(SmallSps(frameMbsOnly, 1), shared, 1);
        ASSERT_TRUE(manager);
        ASSERT_GE(manager->Stores.size(), 2u);
        EXPECT_TRUE(manager->Stores[0]->Frame->storage) << "the first store is made at once";
        EXPECT_FALSE(manager->Stores[1]->Frame->storage);
        FrameStore* first = manager->AcquireFrameStore();
        ASSERT_EQ(first, manager->Stores[0].get());
        first->DecodeOrder = 2;
        first->UsedMask = first->RefMask = 3;
        first->Frame->Reference = 1;
        first->OutputDone = 0;
        {
            AllocationFailureScope scope(0);
            EXPECT_EQ(manager->AcquireFrameStore(), first) << "no memory for the second store's planes";
        }
        EXPECT_EQ(shared.errorPropagation, 1);
        EXPECT_FALSE(manager->Stores[1]->Frame->storage);
        first->UsedMask = first->RefMask = 3;
        first->Frame->Reference = 1;
        first->OutputDone = 0;
        FrameStore* second = manager->AcquireFrameStore();
        ASSERT_EQ(second, manager->Stores[1].get());
        ASSERT_TRUE(second->Frame->storage);
        EXPECT_EQ(second->Frame->Width, 32);
        EXPECT_EQ(second->Frame->Luma[0][0], 0) << "planes come zero-filled";
        if (!frameMbsOnly) {
            EXPECT_EQ(second->TopField->Height, second->Frame->Height / 2);
        }
    }
}

// Two fields per frame: MBAFF field lists hold the fields of at most 16 frames; a longer frame list is
// refused instead of written past the lists.
TEST(PictureBufferTest, MbaffFieldListsHoldSixteenFramesAtMost) {
    DpbShared shared;
    auto manager = ref_pic_manager::Create(SmallSps(0, 16), shared, 1);
    ASSERT_TRUE(manager);
    for (int frames : {3, 16, 17}) {
        DecodingContext context;
        for (int i = 0; i < frames; ++i)
            context.lists.list[0][i] = manager->Stores[i]->Frame.get();
        context.lists.length[0] = frames;
        const int result = manager->InitMbaffLists(context);
        if (frames > 16) {
            EXPECT_EQ(result, -1);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(context.lists.length[2], 2 * frames);
        EXPECT_EQ(context.lists.list[2][1], context.lists.list[0][0]->BottomField);
        EXPECT_EQ(context.lists.list[4][0], context.lists.list[0][0]->BottomField);
    }
}

TEST(PictureBufferTest, PlanesCarryTheirMarginsAndFieldViewsInterleave) {
    Plane plane;
    ASSERT_TRUE(plane.Allocate(16, 32, 32));
    EXPECT_EQ(plane.Rows().First(), -40);
    EXPECT_EQ(plane.Rows().End(), 56);
    EXPECT_EQ(plane[1] - plane[0], 96);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plane[-40] - 32) % 16, 0u);

    PictureGeometry geometry{32, 64, 16, 32, true};
    auto store = CreateFrameStore(geometry);
    ASSERT_TRUE(store);
    const PictureStorage& s = *store->Frame->storage;
    EXPECT_EQ(store->TopField->Luma[3], s.luma[6]);  // field views address the frame's rows
    EXPECT_EQ(store->BottomField->Luma[3], s.luma[7]);
    EXPECT_EQ(store->BottomField->Cr[15], s.cr[31]);
    // Their margin rows are their own, apart from the frame's margin rows (which hold the frame's edges).
    for (const DecodedPicture* field : {store->TopField.get(), store->BottomField.get()}) {
        for (const int r : {-20, -1, 32, 51}) {
            EXPECT_TRUE(field->Luma[r] < s.luma[-40] || field->Luma[r] > s.luma[55]) << r;
            EXPECT_NE(field->Luma[r], store->Frame->Luma[2 * r + field->Structure - 1]) << r;
        }
        EXPECT_EQ(field->Luma[-19] - field->Luma[-20], 96);
        EXPECT_EQ(field->Cb[-12] - 16,
                  s.fieldMargins + (field->Structure - 1) * s.fieldMarginBytes / 2 + 2 * 20 * 96);
    }
    EXPECT_NE(store->TopField->Luma[-1], store->BottomField->Luma[-1]);
    EXPECT_EQ(store->TopField->Mv[0][5], s.mv[0][9]);  // 4x4 row 5 of the top field: frame row 9
    EXPECT_EQ(store->BottomField->RefIdx[1][3],
              s.refIdx[1][7]);  // 8x8 row 3 of the bottom field: frame row 7
    EXPECT_EQ(store->BottomField->Height, 32);
}

TEST(PictureBufferTest, BordersReplicateTheEdgeSamples) {
    PictureGeometry geometry{16, 16, 8, 8, false};
    auto store = CreateFrameStore(geometry);
    ASSERT_TRUE(store);
    DecodedPicture& frame = *store->Frame;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            frame.Luma[y][x] = static_cast<uint8_t>(16 * y + x);
    ExtendPictureBorders(frame);
    EXPECT_EQ(frame.Luma[5][-24], 80);
    EXPECT_EQ(frame.Luma[5][15 + 24], 95);
    EXPECT_EQ(frame.Luma[-20][-24], 0);
    EXPECT_EQ(frame.Luma[15 + 20][15 + 24], 255);
}

// A reference frame of a stream with fields gives each field view margins of its own, extended from that
// field's first and last rows; the frame's margins keep the frame's edge rows.
TEST(PictureBufferTest, SplitFrameFillsEachFieldsOwnMargins) {
    PictureGeometry geometry{32, 64, 16, 32, true};
    auto store = CreateFrameStore(geometry);
    ASSERT_TRUE(store);
    DecodedPicture& frame = *store->Frame;
    frame.TopField = store->TopField.get();
    frame.BottomField = store->BottomField.get();
    frame.Reference = 1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            frame.Luma[y][x] = static_cast<uint8_t>(3 * y + x);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            frame.Cb[y][x] = frame.Cr[y][x] = static_cast<uint8_t>(5 * y + x);
    ExtendPictureBorders(frame);
    SplitFrameRows(frame, 0, 64);
    for (const DecodedPicture* field : {frame.TopField, frame.BottomField}) {
        const int parity = field->Structure - 1;
        EXPECT_EQ(field->Luma[-20][-24], 3 * parity) << parity;
        EXPECT_EQ(field->Luma[-1][31 + 24], 3 * parity + 31) << parity;
        EXPECT_EQ(field->Luma[32 + 19][-24], 3 * (62 + parity)) << parity;
        EXPECT_EQ(field->Luma[32][5], 3 * (62 + parity) + 5) << parity;
        EXPECT_EQ(field->Cr[-8][-16], 5 * parity) << parity;
        EXPECT_EQ(field->Cb[16 + 8][15 + 16], 5 * (30 + parity) + 15) << parity;
        EXPECT_EQ(field->Luma[7][-24], 3 * (14 + parity)) << parity;  // sides: the frame row's
    }
    EXPECT_EQ(frame.Luma[-1][4], 4);
    EXPECT_EQ(frame.Luma[64][4], 3 * 63 + 4);
}

// With no memory for the pictures of a sequence the slices that need them are refused; the decoder keeps
// working and decodes the stream once memory is back.
// Blocks come zero-filled and 16-byte aligned also where the memory of a freed, written block is handed out
// again: a small block (from the allocator's free lists) and a picture-sized one (from the system).
TEST(PictureBufferTest, BlocksAreZeroFilledWhenFreedMemoryComesBack) {
    for (const size_t bytes : {size_t{1000}, size_t{8} << 20}) {
        for (int round = 0; round < 2; ++round) {
            AlignedArray<uint8_t> block = AllocAlignedArray<uint8_t>(bytes);
            ASSERT_TRUE(block);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % 16, 0u);
            size_t nonzero = 0;
            for (size_t i = 0; i < bytes; ++i)
                nonzero += block[i] != 0;
            EXPECT_EQ(nonzero, 0u) << bytes << " bytes, round " << round;
            std::fill_n(block.get(), bytes, uint8_t{0xAB});
        }
    }
}

// A picture-sized block given back is kept for the next block of its length, which takes it zeroed again
// (where huge pages are usable: elsewhere such blocks come from the heap).
TEST(PictureBufferTest, AFreedPictureSizedBlockIsTakenAgainZeroed) {
    const size_t bytes = (size_t{3} << 20) + 1000;
    AlignedArray<uint8_t> block = AllocAlignedArray<uint8_t>(bytes);
    ASSERT_TRUE(block);
    const uint8_t* address = block.get();
    std::fill_n(block.get(), bytes, uint8_t{0xCD});
    block.reset();
    if (DecoderHugePagesUsable()) {
        EXPECT_GE(DecoderBlocksKeptBytes(), bytes);
    }
    block = AllocAlignedArray<uint8_t>(bytes);
    ASSERT_TRUE(block);
    if (DecoderHugePagesUsable()) {
        EXPECT_EQ(block.get(), address);
    }
    EXPECT_EQ(std::count(block.get(), block.get() + bytes, uint8_t{0}), static_cast<ptrdiff_t>(bytes));
}

// The flags of the mapping that holds `address`, from /proc/self/smaps ("VmFlags: rd wr mr ...").
std::string MappingFlags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &from, &to) == 2 && line.find(':') > 8) {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line + " ";
        }
    }
    return "";
}

// Picture planes are touched whole once a picture is decoded into them: a plane-sized block asks for huge
// pages (one fault per 2 MiB, not one per 4 KiB page); a small one stays on the heap.
TEST(PictureBufferTest, PictureSizedBlocksAskForHugePages) {
    AlignedArray<uint8_t> plane = AllocAlignedArray<uint8_t>(size_t{3} << 20);
    ASSERT_TRUE(plane);
    // Where the system has none to give (transparent huge pages off), planes stay on the heap.
    std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    std::getline(modes, mode);
    ASSERT_EQ(DecoderHugePagesUsable(), !mode.empty() && mode.find("[never]") == std::string::npos) << mode;
    EXPECT_EQ(MappingFlags(plane.get()).find(" hg ") != std::string::npos, DecoderHugePagesUsable())
        << MappingFlags(plane.get());
    AlignedArray<uint8_t> small = AllocAlignedArray<uint8_t>(4096);
    ASSERT_TRUE(small);
    EXPECT_EQ(MappingFlags(small.get()).find(" hg "), std::string::npos) << MappingFlags(small.get());
}

// A decoded picture writes its motion arrays as well as its planes: a store's arrays share its planes'
// mapping, so huge pages back them too instead of each array faulting page by page.
TEST(PictureBufferTest, AStoresMotionArraysShareItsPlanesHugePages) {
    auto store = CreateFrameStore(PictureGeometry{1920, 1088, 960, 544, false});
    ASSERT_TRUE(store);
    const PictureStorage& s = *store->Frame->storage;
    for (const void* part :
         {static_cast<const void*>(s.luma[0]), static_cast<const void*>(s.cr[0]),
          static_cast<const void*>(s.mv[1][0]), static_cast<const void*>(s.refId[0][0]),
          static_cast<const void*>(s.refIdx[1][0]), static_cast<const void*>(s.fieldMb[0])})
        EXPECT_EQ(MappingFlags(part).find(" hg ") != std::string::npos, DecoderHugePagesUsable())
            << MappingFlags(part);
    EXPECT_EQ(s.mv[1][1] - s.mv[1][0], 480);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mv[1][0]) % 16, 0u);
}

TEST(PictureBufferTest, DecodingSurvivesAllocationFailures) {
    for (int allowed : {0, 1, 7, 40, 200}) {
        SyntheticStream stream;
        stream.ParameterSets();
        stream.Slice(h264_test::Idr());
        stream.Slice(h264_test::Frame(1, 2));
        SyntheticSlice idr = h264_test::Idr();
        idr.idr_pic_id = 1;
        stream.Slice(idr);
        auto decoder = h264_test::NewDecoder();
        ASSERT_TRUE(decoder);
        const auto& units = stream.AccessUnits();
        {
            AllocationFailureScope scope(allowed);
            h264_test::DecodeUnit(*decoder, units[0]);
            h264_test::DecodeUnit(*decoder, units[1]);
        }
        h264_test::DecodeUnit(*decoder, units[2]);
        EXPECT_GE(h264_test::DrainAll(*decoder).size(), 1u) << allowed;
    }
}

}  // namespace
