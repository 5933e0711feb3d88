// The host side of the hardware path as far as it stands on the software decoder's parse: every parsed
// macroblock is described and written through the hardware path's submitter (batches, picture-level
// records, BeginFrame/EndFrame) to the software accelerator, which reconstructs the pictures on its own
// surfaces. At the end of each picture the accelerator's frame is compared with the software decoder's
// (before deblocking, so the streams checked this way have the filter off).
#pragma once

#include <string>
#include <vector>

#include "h264/hw/HwSubmitter.h"
#include "h264/hw/mb/SoftwareAccelerator.h"
#include "h264/hw/mb/tests/RecordedReconstruction.h"

namespace h264_hw_test {

struct PictureTally {
    int pictures = 0, identical = 0, unsent = 0;
    std::string firstDifference;
};

class AcceleratedDecoding final : public MacroblockObserver {
  public:
    static constexpr uint32_t kSurfaces = 24;

    AcceleratedDecoding(const DspKernels& kernels, const PictureGeometry& geometry)
        : accelerator_(RecordingAccelerator::StandardTypes(3, 64 * 1024, 96 * 1024), geometry, kSurfaces,
                       kernels) {
        const std::vector<CompBufferInfo> types =
            RecordingAccelerator::StandardTypes(3, 64 * 1024, 96 * 1024);
        submitter_.Setup(&accelerator_, types.data(), static_cast<int>(types.size()));
        submitter_.SetCapacityFor((geometry.width / 16) * (geometry.height / 16));
    }
    PictureTally tally;
    const SoftwareAccelerator& Accelerator() const { return accelerator_; }

    void Parsed(const DecodingContext& c) override {
        const auto identifier = [this](const DecodedPicture* entry) {
            return static_cast<uint8_t>(4 * Surface(entry));
        };
        if (c.macroblocksDecoded == 0) {
            const DecodedPicture& p = *c.picture;
            submitter_.StartFrame({Surface(&p), kPictureFrame, static_cast<uint32_t>(p.Width),
                                   static_cast<uint32_t>(p.Height)});
        }
        const HostView v = ViewOf(c, identifier);
        if (SendMacroblock({v.hw, v.motion}, c.macroblocks->mb.work.coefficients, v.lists, v.weights,
                           submitter_, false, nullptr, v.implicitPairs) != 0)
            ++tally.unsent;
    }

    void Reconstructed(const DecodingContext& c) override {
        if (c.macroblocksDecoded + 1 < c.slice.geometry.PicSizeInMbs) return;
        submitter_.FinishFrame();
        ++tally.pictures;
        const DecodedPicture* mine = accelerator_.Frame(Surface(c.picture));
        bool same = mine != nullptr;
        for (int mbY = 0; same && mbY < c.picture->Height / 16; ++mbY)
            for (int mbX = 0; same && mbX < c.picture->Width / 16; ++mbX)
                if (MacroblockSamples(*mine, mbX, mbY) != MacroblockSamples(*c.picture, mbX, mbY)) {
                    same = false;
                    if (tally.firstDifference.empty())
                        tally.firstDifference = "picture " + std::to_string(tally.pictures - 1) +
                                                " macroblock (" + std::to_string(mbX) + ", " +
                                                std::to_string(mbY) + ")";
                }
        tally.identical += same;
    }

  private:
    // A surface per frame of the software decoder's picture buffer, kept for the decoder's life.
    uint32_t Surface(const DecodedPicture* picture) {
        auto at = std::find(frames_.begin(), frames_.end(), picture);
        if (at == frames_.end()) at = frames_.insert(frames_.end(), picture);
        return static_cast<uint32_t>(at - frames_.begin());
    }

    SoftwareAccelerator accelerator_;
    HwSubmitter submitter_;
    std::vector<const DecodedPicture*> frames_;
};

}  // namespace h264_hw_test
