/*
 * Decodes a whole GIF with giflib and plays its frames onto one canvas, copying the canvas into a
 * new picture after each. The canvas carries over from frame to frame, so the frames must be
 * handled in file order, and each frame's disposal is applied after its picture is taken.
 */
#include "shell/popups/GifAnimation.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "media/image/ImgBlock.h"

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Blue first, the byte order of 24-bit DIB pixels, so canvas rows can be copied unchanged.
struct Rgb {
    std::uint8_t blue, green, red;
};

}  // namespace

bool GifAnimation::Load(const char* path) {
    m_frames.clear();
    m_width = m_height = 0;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path, &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK) return false;
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || gif->ImageCount < 1) return false;

    Rgb background{0, 0, 0};
    // A background index beyond the colour table, or no table, leaves the background black.
    if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
        background = {c.Blue, c.Green, c.Red};
    }
    std::vector<Rgb> canvas(static_cast<std::size_t>(width) * height, background);
    for (int index = 0; index < gif->ImageCount; ++index) {
        const SavedImage& image = gif->SavedImages[index];
        // These defaults stay in force for a frame without a graphics control block: no delay and
        // no transparent colour.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif.get(), index, &control);
        const ColorMapObject* colours = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        // Kept for a frame that asks for the earlier canvas to be restored.
        const std::vector<Rgb> before = canvas;
        const GifImageDesc& d = image.ImageDesc;
        // The frame's rectangle, cut to the logical screen.
        const int left = std::max(0, d.Left), top = std::max(0, d.Top);
        const int right = std::min(width, d.Left + d.Width), bottom = std::min(height, d.Top + d.Height);
        if (colours && image.RasterBits) {
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    // Indexed from the uncut frame origin and width: a frame 20 wide at 10 on a
                    // screen 25 wide draws columns 10 to 24, and x = 12 reads its column 2.
                    const int code =
                        image.RasterBits[static_cast<std::size_t>(y - d.Top) * d.Width + (x - d.Left)];
                    // Skipped pixels keep what earlier frames drew; codes outside the colour table
                    // are skipped too.
                    if (code == control.TransparentColor || code >= colours->ColorCount) continue;
                    const GifColorType& c = colours->Colors[code];
                    canvas[static_cast<std::size_t>(y) * width + x] = {c.Blue, c.Green, c.Red};
                }
            }
        }
        auto picture = std::make_unique<CDIB>(24, width, height, false);
        if (!picture->pixels) return false;
        // Copied row by row, since the picture's stride may include padding.
        for (int y = 0; y < height; ++y)
            std::memcpy(picture->pixels + static_cast<std::size_t>(y) * picture->stride,
                        canvas.data() + static_cast<std::size_t>(y) * width,
                        static_cast<std::size_t>(width) * 3);
        m_frames.push_back({std::move(picture), control.DelayTime});
        // Disposal shapes the canvas for the next frame, and clears only this frame's rectangle.
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = top; y < bottom; ++y)
                std::fill_n(canvas.begin() + static_cast<std::ptrdiff_t>(y) * width + left,
                            std::max(0, right - left), background);
        } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
        }
    }
    m_width = width;
    m_height = height;
    return true;
}
