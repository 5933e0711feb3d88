// The software H.264 decoder: the parameter-set stores and their activation, the walk over the NAL units of
// an access unit, picture start and finish, and the choice of the picture handed back.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodingContext.h"
#include "h264/front/RefPicManager.h"
#include "h264/front/VideoDecoder.h"
#include "h264/front/syntax/ParamSets.h"

struct NalUnit;

class H264Decoder {
  public:
    struct Params {
        int32_t threads = 0;            // -1, 0 or 1; kept (the decoder decodes on the caller's thread)
        int32_t outputDelaySwitch = 1;  // read by the manager of streams with fields
        PictureSizeCallback callback = nullptr;
        intptr_t callbackValue = 0;
    };

    // 0 with the decoder in out, or -1 (argument error or memory short).
    static int CreateSoftwareDecoder(const Params& params, std::unique_ptr<H264Decoder>& out);
    virtual ~H264Decoder() = default;

    // Decodes the NAL units of one access unit (its bytes are rewritten in place) and hands back at most one
    // picture; data null drains. 0, or the failure of a slice (the rest of the input is then dropped).
    int DecodeAccessUnit(AccessUnit& au);

    // Pictures a full buffer had to give up before they were output.
    int32_t LostPictures() const { return shared_.lostPictures; }
    // The state of a slice context (0 decodes on the caller's thread) and the reference manager, for
    // diagnostics and tests.
    const DecodingContext& Context(int index) const { return *contexts_[index]; }
    const ref_pic_manager* Manager() const { return manager_.get(); }
    // Every slice context reports its macroblocks to `observer` (null stops it).
    void SetMacroblockObserver(MacroblockObserver* observer) {
        for (auto& context : contexts_)
            context->observer = observer;
    }
    // The kernel table the decoder was created with (see KernelFeatureLevel).
    const DspKernels& Kernels() const { return kernels_; }

  private:
    explicit H264Decoder(const Params& params);
    int InitDecoder();

    int OnSeqParamSet(const NalUnit& unit);
    int OnPicParamSet(const NalUnit& unit);
    int ActivateParamSets(int32_t ppsId, DecodingContext& context);
    int ActivateSeqParamSet(const SeqParamSet& sps, DecodingContext& context);
    int DecodeSlice(const NalUnit& unit, DecodingContext& context);
    int StartPicture(DecodingContext& context);
    void FinishPicture(DecodingContext& context);
    void SelectOutput(AccessUnit& au);
    void HandOut(const OutputPicture& out, const SeqParamSet& sps, AccessUnit& au);
    void RetirePictureBuffer();
    void ForgetPictures();

    Params params_;
    DspKernels kernels_{};
    std::unique_ptr<ref_pic_manager> manager_;
    SeqParamSet managerSps_;  // the set manager_ was created for, kept for the cropping of its pictures
    // The buffer of the previous picture size while it still holds pictures waiting for output; they go out
    // (in output order) before any picture of the new size.
    std::unique_ptr<ref_pic_manager> retiring_;
    SeqParamSet retiringSps_;
    std::vector<SeqParamSet> spsStore_;
    std::vector<PicParamSet> ppsStore_;
    std::array<std::unique_ptr<DecodingContext>, 2> contexts_;
    const SeqParamSet* activeSps_ = nullptr;
    DpbShared shared_;
    int64_t pendingTimeStamp_ = -1;
    int32_t firstOutput_ = 1;
    int32_t kind_ = 0;
};
