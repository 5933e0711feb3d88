#include "h264/hw/mb/SoftwareAccelerator.h"

#include "h264/hw/mb/LittleEndian.h"
#include "h264/hw/mb/RecordReconstruction.h"

namespace h264_hw {
namespace {

uint32_t Word(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint16_t>(GetS16(bytes, at))) |
           (static_cast<uint32_t>(static_cast<uint16_t>(GetS16(bytes, at + 2))) << 16);
}

}  // namespace

SoftwareAccelerator::SoftwareAccelerator(std::vector<CompBufferInfo> bufferTypes,
                                         const PictureGeometry& geometry, uint32_t surfaces,
                                         const DspKernels& kernels)
    : RecordingAccelerator(std::move(bufferTypes)), geometry_(geometry), kernels_(kernels) {
    geometry_.withFields = false;
    for (uint32_t i = 0; i < surfaces; ++i)
        surfaces_.push_back(CreateFrameStore(geometry_));
}

DecodedPicture* SoftwareAccelerator::MutableFrame(uint32_t surface) {
    if (surface >= surfaces_.size() || !surfaces_[surface]) return nullptr;
    return surfaces_[surface]->Frame.get();
}

const DecodedPicture* SoftwareAccelerator::Frame(uint32_t surface) const {
    if (surface >= surfaces_.size() || !surfaces_[surface]) return nullptr;
    return surfaces_[surface]->Frame.get();
}

void SoftwareAccelerator::OnBeginFrame(uint32_t surface) {
    haveRecord_ = false;
    if (!Frame(surface)) Fail("BeginFrame names surface " + std::to_string(surface) + " that does not exist");
}

void SoftwareAccelerator::OnEndFrame(uint32_t surface) {
    if (DecodedPicture* frame = MutableFrame(surface)) ExtendPictureBorders(*frame);
}

void SoftwareAccelerator::TakePictureRecord(const ExecutedBuffer& buffer, uint32_t surface) {
    if (buffer.bytes.size() != sizeof(PictureRecord)) return Fail("picture-level record of another size");
    const uint32_t recordSurface = Word(buffer.bytes, 0), structure = Word(buffer.bytes, 4);
    const auto width = static_cast<int32_t>(Word(buffer.bytes, 8));
    const auto height = static_cast<int32_t>(Word(buffer.bytes, 12));
    if (recordSurface != surface) return Fail("picture-level record names another surface than the frame");
    if (structure != kPictureFrame) return Fail("only frame pictures are reconstructed");
    if (width != geometry_.width || height != geometry_.height) return Fail("picture of another size");
    haveRecord_ = true;
}

void SoftwareAccelerator::OnExecute(const Execution& execution) {
    const auto& buffers = execution.buffers;
    if (buffers.size() == 1 && buffers[0].description.typeIndex == kPictureRecordBuffer)
        return TakePictureRecord(buffers[0], execution.surface);
    if (buffers.size() != 2 || buffers[0].description.typeIndex != kMacroblockRecordBuffer ||
        buffers[1].description.typeIndex != kResidualBuffer)
        return Fail("an execution that is neither a picture-level record nor records with their residual");
    if (buffers[0].description.numMbsInBuffer != buffers[1].description.numMbsInBuffer)
        return Fail("records and residual of different macroblock counts");
    DecodedPicture* frame = MutableFrame(execution.surface);
    if (!frame) return Fail("records for a surface that does not exist");
    if (!haveRecord_) return Fail("records before the picture-level record");
    const auto surfaces = [this](int surface, int bottomField) -> const DecodedPicture* {
        return bottomField ? nullptr : MutableFrame(static_cast<uint32_t>(surface));
    };
    if (ReconstructPlaneBatch(kernels_, {buffers[0].bytes, buffers[1].bytes},
                              buffers[0].description.numMbsInBuffer, *frame, surfaces, scratch_) != 0)
        Fail("a plane batch that could not be reconstructed");
}

}  // namespace h264_hw
