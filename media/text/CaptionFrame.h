// One frame of an animated caption: the lines of a CCaptionRenderer drawn into a video frame in one of 36
// styles, placed and faded by the position within the caption's duration.
#pragma once

#include "media/image/ImgBlock.h"
#include "media/text/CaptionRenderer.h"

inline constexpr int kCaptionStyleCount = 36;

// Draws the caption into the 24- or 32-bit target at `position` milliseconds of `duration`. True when the
// frame was drawn or nothing had to be drawn; false when a failure was caught (the target then keeps what
// was painted before it).
bool DrawCaptionFrame(CCaptionRenderer* renderer, CImgBlock* target, int position, int duration);
