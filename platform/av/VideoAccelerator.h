// The video accelerator interface of the H.264 hardware decoding path: the nine calls through which the host
// decoder hands a picture to whatever reconstructs it, and the byte layouts of what it hands over. The host
// parses and entropy-decodes; the accelerator receives per picture a BeginFrame, batches of compressed
// buffers (a picture-level record, macroblock command records, residual) executed in groups, and an EndFrame.
//
// Linux offers no such interface, so the decoder is written against this one; the recording accelerator
// (RecordingAccelerator.h) checks the calls and layouts and a software accelerator reconstructs pictures.
#pragma once

#include <cstdint>

// Results of the accelerator calls: 0 succeeds, anything else fails.
inline constexpr int32_t kAccelOk = 0;
inline constexpr int32_t kAccelFail = static_cast<int32_t>(0x80004005u);

// The one function code that Execute is called with: run the described buffers.
inline constexpr uint32_t kExecuteBuffersFunction = 0x01000000u;

// Compressed buffer types the H.264 path uses (an accelerator may offer more; at most kMaxCompBufferTypes).
enum CompBufferType : uint32_t {
    kPictureRecordBuffer = 1,  // the 16-byte picture-level record
    kMacroblockRecordBuffer = 2,
    kResidualBuffer = 3,
};
inline constexpr int kMaxCompBufferTypes = 21;
// Types whose last used buffer index the decoder keeps (0 to 18).
inline constexpr int kTrackedCompBufferTypes = 19;

// One entry per compressed buffer type, as the accelerator reports it. The decoder reads buffersOfType (how
// many buffers of the type exist) and bytesToAllocate (the size of one).
struct CompBufferInfo {
    uint32_t buffersOfType = 0;
    uint32_t bytesToAllocate = 0;
    uint32_t alignment = 0;
    uint32_t reserved[5] = {};
};

// BeginFrame's argument: the destination surface and, as input data, a pointer to its 32-bit index with a
// declared size of 2.
struct BeginFrameInfo {
    uint32_t destSurfaceIndex = 0;
    const void* inputData = nullptr;
    uint32_t inputDataSize = 0;
    void* outputData = nullptr;
    uint32_t outputDataSize = 0;
};

// EndFrame's argument: a pointer to the 32-bit surface index as miscellaneous data of declared size 2.
struct EndFrameInfo {
    uint32_t miscDataSize = 0;
    const void* miscData = nullptr;
};

// Describes one buffer of an execution: 40 bytes, ten little-endian 32-bit words in this order.
struct BufferDescription {
    uint32_t typeIndex = 0;
    uint32_t bufferIndex = 0;  // filled in by the submitting routine from the type's last acquired index
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
    uint32_t firstMbAddress = 0;
    uint32_t numMbsInBuffer = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint32_t reservedBits = 0;
};
static_assert(sizeof(BufferDescription) == 40, "the accelerator reads 40-byte descriptions");

// The companion of each description handed to Execute: which buffer and which bytes of it.
struct BufferInfo {
    uint32_t typeIndex = 0;
    uint32_t bufferIndex = 0;
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
};

// The picture-level record (buffer type 1): four little-endian 32-bit words.
struct PictureRecord {
    uint32_t surface = 0;    // surface index of the picture
    uint32_t structure = 0;  // kPictureFrame, kPictureMbaffFrame, kPictureTopField or kPictureBottomField
    uint32_t width = 0;      // PicWidthInMbs x 16
    uint32_t height = 0;     // PicHeightInMbs x 16: half the frame height for a field
};
static_assert(sizeof(PictureRecord) == 16, "the picture-level record is 16 bytes");
// Bits of PictureRecord::structure: 0x1 field picture, 0x2 bottom field, 0x4 MBAFF frame.
inline constexpr uint32_t kPictureFrame = 0, kPictureTopField = 1, kPictureBottomField = 3,
                          kPictureMbaffFrame = 4;

// The accelerator. Every call runs on the decoding thread. The decoder holds one counted reference (AddRef
// at setup, Release at destruction; see AcceleratorRef).
class VideoAccelerator {
  public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // With a null array: *count becomes the number of buffer types. Else fills up to *count entries.
    virtual int32_t GetInternalCompBufferInfo(uint32_t* count, CompBufferInfo* infos) = 0;
    virtual int32_t BeginFrame(const BeginFrameInfo& info) = 0;
    virtual int32_t EndFrame(const EndFrameInfo& info) = 0;
    // kAccelOk when buffer `index` of `type` may be written.
    virtual int32_t QueryRenderStatus(uint32_t type, uint32_t index, uint32_t flags) = 0;
    // kAccelOk with *buffer a writable block of bytesToAllocate bytes; the stride is not used by the decoder.
    virtual int32_t GetBuffer(uint32_t type, uint32_t index, bool readOnly, void** buffer,
                              int32_t* stride) = 0;
    virtual int32_t ReleaseBuffer(uint32_t type, uint32_t index) = 0;
    // function = kExecuteBuffersFunction; input = `count` descriptions (40 x count bytes); output = one
    // 32-bit status word (4 bytes); infos = `count` buffer infos.
    virtual int32_t Execute(uint32_t function, const void* input, uint32_t inputSize, void* output,
                            uint32_t outputSize, uint32_t count, const BufferInfo* infos) = 0;

  protected:
    ~VideoAccelerator() = default;
};

// Holds one counted reference to an accelerator: AddRef on taking it, Release on letting it go.
class AcceleratorRef {
  public:
    AcceleratorRef() = default;
    explicit AcceleratorRef(VideoAccelerator* accelerator) : accelerator_(accelerator) {
        if (accelerator_) accelerator_->AddRef();
    }
    ~AcceleratorRef() { Reset(); }
    AcceleratorRef(const AcceleratorRef&) = delete;
    AcceleratorRef& operator=(const AcceleratorRef&) = delete;
    AcceleratorRef(AcceleratorRef&& other) noexcept : accelerator_(other.accelerator_) {
        other.accelerator_ = nullptr;
    }
    AcceleratorRef& operator=(AcceleratorRef&& other) noexcept {
        if (this != &other) {
            Reset();
            accelerator_ = other.accelerator_;
            other.accelerator_ = nullptr;
        }
        return *this;
    }
    void Reset() {
        if (accelerator_) accelerator_->Release();
        accelerator_ = nullptr;
    }
    VideoAccelerator* get() const { return accelerator_; }
    VideoAccelerator* operator->() const { return accelerator_; }
    explicit operator bool() const { return accelerator_ != nullptr; }

  private:
    VideoAccelerator* accelerator_ = nullptr;
};
