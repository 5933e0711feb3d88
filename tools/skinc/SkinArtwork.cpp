/*
 * Turns drawing directives, already split into words, into embedded images. Settings are parsed
 * into a map, checked against the allowed keys and copied onto a Look, which Render paints with
 * cairo and FromSurface converts to image pixels. Button sets and animations derive several
 * variants from one Look and render each. The spinner and the composer go the other way first,
 * loading a finished image into a surface with ToSurface to paint over it. Malformed words end in
 * a std::runtime_error.
 */
#include "SkinArtwork.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "SkinColour.h"
#include "SkinGlyphs.h"
#include "SkinImageSource.h"

namespace skinc {
namespace {

struct Fill {
    Colour top, bottom;
};

// What one image of a shape looks like.
struct Look {
    // Must be set before Render, which creates its surface in this size.
    int width = 0, height = 0;
    std::optional<Fill> fill;
    std::optional<Colour> border;
    std::optional<Colour> back;
    double radius = 0;
    int inset = 0;
    std::string glyph;
    Colour ink{40, 44, 52, 255};
    // Beside a label, 0 means the font size instead, and for a spinner 0.6 of the smaller side.
    double glyphSize = 0;  // 0: half the smaller side
    double stroke = 1.6;
    std::string label;
    double fontSize = 12;
    bool bold = false;
    bool alignLeft = false;
    double dx = 0, dy = 0;
};

using Settings = std::map<std::string, std::string>;

// Reads the words from index `from` onwards. Each is split at its first '=', so label=a=b gives
// the value "a=b". An empty key or value, an unknown key and a repeated key all throw, so later
// code never sees an empty value.
Settings ReadSettings(const std::vector<std::string>& words, size_t from,
                      const std::set<std::string>& known) {
    Settings settings;
    for (size_t i = from; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == words[i].size())
            throw std::runtime_error("expected key=value, found \"" + words[i] + "\"");
        const std::string key = words[i].substr(0, equals);
        if (!known.count(key)) throw std::runtime_error("\"" + key + "\" is not a drawing setting");
        if (!settings.emplace(key, words[i].substr(equals + 1)).second)
            throw std::runtime_error("\"" + key + "\" is given twice");
    }
    return settings;
}

// The whole word must be a number: for "12px" stod uses two of four characters, so it is refused.
// Writing the range test as a negated "inside" also refuses NaN, for which both comparisons are
// false.
double ReadNumber(const std::string& word, double low, double high) {
    size_t used = 0;
    double value = 0;
    try {
        value = std::stod(word, &used);
    } catch (const std::exception&) {
        // Sends a failed conversion into the same error as a bad or out-of-range number.
        used = 0;
    }
    if (used == 0 || used != word.size() || !(value >= low && value <= high))
        throw std::runtime_error("\"" + word + "\" is not a number from " + std::to_string(int(low)) +
                                 " to " + std::to_string(int(high)));
    return value;
}

// A single colour becomes a gradient with equal ends, so the renderer needs no separate case for
// plain fills.
Fill ReadFill(const std::string& word) {
    const size_t colon = word.find(':');
    if (colon == std::string::npos) {
        const Colour c = ParseColour(word);
        return {c, c};
    }
    return {ParseColour(word.substr(0, colon)), ParseColour(word.substr(colon + 1))};
}

// Keep in step with ApplyDrawSettings: a key listed here but not handled there would be accepted
// and then have no effect.
const std::set<std::string> kDrawKeys = {"fill",  "border", "radius", "inset",  "back",
                                         "glyph", "ink",    "size",   "stroke", "label",
                                         "font",  "bold",   "dx",     "dy",     "align"};

// Changes just the fields whose keys are present, leaving the other defaults. Keys it doesn't know
// are passed over, which lets DrawButtonSet hand in its map with the extra state keys still
// inside.
void ApplyDrawSettings(Look& look, const Settings& s) {
    auto get = [&](const char* key) -> const std::string* {
        const auto found = s.find(key);
        return found == s.end() ? nullptr : &found->second;
    };
    if (auto v = get("fill")) look.fill = ReadFill(*v);
    if (auto v = get("border")) look.border = ParseColour(*v);
    if (auto v = get("back")) look.back = ParseColour(*v);
    if (auto v = get("radius")) look.radius = ReadNumber(*v, 0, 1000);
    // The fraction is cut off: 2.7 becomes 2, keeping the shape on whole pixels.
    if (auto v = get("inset")) look.inset = int(ReadNumber(*v, 0, 1000));
    // Checked while parsing, so a misspelt name is reported before anything is drawn.
    if (auto v = get("glyph")) {
        const std::vector<std::string> glyphs = GlyphNames();
        if (std::find(glyphs.begin(), glyphs.end(), *v) == glyphs.end())
            throw std::runtime_error("glyph \"" + *v + "\" is not known");
        look.glyph = *v;
    }
    if (auto v = get("ink")) look.ink = ParseColour(*v);
    if (auto v = get("size")) look.glyphSize = ReadNumber(*v, 1, 4000);
    if (auto v = get("stroke")) look.stroke = ReadNumber(*v, 0.1, 100);
    if (auto v = get("label")) {
        look.label = *v;
        for (char& c : look.label)
            if (c == '_') c = ' ';
    }
    if (auto v = get("font")) look.fontSize = ReadNumber(*v, 4, 400);
    if (auto v = get("bold")) look.bold = ReadNumber(*v, 0, 1) != 0;
    if (auto v = get("align")) {
        if (*v != "left" && *v != "center")
            throw std::runtime_error("align \"" + *v + "\" is not left or center");
        look.alignLeft = *v == "left";
    }
    if (auto v = get("dx")) look.dx = ReadNumber(*v, -1000, 1000);
    if (auto v = get("dy")) look.dy = ReadNumber(*v, -1000, 1000);
}

// Fractions are cut off here too, and the lower limit of 1 rules out an empty surface.
int Side(const std::string& word) {
    return int(ReadNumber(word, 1, 0x7FFF));
}

void SetSource(cairo_t* cr, Colour c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// The radius is capped at half the shorter side: a 40 by 20 shape asked for 1000 gets 10 and ends
// in semicircles. The four arcs run clockwise from the top right, and cairo_arc itself adds the
// straight edges between them.
void ShapePath(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_path(cr);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The surface's premultiplied pixels as an embedded image: 24 bits when every pixel is opaque, else 32.
EmbeddedImage FromSurface(cairo_surface_t* surface) {
    // Cairo may hold back drawing, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    // One pixel with an alpha below 255 is enough to choose the 32-bit form, and the scan stops
    // there.
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y)
        for (int x = 0; x < width && opaque; ++x)
            opaque = data[size_t(y) * size_t(stride) + size_t(x) * 4 + 3] == 255;
    EmbeddedImage image;
    image.width = width;
    image.height = height;
    image.bits = opaque ? 24 : 32;
    // Rows are padded to a multiple of four bytes: five pixels at 24 bits take 15 bytes and are
    // stored in 16. ToSurface must use the same formula.
    const size_t rowBytes = (size_t(width) * size_t(image.bits / 8) + 3) & ~size_t(3);
    image.pixels.assign(rowBytes * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Cairo's ARGB32 is a native-endian word, so this byte order holds on a little-endian
            // machine.
            const uint8_t* p = data + size_t(y) * size_t(stride) + size_t(x) * 4;  // B G R A premultiplied
            uint8_t* q = image.pixels.data() + size_t(y) * rowBytes + size_t(x) * size_t(image.bits / 8);
            const int a = p[3];
            // Divides the alpha back out, rounded: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
            // A zero alpha is handled apart because it would divide by zero.
            for (int i = 0; i < 3; ++i)
                q[i] = a == 0 ? 0 : uint8_t(std::min(255, (p[i] * 255 + a / 2) / a));
            if (!opaque) q[3] = uint8_t(a);
        }
    return image;
}

// The reverse of FromSurface: multiplies the alpha back in and returns a new surface that the
// caller must destroy.
cairo_surface_t* ToSurface(const EmbeddedImage& image) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const size_t rowBytes = (size_t(image.width) * size_t(image.bits / 8) + 3) & ~size_t(3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* q =
                image.pixels.data() + size_t(y) * rowBytes + size_t(x) * size_t(image.bits / 8);
            uint8_t* p = data + size_t(y) * size_t(stride) + size_t(x) * 4;
            // 24-bit images store no alpha, so their pixels count as opaque.
            const int a = image.bits == 32 ? q[3] : 255;
            // Premultiplies with rounding: 128 at alpha 128 gives 16511 / 255 = 64, which
            // FromSurface turns back into 128.
            for (int i = 0; i < 3; ++i)
                p[i] = uint8_t((q[i] * a + 127) / 255);
            p[3] = uint8_t(a);
        }
    // Tells cairo that the pixels were written behind its back; without it, later drawing could
    // use stale contents.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// With the deleters below, lets unique_ptr release cairo objects even when a later step throws, as
// ReadNumber can in ComposeImage.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Paints from back to front: background, face, border, then glyph and label. Later steps cover
// earlier ones, so the order matters.
EmbeddedImage Render(const Look& look) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, look.width, look.height));
    Context cr(cairo_create(surface.get()));
    // Without a background the surface keeps its initial transparent pixels, and the result is a
    // 32-bit image unless the shape covers it fully.
    if (look.back) {
        SetSource(cr.get(), *look.back);
        cairo_paint(cr.get());
    }
    const double x = look.inset, y = look.inset;
    // The inset counts on both sides: width 40 with inset 4 leaves 32. An inset too large makes
    // this zero or negative, and the face and border are then skipped.
    const double w = look.width - 2.0 * look.inset, h = look.height - 2.0 * look.inset;
    if (look.fill && w > 0 && h > 0) {
        ShapePath(cr.get(), x, y, w, h, look.radius);
        // The gradient spans the shape rather than the image, so its end colours fall on the
        // shape's own edges.
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y, 0, y + h);
        const auto stop = [&](double at, Colour c) {
            cairo_pattern_add_color_stop_rgba(gradient, at, c.r / 255.0, c.g / 255.0, c.b / 255.0,
                                              c.a / 255.0);
        };
        stop(0, look.fill->top);
        stop(1, look.fill->bottom);
        cairo_set_source(cr.get(), gradient);
        cairo_fill(cr.get());
        // The context holds its own reference to the pattern; this drops ours.
        cairo_pattern_destroy(gradient);
    }
    // The border path is one pixel smaller than the shape each way, so the shape must be larger
    // than one pixel. On a shape from 0 to 20 it runs from 0.5 to 19.5.
    if (look.border && w > 1 && h > 1) {
        // A one-pixel line on the pixel grid: the path runs through the middle of the edge pixels.
        ShapePath(cr.get(), x + 0.5, y + 0.5, w - 1, h - 1, std::max(0.0, look.radius - 0.5));
        SetSource(cr.get(), *look.border);
        cairo_set_line_width(cr.get(), 1);
        cairo_stroke(cr.get());
    }
    const double centreX = look.width / 2.0 + look.dx, centreY = look.height / 2.0 + look.dy;
    SetSource(cr.get(), look.ink);
    if (!look.glyph.empty() && look.label.empty()) {
        const double size = look.glyphSize > 0 ? look.glyphSize : std::min(look.width, look.height) / 2.0;
        DrawGlyph(cr.get(), look.glyph, centreX, centreY, size, look.stroke);
    } else if (!look.label.empty()) {
        cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               look.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr.get(), look.fontSize);
        cairo_text_extents_t text;
        cairo_text_extents(cr.get(), look.label.c_str(), &text);
        cairo_font_extents_t font;
        cairo_font_extents(cr.get(), &font);
        // Left alignment starts at the inset; otherwise half the advance width is taken off the
        // centre.
        double textX = look.alignLeft ? look.inset + look.dx : centreX - text.x_advance / 2;
        // A glyph with a label replaces the start computed above, so align=left has no effect on
        // the pair.
        if (!look.glyph.empty()) {
            // Glyph left of the label, the pair centred.
            const double size = look.glyphSize > 0 ? look.glyphSize : look.fontSize;
            // The 6 is the gap between them. With size 12 and a text 40 wide the total is 58: the
            // glyph is centred 23 left of the middle, and the text runs from 11 left of it to 29
            // right.
            const double total = size + 6 + text.x_advance;
            DrawGlyph(cr.get(), look.glyph, centreX - total / 2 + size / 2, centreY, size, look.stroke);
            textX = centreX - total / 2 + size + 6;
        }
        // The baseline comes from the font's ascent and descent, not from the label's own letters,
        // so labels of one font size line up with each other. Rounding puts the text on whole
        // pixels.
        cairo_move_to(cr.get(), std::round(textX), std::round(centreY + (font.ascent - font.descent) / 2));
        cairo_show_text(cr.get(), look.label.c_str());
    }
    return FromSurface(surface.get());
}

Colour Lighter(Colour c, int percent) {
    return MixColour(c, {255, 255, 255, c.a}, percent);
}
Colour Darker(Colour c, int percent) {
    return MixColour(c, {0, 0, 0, c.a}, percent);
}
// A weighted grey, then 35 percent towards white. The weights add up to 100, so the byte can't
// overflow: pure red gives 255 * 30 / 100 = 76.
Colour Greyed(Colour c) {
    const uint8_t grey = uint8_t((c.r * 30 + c.g * 59 + c.b * 11) / 100);
    return MixColour({grey, grey, grey, c.a}, {255, 255, 255, c.a}, 35);
}

}  // namespace

// words[0] is the directive's own name, so the size sits at 1 and 2 and the settings start at 3.
EmbeddedImage DrawImage(const std::vector<std::string>& words) {
    if (words.size() < 3) throw std::runtime_error("expected draw <width> <height> [key=value ...]");
    Look look;
    look.width = Side(words[1]);
    look.height = Side(words[2]);
    ApplyDrawSettings(look, ReadSettings(words, 3, kDrawKeys));
    return Render(look);
}

// DrawButtonSet pairs these with its looks by index, so a change of order here must be made there
// as well.
const std::vector<std::string>& ButtonSetSuffixes() {
    static const std::vector<std::string> suffixes = {
        "_normal",       "_highlight",       "_down",       "_disable",
        "_check_normal", "_check_highlight", "_check_down", "_check_disable",
    };
    return suffixes;
}

// Unlike DrawImage, takes words that start with the width, as the prefix comes separately. The
// optional state keys fall back on one another, so a single fill is enough to derive all eight
// images.
std::vector<std::pair<std::string, EmbeddedImage>> DrawButtonSet(const std::string& prefix,
                                                                 const std::vector<std::string>& words) {
    if (words.size() < 2)
        throw std::runtime_error("expected buttonset <prefix> <width> <height> [key=value ...]");
    std::set<std::string> known = kDrawKeys;
    for (const char* key : {"hover", "press", "checkfill", "checkink", "disabledink", "hoverborder", "flat"})
        known.insert(key);
    const Settings settings = ReadSettings(words, 2, known);
    Look base;
    base.width = Side(words[0]);
    base.height = Side(words[1]);
    ApplyDrawSettings(base, settings);
    const auto setting = [&](const char* key) -> std::optional<std::string> {
        const auto found = settings.find(key);
        if (found == settings.end()) return std::nullopt;
        return found->second;
    };
    const bool flat = setting("flat") && ReadNumber(*setting("flat"), 0, 1) != 0;
    // Used when no fill is given, so the states derived below always have a face to start from.
    const Fill face = base.fill.value_or(Fill{{236, 239, 243, 255}, {222, 226, 232, 255}});
    const Fill hover = setting("hover") ? ReadFill(*setting("hover"))
                                        : Fill{Lighter(face.top, 30), Lighter(face.bottom, 30)};
    // By default the press gradient is turned over: its top comes from the face's bottom and the
    // reverse, both darkened, so the button seems pushed in.
    const Fill press =
        setting("press") ? ReadFill(*setting("press")) : Fill{Darker(face.bottom, 12), Darker(face.top, 8)};
    // The checked face falls back to the pressed one, which itself falls back to the plain face.
    const Fill checked = setting("checkfill") ? ReadFill(*setting("checkfill")) : press;
    const Colour checkInk = setting("checkink") ? ParseColour(*setting("checkink")) : base.ink;
    const Colour disabledInk =
        setting("disabledink") ? ParseColour(*setting("disabledink")) : Greyed(base.ink);
    const std::optional<Colour> hoverBorder =
        setting("hoverborder") ? std::optional<Colour>(ParseColour(*setting("hoverborder"))) : base.border;

    // Eight copies in the order of ButtonSetSuffixes: 0 to 3 unchecked, 4 to 7 checked.
    std::vector<Look> looks(8, base);
    // A flat button hides its face and border here and when disabled, but hover and press still
    // show them.
    looks[0].fill = flat ? std::nullopt : std::optional<Fill>(face);
    looks[0].border = flat ? std::nullopt : base.border;
    looks[1].fill = hover;
    looks[1].border = hoverBorder;
    looks[2].fill = press;
    looks[2].border = hoverBorder;
    // Moves the glyph and label, not the face, one pixel down while pressed.
    looks[2].dy += 1;
    looks[3].fill = flat ? std::nullopt : std::optional<Fill>(Fill{Greyed(face.top), Greyed(face.bottom)});
    looks[3].border = flat || !base.border ? std::nullopt : std::optional<Colour>(Greyed(*base.border));
    looks[3].ink = disabledInk;
    // Checked states ignore flat, so a flat button still shows that it is on. Highlight lightens
    // the checked face by 12, and disabled changes just the ink.
    for (int i = 4; i < 8; ++i) {
        looks[size_t(i)].fill =
            i == 5 ? Fill{Lighter(checked.top, 12), Lighter(checked.bottom, 12)} : checked;
        looks[size_t(i)].border = hoverBorder;
        looks[size_t(i)].ink = i == 7 ? disabledInk : checkInk;
    }
    looks[6].dy += 1;
    std::vector<std::pair<std::string, EmbeddedImage>> images;
    for (size_t i = 0; i < looks.size(); ++i)
        images.emplace_back(prefix + ButtonSetSuffixes()[i], Render(looks[i]));
    return images;
}

std::vector<EmbeddedImage> DrawAnimation(const std::vector<std::string>& words) {
    if (words.size() < 3 || (words[2] != "spinner" && words[2] != "pulse"))
        throw std::runtime_error("expected <width> <height> spinner|pulse [key=value ...]");
    std::set<std::string> known = kDrawKeys;
    known.insert("frames");
    const Settings settings = ReadSettings(words, 3, known);
    Settings drawSettings = settings;
    // Taken out because it controls this loop and isn't a drawing setting.
    drawSettings.erase("frames");
    Look look;
    look.width = Side(words[0]);
    look.height = Side(words[1]);
    ApplyDrawSettings(look, drawSettings);
    if (!look.back) throw std::runtime_error("an animation needs back=<#colour> (its frames are opaque)");
    const int frames = settings.count("frames") ? int(ReadNumber(settings.at("frames"), 2, 60)) : 12;
    std::vector<EmbeddedImage> out;
    for (int frame = 0; frame < frames; ++frame) {
        Look still = look;
        if (words[2] == "pulse") {
            // The glyph fades toward the face and back once per cycle.
            const double phase = (1 + std::cos(2 * M_PI * frame / frames)) / 2;
            // The colour behind the content, towards which the ink fades: the top of the fill, or
            // the background when there is no fill.
            const Colour face = look.fill ? look.fill->top : *look.back;
            // Of 12 frames, frame 0 has phase 1, full ink and a glyph raised by 2 pixels; frame 6
            // has phase 0, 55 percent of the face mixed in and no lift. The last frame stops one
            // step short of the first, so the loop repeats no frame.
            still.ink = MixColour(look.ink, face, int(std::lround(55 * (1 - phase))));
            still.dy = look.dy - std::lround(2 * phase);
            out.push_back(Render(still));
            continue;
        }
        // Spinner: twelve dots on a ring, the brightest one stepping round with a fading tail.
        still.glyph.clear();
        // Render draws the background, face and any label once more for this frame; loading that
        // back allows the dots to be painted on top.
        Surface surface(ToSurface(Render(still)));
        Context cr(cairo_create(surface.get()));
        const double size = look.glyphSize > 0 ? look.glyphSize : std::min(look.width, look.height) * 0.6;
        const double ringX = look.width / 2.0 + look.dx, ringY = look.height / 2.0 + look.dy;
        const Colour face = look.fill ? look.fill->top : *look.back;
        for (int dot = 0; dot < 12; ++dot) {
            // How many steps ago the bright head passed this dot. At frame 2 of 12, dot 2 has age
            // 0, dot 1 has age 1 and dot 3 has age 11; adding 12 keeps the remainder from going
            // negative. With 24 frames the head moves every second frame.
            const int age = ((frame * 12 / frames) - dot + 12) % 12;
            // The quarter turn back puts dot 0 at the top, and as y grows downwards the dots
            // follow clockwise.
            const double angle = dot * M_PI / 6 - M_PI / 2;
            // Fades by 9 percent per step, capped at 85 so the oldest dots remain faintly visible.
            SetSource(cr.get(), MixColour(look.ink, face, std::min(85, age * 9)));
            cairo_new_sub_path(cr.get());
            cairo_arc(cr.get(), ringX + size / 2 * std::cos(angle), ringY + size / 2 * std::sin(angle),
                      std::max(1.0, size / 11), 0, 2 * M_PI);
            cairo_fill(cr.get());
        }
        cr.reset();
        out.push_back(FromSurface(surface.get()));
    }
    return out;
}

// Both images are loaded as fresh surfaces, so the defined ones stay unchanged and one id may
// serve as base and overlay at once.
EmbeddedImage ComposeImage(const std::vector<std::string>& words,
                           const std::map<std::string, EmbeddedImage>& defined) {
    if (words.size() != 5) throw std::runtime_error("expected compose <base> <overlay> <x> <y>");
    const auto image = [&](const std::string& id) -> const EmbeddedImage& {
        const auto found = defined.find(id);
        if (found == defined.end()) throw std::runtime_error("image \"" + id + "\" is not defined above");
        return found->second;
    };
    Surface base(ToSurface(image(words[1])));
    Surface overlay(ToSurface(image(words[2])));
    Context cr(cairo_create(base.get()));
    // Places the overlay's top left corner at (x, y), which may be negative. The result keeps the
    // base's size: what sticks out is cut off, and the base shows unchanged where the overlay
    // doesn't reach.
    cairo_set_source_surface(cr.get(), overlay.get(), ReadNumber(words[3], -32767, 32767),
                             ReadNumber(words[4], -32767, 32767));
    cairo_paint(cr.get());
    cr.reset();
    return FromSurface(base.get());
}

}  // namespace skinc
