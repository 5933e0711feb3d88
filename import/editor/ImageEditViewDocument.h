// What the image edit view asks of its edit document: the photo's images (preview, working, result,
// committed), the queue of adjustments and the one level of Apply and Cancel. CDirectEditDocument runs each
// adjustment at once on the calling thread; the threaded document of the editor sits behind the same
// interface.
#pragma once

#include <memory>

#include "media/image/ImgBlock.h"

class CMediaRecord;

// Adjustment codes of the edit document's queue, and the view's own blur and sharpen.
inline constexpr int kOpBrightnessWhiteness = 1;
inline constexpr int kOpFlattenBrightness = 2;
inline constexpr int kOpColorSaturationSlider = 64;  // the upper colour slider drives the intensity filter
inline constexpr int kOpColorIntensitySlider = 128;  // and the middle one the saturation filter
inline constexpr int kOpColorBalance = 256;
inline constexpr int kOpBlurSharpen = 512;

// Tools of the edit pane the document's Apply and Cancel depend on.
inline constexpr int kToolRedEye = 104;
inline constexpr int kToolCrop = 105;
inline constexpr int kToolResize = 106;

// The values of one queued adjustment.
struct EditAdjustment {
    int code = 0;
    double brightnessCurve[9] = {};
    double whitenessCurve[9] = {};
    double strength = 0;
    int levels[3] = {50, 50, 50};
};

// Runs the filter of an adjustment from source into target (same size); 1 when done.
int RunAdjustment(const EditAdjustment& adjustment, CImgBlock* target, CImgBlock* source);

class IEditViewDocument {
  public:
    virtual ~IEditViewDocument() = default;
    // Drops every image and makes the document edit the medium (kept by the caller).
    virtual void SetMedia(const CMediaRecord* media) = 0;
    // The result, else the working image; with a size, a preview larger than it in both directions may
    // serve before the full decode. Owned by the document; null when nothing could be loaded.
    virtual CImgBlock* GetImage(int width, int height) = 0;
    // After the document is idle: the result of the newest adjustment (null none) and the working image.
    virtual CImgBlock* Result() = 0;
    virtual CImgBlock* Working() = 0;
    virtual void WaitIdle() = 0;
    // The view's own output (blur or sharpen, crop, resize) becomes the result.
    virtual void SetResult(std::unique_ptr<CImgBlock> image) = 0;
    virtual void Queue(const EditAdjustment& adjustment) = 0;
    // Apply and Cancel with the edit pane's current tool.
    virtual void Commit(int tool) = 0;
    virtual void Revert(int tool) = 0;
};

// The document without a thread: adjustments run as they are queued.
class CDirectEditDocument : public IEditViewDocument {
  public:
    void SetMedia(const CMediaRecord* media) override;
    CImgBlock* GetImage(int width, int height) override;
    CImgBlock* Result() override { return m_result.get(); }
    CImgBlock* Working() override { return m_working.get(); }
    void WaitIdle() override {}
    void SetResult(std::unique_ptr<CImgBlock> image) override { m_result = std::move(image); }
    void Queue(const EditAdjustment& adjustment) override;
    void Commit(int tool) override;
    void Revert(int tool) override;

  private:
    void EnsureWorkingImage();

    const CMediaRecord* m_media = nullptr;
    std::unique_ptr<CImgBlock> m_working;
    std::unique_ptr<CImgBlock> m_result;
    std::unique_ptr<CImgBlock> m_committed;
    int m_lastCode = 0;
};

// The destination made equal to the source: a pixel copy when the sizes match, else a clone.
void CopyOrCloneInto(CImgBlock* source, std::unique_ptr<CImgBlock>& destination);
