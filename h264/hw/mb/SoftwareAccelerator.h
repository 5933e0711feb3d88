// The software accelerator: what stands in the video accelerator's place on a machine without one. It keeps
// the recording accelerator's bookkeeping and checks (calls, buffers, layouts) and reconstructs every picture
// from what it is handed: the picture-level record selects the surface's frame or field, each execution of
// a records buffer with its residual buffer is one plane batch (see RecordReconstruction.h), and EndFrame
// extends the picture's borders so that later pictures may predict from it. It does not deblock: the
// records carry no quantiser or filter settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodedPicture.h"
#include "h264/front/InterPrediction.h"
#include "platform/av/RecordingAccelerator.h"

namespace h264_hw {

class SoftwareAccelerator final : public RecordingAccelerator {
  public:
    // `surfaces` frames of the geometry, each with its two field views (planes of their own) when the
    // height allows fields, reconstructed with the kernels; buffer types as the recording accelerator takes
    // them. Pictures of another size no larger than the geometry get surfaces of their size.
    SoftwareAccelerator(std::vector<CompBufferInfo> bufferTypes, const PictureGeometry& geometry,
                        uint32_t surfaces, const DspKernels& kernels);

    // The frame on a surface; null for an index beyond the surfaces.
    const DecodedPicture* Frame(uint32_t surface) const;
    // Executions that could not be carried out, each with its reason.
    const std::vector<std::string>& Failures() const { return failures_; }

  protected:
    void OnExecute(const Execution& execution) override;
    void OnBeginFrame(uint32_t surface) override;
    void OnEndFrame(uint32_t surface) override;

  private:
    void Fail(std::string what) { failures_.push_back(std::move(what)); }
    void TakePictureRecord(const ExecutedBuffer& buffer, uint32_t surface);
    DecodedPicture* MutableFrame(uint32_t surface);
    // The frame or field view of a surface a picture record's structure names.
    DecodedPicture* MutablePicture(uint32_t surface, uint32_t structure);

    PictureGeometry geometry_;  // of the pictures decoded last
    int64_t capacity_ = 0;      // luma samples of a surface at the size the accelerator was made for
    std::vector<std::unique_ptr<FrameStore>> surfaces_;
    const DspKernels& kernels_;
    InterScratch scratch_{};
    bool haveRecord_ = false;             // a picture-level record named the open frame's surface
    uint32_t structure_ = kPictureFrame;  // of the open frame's picture-level record
    std::vector<std::string> failures_;
};

}  // namespace h264_hw
