// A stand-in accelerator that reconstructs nothing: it hands out buffers of the sizes it was built with,
// records every call with the bytes of every executed buffer, and notes each breach of the calling rules
// (order of BeginFrame, buffers, Execute and EndFrame; buffer ownership; description layouts and sizes).
// Tests read the log, the executions and the breaches; the software accelerator reuses its bookkeeping.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/av/VideoAccelerator.h"

class RecordingAccelerator : public VideoAccelerator {
  public:
    // buffersOfType and bytesToAllocate per buffer type (index = type).
    explicit RecordingAccelerator(std::vector<CompBufferInfo> bufferTypes);
    // Types 1, 2 and 3 with `count` buffers each: 16 bytes, `recordBytes` and `residualBytes`.
    static std::vector<CompBufferInfo> StandardTypes(uint32_t count, uint32_t recordBytes,
                                                     uint32_t residualBytes);
    virtual ~RecordingAccelerator() = default;

    void AddRef() override;
    void Release() override;
    int32_t GetInternalCompBufferInfo(uint32_t* count, CompBufferInfo* infos) override;
    int32_t BeginFrame(const BeginFrameInfo& info) override;
    int32_t EndFrame(const EndFrameInfo& info) override;
    int32_t QueryRenderStatus(uint32_t type, uint32_t index, uint32_t flags) override;
    int32_t GetBuffer(uint32_t type, uint32_t index, bool readOnly, void** buffer, int32_t* stride) override;
    int32_t ReleaseBuffer(uint32_t type, uint32_t index) override;
    int32_t Execute(uint32_t function, const void* input, uint32_t inputSize, void* output,
                    uint32_t outputSize, uint32_t count, const BufferInfo* infos) override;

    // One executed buffer: its description and a copy of the bytes it described.
    struct ExecutedBuffer {
        BufferDescription description;
        std::vector<uint8_t> bytes;
    };
    // One Execute call: the surface of the open frame and the buffers in the order described.
    struct Execution {
        uint32_t surface = 0;
        std::vector<ExecutedBuffer> buffers;
    };

    // The calls in order, one word each: "Begin(s)", "End(s)", "Query(t,i)", "Get(t,i)", "Release(t,i)",
    // "Execute(t,t,...)" (the types of the described buffers). Reference counting is not logged.
    const std::vector<std::string>& Calls() const { return calls_; }
    // The calls joined with spaces, leaving out the Query and Get calls when `withAcquire` is false.
    std::string Transcript(bool withAcquire = false) const;
    const std::vector<Execution>& Executions() const { return executions_; }
    // Breaches of the calling rules, in the order they happened; empty for a well-behaved caller.
    const std::vector<std::string>& Breaches() const { return breaches_; }
    int References() const { return references_; }
    int FramesBegun() const { return framesBegun_; }
    int FramesEnded() const { return framesEnded_; }
    // Buffers obtained with GetBuffer and not yet released.
    int BuffersHeld() const;

    // Decides whether buffer (type, index) is busy for a QueryRenderStatus call; none is by default.
    void SetBusy(std::function<bool(uint32_t type, uint32_t index)> busy) { busy_ = std::move(busy); }
    // Result that Execute returns (kAccelOk by default).
    void SetExecuteResult(int32_t result) { executeResult_ = result; }

  protected:
    // Called for every well-formed execution, after it was recorded; the software accelerator decodes here.
    virtual void OnExecute(const Execution& /*execution*/) {}
    // Called at every BeginFrame and EndFrame with the surface index.
    virtual void OnBeginFrame(uint32_t /*surface*/) {}
    virtual void OnEndFrame(uint32_t /*surface*/) {}

  private:
    struct Buffer {
        std::vector<uint8_t> bytes;
        bool held = false;
        bool queried = false;
    };
    Buffer* Find(uint32_t type, uint32_t index);
    void Breach(std::string what);
    bool CheckExecution(const BufferDescription* descriptions, uint32_t count, const BufferInfo* infos);

    std::vector<CompBufferInfo> types_;
    std::vector<std::vector<Buffer>> buffers_;  // [type][index]
    std::vector<std::string> calls_;
    std::vector<Execution> executions_;
    std::vector<std::string> breaches_;
    std::function<bool(uint32_t, uint32_t)> busy_;
    int32_t executeResult_ = kAccelOk;
    int references_ = 0;
    bool frameOpen_ = false;
    uint32_t frameSurface_ = 0;
    int framesBegun_ = 0;
    int framesEnded_ = 0;
};
