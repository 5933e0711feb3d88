/*
 * Collects macroblock records and residual data in host streams and sends them to the accelerator
 * in batches. Setup takes an accelerator and sizes the streams to its buffers; StartFrame opens a
 * picture, EnsureRoom and MacroblockAdded go before and after the writing of a macroblock, and
 * FinishFrame sends what is left and closes the picture. SubmitBatch sends luma, then chroma,
 * through SubmitPlane, with AcquireBuffer choosing the buffers and lastIndex_ carrying that choice
 * to the execute and release calls. A buffer that cannot be had sets damaged_ and the picture goes
 * on.
 */
#include "h264/hw/HwSubmitter.h"

#include <chrono>
#include <cstring>
#include <thread>

HwSubmitter::HwSubmitter()
    : sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

bool HwSubmitter::Setup(VideoAccelerator* accelerator, const CompBufferInfo* infos, int typeCount) {
    FinishFrame();  // a frame begun on the accelerator being let go is ended on it
    accelerator_.Reset();
    infos_.clear();
    // typeCount is a count and kResidualBuffer an index, so equality already means the entry is
    // absent. On this and the later failures accelerator_ stays empty, and StartFrame then marks
    // the picture damaged.
    if (!accelerator || !infos || typeCount <= static_cast<int>(kResidualBuffer)) return false;
    if (typeCount > kMaxCompBufferTypes) typeCount = kMaxCompBufferTypes;
    for (uint32_t type : {kPictureRecordBuffer, kMacroblockRecordBuffer, kResidualBuffer}) {
        if (infos[type].buffersOfType == 0) return false;
    }
    // SubmitPictureRecord copies a whole PictureRecord into such a buffer without checking its
    // size again.
    if (infos[kPictureRecordBuffer].bytesToAllocate < sizeof(PictureRecord)) return false;
    infos_.assign(infos, infos + typeCount);
    accelerator_ = AcceleratorRef(accelerator);
    for (HwBatch batch : {HwBatch::Intra, HwBatch::Motion}) {
        for (HwPlane plane : {HwPlane::Luma, HwPlane::Chroma}) {
            Records(batch, plane).Allocate(infos_[kMacroblockRecordBuffer].bytesToAllocate);
            Residual(batch, plane).Allocate(infos_[kResidualBuffer].bytesToAllocate);
        }
    }
    batchCount_ = {};
    return true;
}

int32_t HwSubmitter::AcquireBuffer(uint32_t type, void** out) {
    *out = nullptr;
    if (!accelerator_ || type >= infos_.size() || type >= lastIndex_.size()) return kAccelFail;
    const uint32_t n = infos_[type].buffersOfType;
    for (int pass = 0; pass < kHwAcquirePasses; ++pass) {
        for (uint32_t i = 1; i <= n; ++i) {
            // The search starts after the buffer used last and comes back to it at the end, since
            // that one is the likeliest to be still busy. With n = 4 and last index 2 it tries 3,
            // 0, 1, 2.
            const uint32_t candidate = (lastIndex_[type] + i) % n;
            if (accelerator_->QueryRenderStatus(type, candidate, 0) != kAccelOk) continue;
            int32_t stride = 0;
            if (accelerator_->GetBuffer(type, candidate, false, out, &stride) == kAccelOk && *out) {
                // ExecuteBuffers and the ReleaseBuffer calls find the buffer through this index,
                // so it changes only when one was really obtained.
                lastIndex_[type] = candidate;
                return kAccelOk;
            }
        }
        sleep_(kHwAcquireWaitMs);
    }
    *out = nullptr;
    return kAccelFail;
}

int32_t HwSubmitter::ExecuteBuffers(BufferDescription* descriptions, uint32_t count) {
    std::array<BufferInfo, 4> infos{};
    if (count > infos.size()) return kAccelFail;
    for (uint32_t k = 0; k < count; ++k) {
        BufferDescription& d = descriptions[k];
        // Callers leave bufferIndex at 0 and the buffer acquired last for the type is filled in
        // here, so no other buffer of that type may be acquired between writing one and executing
        // it.
        d.bufferIndex = LastIndex(d.typeIndex);
        infos[k] = {d.typeIndex, d.bufferIndex, d.dataOffset, d.dataSize};
    }
    uint32_t status = 0;
    return accelerator_->Execute(kExecuteBuffersFunction, descriptions,
                                 static_cast<uint32_t>(sizeof(BufferDescription) * count), &status,
                                 sizeof status, count, infos.data());
}

void HwSubmitter::StartFrame(const PictureRecord& record) {
    picture_ = record;
    for (HwHostStream& stream : streams_)
        stream.Clear();
    batchCount_ = {};
    damaged_ = !accelerator_;
    recordSent_ = false;
    frameOpen_ = static_cast<bool>(accelerator_);
    if (!frameOpen_) return;  // no accelerator took the setup: nothing can be drawn
    const uint32_t surface = record.surface;
    accelerator_->BeginFrame({surface, &surface, 2, nullptr, 0});
}

void HwSubmitter::FinishFrame() {
    if (!frameOpen_) return;
    // A picture that ended before either batch filled (cut short, damaged) has sent no picture-level
    // record yet: the accelerator cannot place records without one.
    if (!recordSent_ && (BatchCount(HwBatch::Motion) > 0 || BatchCount(HwBatch::Intra) > 0))
        SubmitPictureRecord();
    // Motion goes before intra: intra macroblocks may predict from neighbouring motion macroblocks
    // of the same picture, while motion blocks read from other pictures.
    if (BatchCount(HwBatch::Motion) > 0) SubmitBatch(HwBatch::Motion);
    if (BatchCount(HwBatch::Intra) > 0) SubmitBatch(HwBatch::Intra);
    const uint32_t surface = picture_.surface;
    accelerator_->EndFrame({2, &surface});
    frameOpen_ = false;
}

int32_t HwSubmitter::SubmitPictureRecord() {
    previousIntra = 0;
    void* buffer = nullptr;
    const int32_t acquired = AcquireBuffer(kPictureRecordBuffer, &buffer);
    if (acquired != kAccelOk) {
        // recordSent_ is not set on this path, so if no earlier record went out, FinishFrame tries
        // again for macroblocks still waiting.
        damaged_ = true;
        return acquired;
    }
    std::memcpy(buffer, &picture_, sizeof picture_);
    BufferDescription description{kPictureRecordBuffer, 0, 0, sizeof(PictureRecord), 0, 0, 0, 0, 0, 0};
    const int32_t result = ExecuteBuffers(&description, 1);
    accelerator_->ReleaseBuffer(kPictureRecordBuffer, LastIndex(kPictureRecordBuffer));
    recordSent_ = true;
    return result;
}

int32_t HwSubmitter::SubmitPlane(HwBatch batch, HwPlane plane) {
    void* records = nullptr;
    const int32_t gotRecords = AcquireBuffer(kMacroblockRecordBuffer, &records);
    if (gotRecords != kAccelOk) return gotRecords;
    void* residual = nullptr;
    const int32_t gotResidual = AcquireBuffer(kResidualBuffer, &residual);
    if (gotResidual != kAccelOk) {
        // Give the record buffer back unexecuted, or the accelerator would count it as in use for good.
        accelerator_->ReleaseBuffer(kMacroblockRecordBuffer, LastIndex(kMacroblockRecordBuffer));
        return gotResidual;
    }
    const HwHostStream& recordStream = Records(batch, plane);
    const HwHostStream& residualStream = Residual(batch, plane);
    // Each stream has the size of the buffer it goes into (Setup), so the copies stay inside them.
    std::memcpy(records, recordStream.Data(), recordStream.Fill());
    std::memcpy(residual, residualStream.Data(), residualStream.Fill());
    const auto count = static_cast<uint32_t>(BatchCount(batch));
    BufferDescription descriptions[2] = {
        {kMacroblockRecordBuffer, 0, 0, static_cast<uint32_t>(recordStream.Fill()), 0, count, 0, 0, 0, 0},
        {kResidualBuffer, 0, 0, static_cast<uint32_t>(residualStream.Fill()), 0, count, 0, 0, 0, 0},
    };
    ExecuteBuffers(descriptions, 2);
    accelerator_->ReleaseBuffer(kMacroblockRecordBuffer, LastIndex(kMacroblockRecordBuffer));
    return accelerator_->ReleaseBuffer(kResidualBuffer, LastIndex(kResidualBuffer));
}

int32_t HwSubmitter::SubmitBatch(HwBatch batch) {
    int32_t result = SubmitPlane(batch, HwPlane::Luma);
    if (result == kAccelOk) result = SubmitPlane(batch, HwPlane::Chroma);
    // Sent or not, the batch starts empty again: a batch whose buffers never come free would otherwise grow
    // past its streams. A lost batch leaves the picture damaged.
    if (result != kAccelOk) damaged_ = true;
    DropBatch(batch);
    return result;
}

void HwSubmitter::DropBatch(HwBatch batch) {
    for (HwPlane plane : {HwPlane::Luma, HwPlane::Chroma}) {
        Records(batch, plane).Clear();
        Residual(batch, plane).Clear();
    }
    batchCount_[static_cast<int>(batch)] = 0;
}

void HwSubmitter::SubmitFull(HwBatch batch) {
    SubmitPictureRecord();
    // A full intra batch pushes out the waiting motion macroblocks first, to keep the order
    // FinishFrame uses. A full motion batch goes alone and leaves the intra ones collecting.
    if (batch == HwBatch::Intra && BatchCount(HwBatch::Motion) > 0) SubmitBatch(HwBatch::Motion);
    SubmitBatch(batch);
}

void HwSubmitter::MacroblockAdded(HwBatch batch) {
    // The macroblock's data must already be in the streams, since reaching capacity_ sends and
    // clears them at once.
    if (++batchCount_[static_cast<int>(batch)] >= capacity_) SubmitFull(batch);
}

// Meant to run before the macroblock's bytes are written. If one of the four streams is short, a
// batch that holds macroblocks is sent and the test repeated on the emptied streams: with 100
// bytes of room and 120 needed, it then passes if the whole stream holds at least 120. False means
// the macroblock does not fit even then.
bool HwSubmitter::EnsureRoom(HwBatch batch, const HwMacroblockBytes& bytes) {
    auto fits = [&] {
        return Records(batch, HwPlane::Luma).Room() >= bytes.lumaRecords &&
               Residual(batch, HwPlane::Luma).Room() >= bytes.lumaResidual &&
               Records(batch, HwPlane::Chroma).Room() >= bytes.chromaRecords &&
               Residual(batch, HwPlane::Chroma).Room() >= bytes.chromaResidual;
    };
    if (fits()) return true;
    if (BatchCount(batch) > 0) SubmitFull(batch);
    if (fits()) return true;
    damaged_ = true;
    return false;
}
