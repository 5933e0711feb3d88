// The scroll arithmetic of the grid's scroll panels, apart from any window: the animation step of a held
// track, the speed of the elastic thumb and the one-row steps of the panel's buttons.
#pragma once

#include <optional>

namespace browse {

// An animation step (pixels per frame) kept between 1 and the view height (1 when the view has no height).
int ClampScrollStep(int step, int viewHeight);

// The first step of a held track: a tenth of the view height, at least 10.
int FirstPageStep(int viewHeight);
// Each later tick of a held track: 5 pixels faster, up to half the view height.
int NextPageStep(int step, int viewHeight);

// Where the elastic thumb rests and where it is pulled to, along the bar.
struct ElasticPull {
    int viewHeight;   // client height of the driven view
    int barLength;    // length of the bar
    int thumbLength;  // length of the thumb
    int restTop;      // thumb top when the drag began
    int thumbTop;     // thumb top now
};

// The thumb top the pointer implies: pointer minus grab offset, kept on the bar.
int ElasticThumbTop(int pointer, int grabOffset, int barLength, int thumbLength);

// Pixels per animation frame: 1 until the view already scrolls the way the thumb is pulled, then a share of
// a third of the view height as large as the share of the room between the rest and that end of the bar
// that the thumb has covered, rounded.
int ElasticSpeed(const ElasticPull& pull, bool scrollingDown, bool scrollingUp);

// One row up or down from position within [minimum, maximum]; nothing when already at that end.
std::optional<int> RowStep(int position, int pitch, int minimum, int maximum, bool up);

}  // namespace browse
