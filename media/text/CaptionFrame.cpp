/*
 * Checks the target, picks the font size for its width, and passes the frame to the drawing
 * function of the style's group. Line masks are rendered between the size choice and the drawing,
 * because they take the renderer's current size. Failures thrown while drawing end here as a false
 * result.
 */
#include "media/text/CaptionFrame.h"

#include <algorithm>
#include <new>

#include "media/text/CaptionKit.h"
#include "platform/ui/WinUser.h"

namespace {

// Captions are laid out for a 320 x 240 frame; other frames (except a full-screen one) scale the font.
void ChooseSize(CCaptionRenderer& renderer, int width, int height) {
    // Starting from baseSize each time keeps the scaling from accumulating over frames. Only the
    // width counts: 640 pixels turn 30 into 60. Masks that already exist keep the size they were
    // rendered at.
    renderer.currentSize = renderer.baseSize;
    const bool screenSized =
        width == GetSystemMetrics(SM_CXSCREEN) && height == GetSystemMetrics(SM_CYSCREEN);
    if (screenSized || (width == 320 && height == 240)) return;
    const auto scaled = static_cast<float>(renderer.baseSize * (width / 320.0));
    if (scaled != 0) renderer.currentSize = scaled;
}

}  // namespace

bool DrawCaptionFrame(CCaptionRenderer* renderer, CImgBlock* target, int position, int duration) {
    if (!renderer || !target || target->width <= 0 || target->height <= 0) return false;
    if (!target->IsRgb() || (target->bitsPerPixel != 24 && target->bitsPerPixel != 32)) return false;
    try {
        ChooseSize(*renderer, target->width, target->height);
        int style = renderer->style;
        if (style < 0 || style >= kCaptionStyleCount) style = 7;
        // Styles 26 to 34 get no masks here.
        const bool showsAllLines = style <= 25 || style == 35;
        if (showsAllLines)
            for (int k = 0; k < renderer->lineCount; ++k)
                renderer->EnsureLineMask(k);

        // A negative duration becomes 0 so that the clamp below has valid bounds; position 5200 of
        // 5000 becomes 5000.
        const int64_t d = std::max(duration, 0);
        caption::Frame frame{
            *renderer, target, target->width, target->height, std::clamp<int64_t>(position, 0, d), d};
        // The order of these tests matters: each one relies on the lower styles being gone, and 35
        // must be caught here or it would reach the last group.
        if (style <= 17 || style == 35) return caption::DrawSingleLineStyle(frame, style);
        if (style <= 19) return caption::DrawPanelStyle(frame, style);
        if (style <= 25) return caption::DrawTwoLineStyle(frame, style);
        if (style <= 29) return caption::DrawPagedStyle(frame, style);
        if (style <= 31) return caption::DrawRollingStyle(frame, style);
        return caption::DrawNewsStyle(frame, style);
    } catch (const caption::CaptionFailure&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
