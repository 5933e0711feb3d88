/*
 * Plays the accelerator's part for a caller: it lends out plain memory buffers, logs the calls and
 * checks them against the calling rules. A frame runs from BeginFrame through QueryRenderStatus
 * and GetBuffer for each buffer, Execute while they are held, and ReleaseBuffer to EndFrame. The
 * held and queried flags of a buffer and the open-frame state link these calls. A broken rule adds
 * a text to the breach list; some breaches let the call go on, while those that leave no usable
 * buffer or description make it fail.
 */
#include "platform/av/RecordingAccelerator.h"

#include <algorithm>
#include <cstring>

namespace {

std::string Pair(const char* name, uint32_t a, uint32_t b) {
    return std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

uint32_t ReadSurfaceWord(const void* data) {
    // Copies four bytes, so the data need not be aligned but must hold a full 32-bit word, even
    // though callers declare its size as 2.
    uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

RecordingAccelerator::RecordingAccelerator(std::vector<CompBufferInfo> bufferTypes)
    : types_(std::move(bufferTypes)) {
    // A type's number is its index here, so trimming drops the highest types.
    if (types_.size() > kMaxCompBufferTypes) types_.resize(kMaxCompBufferTypes);
    for (const CompBufferInfo& info : types_) {
        std::vector<Buffer> ofType(info.buffersOfType);
        for (Buffer& buffer : ofType)
            buffer.bytes.assign(info.bytesToAllocate, 0);
        // The vectors keep their size after construction, so pointers given out by Find and
        // GetBuffer stay valid while the object lives.
        buffers_.push_back(std::move(ofType));
    }
}

std::vector<CompBufferInfo> RecordingAccelerator::StandardTypes(uint32_t count, uint32_t recordBytes,
                                                                uint32_t residualBytes) {
    // Type numbers serve as indices, so entry 0 exists but is left at its default.
    std::vector<CompBufferInfo> types(4);
    types[kPictureRecordBuffer] = {count, sizeof(PictureRecord), 0, {}};
    types[kMacroblockRecordBuffer] = {count, recordBytes, 0, {}};
    types[kResidualBuffer] = {count, residualBytes, 0, {}};
    return types;
}

void RecordingAccelerator::AddRef() {
    ++references_;
}

void RecordingAccelerator::Release() {
    if (references_ <= 0) Breach("Release without a reference");
    // Nothing is destroyed at zero, and an extra Release takes the count below it, which
    // References then shows.
    --references_;
}

int32_t RecordingAccelerator::GetInternalCompBufferInfo(uint32_t* count, CompBufferInfo* infos) {
    if (!count) return kAccelFail;
    // Meant for two steps: a call without infos reports the number of types, the next fills the
    // array. A caller with room for 2 of 4 types gets 2 entries and a count of 2.
    if (!infos) {
        *count = static_cast<uint32_t>(types_.size());
        return kAccelOk;
    }
    *count = std::min<uint32_t>(*count, static_cast<uint32_t>(types_.size()));
    std::copy_n(types_.begin(), *count, infos);
    return kAccelOk;
}

int32_t RecordingAccelerator::BeginFrame(const BeginFrameInfo& info) {
    calls_.push_back("Begin(" + std::to_string(info.destSurfaceIndex) + ")");
    if (frameOpen_) Breach("BeginFrame while frame " + std::to_string(frameSurface_) + " is open");
    if (info.inputDataSize != 2 || !info.inputData ||
        ReadSurfaceWord(info.inputData) != info.destSurfaceIndex)
        Breach("BeginFrame input is not the surface index word of declared size 2");
    // A breach does not stop the frame: the new surface replaces one still open, so later checks
    // compare against the latest BeginFrame.
    frameOpen_ = true;
    frameSurface_ = info.destSurfaceIndex;
    ++framesBegun_;
    OnBeginFrame(info.destSurfaceIndex);
    return kAccelOk;
}

int32_t RecordingAccelerator::EndFrame(const EndFrameInfo& info) {
    // Missing data is replaced by ~0u, so the log then reads End(4294967295).
    const uint32_t surface = info.miscData ? ReadSurfaceWord(info.miscData) : ~0u;
    calls_.push_back("End(" + std::to_string(surface) + ")");
    if (info.miscDataSize != 2 || !info.miscData) Breach("EndFrame data is not a surface index of size 2");
    if (!frameOpen_) {
        Breach("EndFrame without BeginFrame");
    } else if (surface != frameSurface_) {
        Breach("EndFrame names surface " + std::to_string(surface) + ", the open frame is " +
               std::to_string(frameSurface_));
    }
    if (BuffersHeld() != 0) Breach("EndFrame while buffers are held");
    // Closed whatever was found above, so one bad EndFrame does not make the next BeginFrame a
    // breach as well.
    frameOpen_ = false;
    ++framesEnded_;
    OnEndFrame(surface);
    return kAccelOk;
}

RecordingAccelerator::Buffer* RecordingAccelerator::Find(uint32_t type, uint32_t index) {
    if (type >= buffers_.size() || index >= buffers_[type].size()) return nullptr;
    return &buffers_[type][index];
}

int32_t RecordingAccelerator::QueryRenderStatus(uint32_t type, uint32_t index, uint32_t flags) {
    calls_.push_back(Pair("Query", type, index));
    Buffer* buffer = Find(type, index);
    if (!buffer) {
        Breach(Pair("QueryRenderStatus of a buffer that does not exist", type, index));
        return kAccelFail;
    }
    if (flags != 0) Breach("QueryRenderStatus with flags");
    // Being held or busy is an ordinary refusal and no breach; the caller may ask again.
    if (buffer->held || (busy_ && busy_(type, index))) return kAccelFail;
    // Good for one GetBuffer, which clears it.
    buffer->queried = true;
    return kAccelOk;
}

int32_t RecordingAccelerator::GetBuffer(uint32_t type, uint32_t index, bool readOnly, void** out,
                                        int32_t* stride) {
    calls_.push_back(Pair("Get", type, index));
    Buffer* buffer = Find(type, index);
    if (!buffer || !out) {
        Breach(Pair("GetBuffer of a buffer that does not exist", type, index));
        return kAccelFail;
    }
    if (readOnly) Breach("GetBuffer read-only");
    if (buffer->held) {
        Breach(Pair("GetBuffer of a buffer already held", type, index));
        return kAccelFail;
    }
    // Noted but not refused, unlike a request for a buffer that is missing or already held.
    if (!buffer->queried) Breach(Pair("GetBuffer without a successful QueryRenderStatus", type, index));
    buffer->held = true;
    buffer->queried = false;
    *out = buffer->bytes.data();
    if (stride) *stride = 0;
    return kAccelOk;
}

int32_t RecordingAccelerator::ReleaseBuffer(uint32_t type, uint32_t index) {
    calls_.push_back(Pair("Release", type, index));
    Buffer* buffer = Find(type, index);
    if (!buffer || !buffer->held) {
        Breach(Pair("ReleaseBuffer of a buffer not held", type, index));
        return kAccelFail;
    }
    buffer->held = false;
    return kAccelOk;
}

bool RecordingAccelerator::CheckExecution(const BufferDescription* descriptions, uint32_t count,
                                          const BufferInfo* infos) {
    // Checking goes on after a fault, so one call can report several breaches; only a missing or
    // unheld buffer skips the rest of its own checks.
    bool wellFormed = true;
    for (uint32_t k = 0; k < count; ++k) {
        const BufferDescription& d = descriptions[k];
        const BufferInfo& info = infos[k];
        if (d.typeIndex != info.typeIndex || d.bufferIndex != info.bufferIndex ||
            d.dataOffset != info.dataOffset || d.dataSize != info.dataSize) {
            Breach("Execute: description " + std::to_string(k) + " and its buffer info differ");
            wellFormed = false;
        }
        const Buffer* buffer = Find(d.typeIndex, d.bufferIndex);
        if (!buffer || !buffer->held) {
            Breach(Pair("Execute of a buffer not held", d.typeIndex, d.bufferIndex));
            wellFormed = false;
            continue;
        }
        // Added in 64 bits because a 32-bit sum could wrap and pass: offset 4294967280 with size
        // 32 would come out as 16.
        if (uint64_t{d.dataOffset} + d.dataSize > buffer->bytes.size()) {
            Breach(Pair("Execute: data past the end of buffer", d.typeIndex, d.bufferIndex));
            wellFormed = false;
        }
        if (d.typeIndex == kPictureRecordBuffer &&
            (d.dataOffset != 0 || d.dataSize != sizeof(PictureRecord))) {
            Breach("Execute: a picture-level record is not 16 bytes at offset 0");
            wellFormed = false;
        }
    }
    return wellFormed;
}

int32_t RecordingAccelerator::Execute(uint32_t function, const void* input, uint32_t inputSize, void* output,
                                      uint32_t outputSize, uint32_t count, const BufferInfo* infos) {
    std::vector<BufferDescription> descriptions(count);
    if (input && count > 0) std::memcpy(descriptions.data(), input, sizeof(BufferDescription) * count);
    std::string call = "Execute(";
    for (uint32_t k = 0; k < count; ++k)
        call += (k ? "," : "") + std::to_string(descriptions[k].typeIndex);
    // Logged before the checks, so refused calls appear in the log too.
    calls_.push_back(call + ")");

    bool wellFormed = true;
    auto require = [&](bool condition, const char* what) {
        if (!condition) {
            Breach(what);
            wellFormed = false;
        }
    };
    require(function == kExecuteBuffersFunction, "Execute with another function code");
    require(frameOpen_, "Execute outside BeginFrame/EndFrame");
    require(input && inputSize == sizeof(BufferDescription) * count,
            "Execute: input is not 40 bytes a buffer");
    require(output && outputSize == sizeof(uint32_t), "Execute: output is not one 32-bit word");
    require(infos && count > 0, "Execute without buffers");
    // The order matters: CheckExecution reads infos, which may be null when a requirement above
    // failed.
    if (!wellFormed || !CheckExecution(descriptions.data(), count, infos)) return kAccelFail;

    Execution execution;
    execution.surface = frameSurface_;
    for (const BufferDescription& d : descriptions) {
        // The bytes are copied because the caller may overwrite the buffer later; offset 16 with
        // size 32 takes bytes 16 to 47.
        const auto& bytes = buffers_[d.typeIndex][d.bufferIndex].bytes;
        execution.buffers.push_back(
            {d, {bytes.begin() + d.dataOffset, bytes.begin() + d.dataOffset + d.dataSize}});
    }
    executions_.push_back(std::move(execution));
    uint32_t status = 0;
    std::memcpy(output, &status, sizeof status);
    // The reference is good only until the next execution is recorded, as growing the vector may
    // move the element.
    OnExecute(executions_.back());
    // A failure set through SetExecuteResult is returned only here, after the execution was
    // recorded and passed to OnExecute.
    return executeResult_;
}

int RecordingAccelerator::BuffersHeld() const {
    int held = 0;
    for (const auto& ofType : buffers_)
        held += static_cast<int>(
            std::count_if(ofType.begin(), ofType.end(), [](const Buffer& b) { return b.held; }));
    return held;
}

std::string RecordingAccelerator::Transcript(bool withAcquire) const {
    std::string text;
    for (const std::string& call : calls_) {
        // rfind at position 0 tests for a prefix; of the logged names only the one for GetBuffer
        // begins with Get.
        if (!withAcquire && (call.rfind("Query", 0) == 0 || call.rfind("Get", 0) == 0)) continue;
        if (!text.empty()) text += ' ';
        text += call;
    }
    return text;
}

void RecordingAccelerator::Breach(std::string what) {
    breaches_.push_back(std::move(what));
}
