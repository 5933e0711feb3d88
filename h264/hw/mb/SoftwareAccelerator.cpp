/*
 * Plays the accelerator's part in software, one frame at a time. BeginFrame forgets the last
 * picture record, a new record then sets the structure and, if needed, the surface size, and the
 * plane batches that follow are reconstructed into the frame or field it selects. EndFrame extends
 * the borders for later prediction. Refusals are collected as text through Fail and do not stop
 * the run.
 */
#include "h264/hw/mb/SoftwareAccelerator.h"

#include <cstring>

#include "h264/hw/mb/LittleEndian.h"
#include "h264/hw/mb/RecordReconstruction.h"

namespace h264_hw {
namespace {

// Each half goes through uint16_t before widening; otherwise a low half of 0x8000 or more would
// sign-extend over the high half.
uint32_t Word(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint16_t>(GetS16(bytes, at))) |
           (static_cast<uint32_t>(static_cast<uint16_t>(GetS16(bytes, at + 2))) << 16);
}

}  // namespace

SoftwareAccelerator::SoftwareAccelerator(std::vector<CompBufferInfo> bufferTypes,
                                         const PictureGeometry& geometry, uint32_t surfaces,
                                         const DspKernels& kernels)
    : RecordingAccelerator(std::move(bufferTypes)), geometry_(geometry), kernels_(kernels) {
    // Field views where fields can exist: frames of an even number of macroblock rows.
    geometry_.withFields = geometry.height % 32 == 0;
    // Widened before multiplying, so the product is not limited to 32 bits. This limit stays fixed
    // while geometry_ follows the stream.
    capacity_ = int64_t{geometry.width} * geometry.height;
    for (uint32_t i = 0; i < surfaces; ++i)
        surfaces_.push_back(CreateFrameStore(geometry_));
}

// Null for an index out of range and also for a slot whose store could not be created.
DecodedPicture* SoftwareAccelerator::MutableFrame(uint32_t surface) {
    if (surface >= surfaces_.size() || !surfaces_[surface]) return nullptr;
    return surfaces_[surface]->Frame.get();
}

// The field test comes first: the bit of value 2 tells bottom from top only once the structure is
// known to be a field.
DecodedPicture* SoftwareAccelerator::MutablePicture(uint32_t surface, uint32_t structure) {
    if (surface >= surfaces_.size() || !surfaces_[surface]) return nullptr;
    FrameStore& store = *surfaces_[surface];
    if (!(structure & kPictureTopField)) return store.Frame.get();
    return (structure & 2) ? store.BottomField.get() : store.TopField.get();
}

const DecodedPicture* SoftwareAccelerator::Frame(uint32_t surface) const {
    if (surface >= surfaces_.size() || !surfaces_[surface]) return nullptr;
    return surfaces_[surface]->Frame.get();
}

void SoftwareAccelerator::OnBeginFrame(uint32_t surface) {
    // Without this reset, batches of the new frame could run under the structure of the previous
    // one.
    haveRecord_ = false;
    if (!Frame(surface)) Fail("BeginFrame names surface " + std::to_string(surface) + " that does not exist");
}

void SoftwareAccelerator::OnEndFrame(uint32_t surface) {
    if (!MutableFrame(surface)) return;
    FrameStore& store = *surfaces_[surface];
    // Field views address their frame's rows: the borders of the views decoded (or, for a frame, of both)
    // and of the frame are extended, so that later pictures of either kind predict from it.
    const bool field = haveRecord_ && (structure_ & kPictureTopField);
    for (const int parity : {0, 1}) {
        if (!store.TopField || !store.BottomField) break;
        // A field picture extends just the view it decoded. With no record accepted, the surface
        // counts as a frame and both views are extended.
        if (field && parity != ((structure_ & 2) ? 1 : 0)) continue;
        ExtendPictureBorders(parity ? *store.BottomField : *store.TopField);
    }
    ExtendPictureBorders(*store.Frame);
}

// structure_ and haveRecord_ are set last, so a refused record never puts its own structure in
// force.
void SoftwareAccelerator::TakePictureRecord(const ExecutedBuffer& buffer, uint32_t surface) {
    if (buffer.bytes.size() != sizeof(PictureRecord)) return Fail("picture-level record of another size");
    const uint32_t recordSurface = Word(buffer.bytes, 0), structure = Word(buffer.bytes, 4);
    const auto width = static_cast<int32_t>(Word(buffer.bytes, 8));
    const auto height = static_cast<int32_t>(Word(buffer.bytes, 12));
    if (recordSurface != surface) return Fail("picture-level record names another surface than the frame");
    if (structure != kPictureFrame && structure != kPictureMbaffFrame && structure != kPictureTopField &&
        structure != kPictureBottomField)
        return Fail("a picture structure outside the vocabulary");
    const bool field = structure & kPictureTopField;
    // A field record carries the field's height: 544 rows stand for a frame of 1088.
    const int32_t frameHeight = field ? 2 * height : height;
    if (width != geometry_.width || frameHeight != geometry_.height) {
        // A sequence of another size: its pictures get surfaces of that size as they come to them (a
        // surface keeps a picture of the size before until it is decoded into again), within the memory
        // of the size the accelerator was made for.
        if (width <= 0 || frameHeight <= 0 || width % 16 != 0 || frameHeight % 16 != 0 ||
            int64_t{width} * frameHeight > capacity_)
            return Fail("picture of another size");
        // With capacity for 1920x1088 (2088960 samples), 1280x720 (921600) is accepted; 720 % 32
        // is 16, so its frames get no field views.
        geometry_ = {width, frameHeight, width / 2, frameHeight / 2, frameHeight % 32 == 0};
    }
    if (structure != kPictureFrame && !geometry_.withFields) return Fail("fields in frames without fields");
    const DecodedPicture* frame = MutableFrame(surface);
    if (frame && (frame->Width != geometry_.width || frame->Height != geometry_.height)) {
        // The whole store is replaced, so a pointer taken earlier from Frame for this surface must
        // not be kept across a change of size.
        surfaces_[surface] = CreateFrameStore(geometry_);
        if (!surfaces_[surface]) return Fail("no memory for a surface of the picture's size");
    }
    structure_ = structure;
    haveRecord_ = true;
}

void SoftwareAccelerator::OnExecute(const Execution& execution) {
    const auto& buffers = execution.buffers;
    if (buffers.size() == 1 && buffers[0].description.typeIndex == kPictureRecordBuffer)
        return TakePictureRecord(buffers[0], execution.surface);
    if (buffers.size() != 2 || buffers[0].description.typeIndex != kMacroblockRecordBuffer ||
        buffers[1].description.typeIndex != kResidualBuffer)
        return Fail("an execution that is neither a picture-level record nor records with their residual");
    // One count drives the walk through both streams, so the two descriptions have to agree.
    if (buffers[0].description.numMbsInBuffer != buffers[1].description.numMbsInBuffer)
        return Fail("records and residual of different macroblock counts");
    if (!MutableFrame(execution.surface)) return Fail("records for a surface that does not exist");
    if (!haveRecord_) return Fail("records before the picture-level record");
    DecodedPicture& picture = *MutablePicture(execution.surface, structure_);
    const auto surfaces = [this](int surface, int bottomField, int parity) -> const DecodedPicture* {
        // A bottom-field bit makes no sense for a frame reference and resolves to null. A negative
        // index turns into a huge unsigned one and is refused by the range check.
        if (parity == 0) return bottomField ? nullptr : MutableFrame(static_cast<uint32_t>(surface));
        // The offset is set again on each lookup because one field can serve macroblocks of both
        // parities: a top field (parity 1) predicting from a bottom field gets -2, the reverse
        // gets 2, equal parity 0.
        DecodedPicture* reference = MutablePicture(static_cast<uint32_t>(surface),
                                                   bottomField ? kPictureBottomField : kPictureTopField);
        // A field predicted from the field of the other parity moves its chroma vectors by a quarter
        // chroma sample (Table 8-10).
        if (reference)
            reference->ChromaMvOffset[0] = reference->Structure == parity ? 0 : (parity == 1 ? -2 : 2);
        return reference;
    };
    if (ReconstructPlaneBatch(kernels_, {buffers[0].bytes, buffers[1].bytes},
                              buffers[0].description.numMbsInBuffer, picture, surfaces, scratch_) != 0)
        Fail("a plane batch that could not be reconstructed");
}

}  // namespace h264_hw
