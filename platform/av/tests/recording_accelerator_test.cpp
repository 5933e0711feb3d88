/*
 * Exercises the recording accelerator with a caller that keeps the calling rules and with callers
 * that break them. The helpers wrap the steps of a frame: begin, acquire a buffer by status query
 * and GetBuffer, execute one description, end. A correct frame must leave no breach and keep the
 * executed bytes, while a table of misuses must produce the matching message as the first breach.
 * The other tests cover type reporting, reference counting and busy buffers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/av/RecordingAccelerator.h"

namespace {

// Acquires buffer (type, index) the way a caller must: status first, then the buffer.
void* Acquire(RecordingAccelerator& accel, uint32_t type, uint32_t index) {
    void* out = nullptr;
    int32_t stride = -1;
    // EXPECT is needed because ASSERT macros return without a value and this function returns a
    // pointer; after a failure it carries on and may return null.
    EXPECT_EQ(accel.QueryRenderStatus(type, index, 0), kAccelOk);
    EXPECT_EQ(accel.GetBuffer(type, index, false, &out, &stride), kAccelOk);
    return out;
}

int32_t ExecuteOne(RecordingAccelerator& accel, BufferDescription d) {
    // The companion info is copied from the description, so the two agree and a test can put a
    // single wrong value in both.
    BufferInfo info{d.typeIndex, d.bufferIndex, d.dataOffset, d.dataSize};
    uint32_t status = 0;
    return accel.Execute(kExecuteBuffersFunction, &d, sizeof d, &status, sizeof status, 1, &info);
}

// The surface comes by reference so that the pointer handed over is to the caller's own variable,
// which outlives this call. The result is dropped, letting misuse cases continue after a refusal.
void Begin(RecordingAccelerator& accel, const uint32_t& surface) {
    accel.BeginFrame({surface, &surface, 2, nullptr, 0});
}

void End(RecordingAccelerator& accel, const uint32_t& surface) {
    accel.EndFrame({2, &surface});
}

TEST(RecordingAccelerator, RecordsAWellFormedFrameWithTheBytesExecuted) {
    RecordingAccelerator accel(RecordingAccelerator::StandardTypes(2, 64, 128));
    const uint32_t surface = 3;
    Begin(accel, surface);
    auto* bytes = static_cast<uint8_t*>(Acquire(accel, kPictureRecordBuffer, 0));
    const PictureRecord record{surface, kPictureBottomField, 320, 120};
    std::memcpy(bytes, &record, sizeof record);
    // The values follow the field order of BufferDescription: type, buffer index, offset 0, size
    // 16, then six unused words.
    EXPECT_EQ(ExecuteOne(accel, {kPictureRecordBuffer, 0, 0, 16, 0, 0, 0, 0, 0, 0}), kAccelOk);
    accel.ReleaseBuffer(kPictureRecordBuffer, 0);
    End(accel, surface);

    // The streamed message is evaluated just on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(accel.Breaches().empty()) << accel.Breaches().front();
    // The status query and GetBuffer leave no entry in the transcript; Release shows type, then
    // index.
    EXPECT_EQ(accel.Transcript(), "Begin(3) Execute(1) Release(1,0) End(3)");
    ASSERT_EQ(accel.Executions().size(), 1u);
    const auto& executed = accel.Executions()[0];
    EXPECT_EQ(executed.surface, 3u);
    ASSERT_EQ(executed.buffers[0].bytes.size(), 16u);
    PictureRecord seen;
    // The buffer was released before this point, so the record is read back from the bytes kept
    // with the execution.
    std::memcpy(&seen, executed.buffers[0].bytes.data(), sizeof seen);
    EXPECT_EQ(seen.structure, kPictureBottomField);
    EXPECT_EQ(seen.height, 120u);
}

TEST(RecordingAccelerator, CountsReferencesAndReportsItsTypes) {
    RecordingAccelerator accel(RecordingAccelerator::StandardTypes(4, 100, 200));
    uint32_t count = 0;
    ASSERT_EQ(accel.GetInternalCompBufferInfo(&count, nullptr), kAccelOk);
    EXPECT_EQ(count, 4u);
    CompBufferInfo infos[kMaxCompBufferTypes];
    // The count goes in as the capacity of the array, which is indexed by buffer type below.
    count = kMaxCompBufferTypes;
    accel.GetInternalCompBufferInfo(&count, infos);
    EXPECT_EQ(infos[kResidualBuffer].bytesToAllocate, 200u);
    EXPECT_EQ(infos[kMacroblockRecordBuffer].buffersOfType, 4u);
    {
        AcceleratorRef ref(&accel);
        EXPECT_EQ(accel.References(), 1);
    }
    EXPECT_EQ(accel.References(), 0);
    EXPECT_TRUE(accel.Breaches().empty());
}

// Each misuse a caller can make, and the breach the recorder must note for it.
struct Misuse {
    const char* name;
    std::function<void(RecordingAccelerator&)> act;
    const char* breach;
};

TEST(RecordingAccelerator, NotesEveryBreachOfTheCallingRules) {
    // Static storage lets the lambdas below bind references to these without capturing them, and
    // keeps the addresses valid for the whole test.
    static const uint32_t s0 = 0, s1 = 1;
    const Misuse cases[] = {
        {"second BeginFrame", [](auto& a) { Begin(a, s0), Begin(a, s1); }, "BeginFrame while frame"},
        {"EndFrame alone", [](auto& a) { End(a, s0); }, "EndFrame without BeginFrame"},
        {"EndFrame of another surface", [](auto& a) { Begin(a, s0), End(a, s1); }, "EndFrame names surface"},
        {"EndFrame holding a buffer", [](auto& a) { Begin(a, s0), Acquire(a, 2, 0), End(a, s0); },
         "EndFrame while buffers are held"},
        {"GetBuffer unqueried",
         [](auto& a) {
             void* out;
             a.GetBuffer(2, 0, false, &out, nullptr);
         },
         "without a successful QueryRenderStatus"},
        {"ReleaseBuffer not held", [](auto& a) { a.ReleaseBuffer(3, 1); },
         "ReleaseBuffer of a buffer not held"},
        {"Execute outside a frame",
         [](auto& a) {
             // Acquiring outside a frame must not itself count as a breach, since the check looks
             // at the first one recorded.
             Acquire(a, 1, 0);
             ExecuteOne(a, {1, 0, 0, 16, 0, 0, 0, 0, 0, 0});
         },
         "Execute outside BeginFrame/EndFrame"},
        {"Execute past the buffer",
         [](auto& a) {
             Begin(a, s0);
             Acquire(a, 2, 1);
             // One byte too many: the macroblock buffers are made with 64 bytes and the
             // description claims 65 from offset 0.
             ExecuteOne(a, {2, 1, 0, 65, 0, 0, 0, 0, 0, 0});
         },
         "data past the end"},
        {"Execute of a released buffer",
         [](auto& a) {
             Begin(a, s0);
             Acquire(a, 3, 0);
             a.ReleaseBuffer(3, 0);
             // Four bytes fit well within the 128-byte residual buffer, so the early release is
             // what is wrong here.
             ExecuteOne(a, {3, 0, 0, 4, 0, 0, 0, 0, 0, 0});
         },
         "Execute of a buffer not held"},
        {"picture record of 12 bytes",
         [](auto& a) {
             Begin(a, s0);
             Acquire(a, 1, 1);
             ExecuteOne(a, {1, 1, 0, 12, 0, 0, 0, 0, 0, 0});
         },
         "picture-level record is not 16 bytes"},
        {"a Release too many", [](auto& a) { a.Release(); }, "Release without a reference"},
    };
    for (const Misuse& misuse : cases) {
        // A fresh recorder for each case keeps breaches, open frames and held buffers from
        // carrying over.
        RecordingAccelerator accel(RecordingAccelerator::StandardTypes(2, 64, 128));
        misuse.act(accel);
        // The assertion guards the front() call below; a case without a breach ends the whole
        // test, so later cases do not run.
        ASSERT_FALSE(accel.Breaches().empty()) << misuse.name;
        EXPECT_NE(accel.Breaches().front().find(misuse.breach), std::string::npos)
            << misuse.name << ": " << accel.Breaches().front();
    }
}

TEST(RecordingAccelerator, BusyBuffersFailTheirStatusQuery) {
    RecordingAccelerator accel(RecordingAccelerator::StandardTypes(3, 64, 64));
    // Of the three type 2 buffers, 0 and 1 are busy and 2 is free; type 3 is unaffected.
    accel.SetBusy([](uint32_t type, uint32_t index) { return type == 2 && index != 2; });
    EXPECT_NE(accel.QueryRenderStatus(2, 0, 0), kAccelOk);
    EXPECT_EQ(accel.QueryRenderStatus(2, 2, 0), kAccelOk);
    EXPECT_EQ(accel.QueryRenderStatus(3, 0, 0), kAccelOk);
    // Asking about a busy buffer is allowed, so the failed query must leave no breach.
    EXPECT_TRUE(accel.Breaches().empty());
}

}  // namespace
