#include "browse/host/ScrollSteps.h"

#include <algorithm>

namespace browse {

namespace {
constexpr int kFirstStepDivisor = 10;
constexpr int kFirstStepMinimum = 10;
constexpr int kAcceleration = 5;
}  // namespace

int ClampScrollStep(int step, int viewHeight) {
    return std::max(1, std::min(step, viewHeight));
}

int FirstPageStep(int viewHeight) {
    return ClampScrollStep(std::max(viewHeight / kFirstStepDivisor, kFirstStepMinimum), viewHeight);
}

int NextPageStep(int step, int viewHeight) {
    return ClampScrollStep(std::min(viewHeight / 2, step + kAcceleration), viewHeight);
}

int ElasticThumbTop(int pointer, int grabOffset, int barLength, int thumbLength) {
    return std::clamp(pointer - grabOffset, 0, std::max(0, barLength - thumbLength));
}

int ElasticSpeed(const ElasticPull& pull, bool scrollingDown, bool scrollingUp) {
    const double third = pull.viewHeight / 3;
    // The thumb's top cannot pass the bar's length minus its own, so that is the far end of the pull; a
    // speed measured against the bar's full length would never reach a third of the view.
    const int lowest = std::max(0, pull.barLength - pull.thumbLength);
    double speed = 1;
    if (pull.thumbTop > pull.restTop && scrollingDown && lowest > pull.restTop)
        speed = third * (pull.thumbTop - pull.restTop) / (lowest - pull.restTop) + 0.5;
    else if (pull.thumbTop < pull.restTop && scrollingUp && pull.restTop > 0)
        speed = third * (pull.restTop - pull.thumbTop) / pull.restTop + 0.5;
    return ClampScrollStep(static_cast<int>(speed), pull.viewHeight);
}

std::optional<int> RowStep(int position, int pitch, int minimum, int maximum, bool up) {
    if (up) {
        if (position <= minimum) return std::nullopt;
        return std::max(position - pitch, minimum);
    }
    if (position >= maximum) return std::nullopt;
    return std::min(position + pitch, maximum);
}

}  // namespace browse
