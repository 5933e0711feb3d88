// Feeds arbitrary bytes as a file to the tip window's GIF animation reader. What it accepts holds frames of
// the size it states, within its limit.
#include <string>

#include "fuzz/InputFile.h"
#include "media/image/ImgBlock.h"
#include "shell/popups/GifAnimation.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::WriteInputFile("gif-animation-fuzz", ".gif", data, size);
    if (path.empty()) return 0;
    GifAnimation animation;
    if (!animation.Load(path.c_str())) {
        Check(animation.Frames().empty());
        return 0;
    }
    Check(!animation.Frames().empty());
    Check(animation.Width() > 0 && animation.Width() <= GifAnimation::kMaxSide);
    Check(animation.Height() > 0 && animation.Height() <= GifAnimation::kMaxSide);
    for (const GifAnimationFrame& frame : animation.Frames())
        Check(frame.picture && frame.picture->width == animation.Width() &&
              frame.picture->height == animation.Height());
    return 0;
}
