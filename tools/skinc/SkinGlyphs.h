// The small vector glyphs of skin artwork (arrows, close, play, magnifier, ...), drawn anti-aliased with
// cairo in the current source colour, centred on a point and fitted into a square of the given size.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace skinc {

// False for a name that is not a glyph.
bool DrawGlyph(cairo_t* cr, const std::string& name, double centreX, double centreY, double size,
               double lineWidth);

std::vector<std::string> GlyphNames();

}  // namespace skinc
