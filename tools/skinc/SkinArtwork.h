// Artwork drawn by the skin compiler: rounded, bordered, gradient-filled shapes with an optional glyph or
// label, whole button state sets from one description, and images composed of others.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SkinSource.h"

namespace skinc {

// "draw <w> <h> key=value ...": fill=#c[:#c2] (vertical gradient), border=#c, radius=n, inset=n, back=#c
// (outside the shape; transparent without it), glyph=<name>, ink=#c, size=n (glyph square), stroke=n (line
// width), label=<text with _ for blanks>, font=n, bold=1, align=left|center (label), dx=n and dy=n (content
// offset).
EmbeddedImage DrawImage(const std::vector<std::string>& words);

// "buttonset <prefix> <w> <h> key=value ...": the draw keys, plus hover=, press=, checkfill= (fills of the
// highlight, down and checked states), checkink=, disabledink=, hoverborder=, and flat=1 (the normal state
// shows no face). Gives the images <prefix>_normal, _highlight, _down, _disable, _check_normal,
// _check_highlight, _check_down and _check_disable in that order.
std::vector<std::pair<std::string, EmbeddedImage>> DrawButtonSet(const std::string& prefix,
                                                                 const std::vector<std::string>& words);

// The state suffixes of a button set, in the slot order of a button record.
const std::vector<std::string>& ButtonSetSuffixes();

// "<w> <h> spinner|pulse key=value ...": the frames of a busy animation: a ring of dots going round, or the
// glyph fading in and out; takes the draw keys (back= is needed: frames are opaque) and frames=n.
std::vector<EmbeddedImage> DrawAnimation(const std::vector<std::string>& words);

// "compose <base> <overlay> <x> <y>": the base with the overlay blended over it at (x, y).
EmbeddedImage ComposeImage(const std::vector<std::string>& words,
                           const std::map<std::string, EmbeddedImage>& defined);

}  // namespace skinc
