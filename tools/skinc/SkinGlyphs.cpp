/*
 * Draws small named symbols with cairo. DrawGlyph finds the painter for a name in the table built
 * by Painters, moves and scales the context so that the glyph's square runs from -1 to 1, and lets
 * the painter draw through a Pen. No colour is set here, so glyphs take whatever source the caller
 * has put on the context. Painters may change the transform, fill rule or font, because DrawGlyph
 * saves the context's state before them and restores it afterwards. GlyphNames lists the keys of
 * the same table.
 */
#include "SkinGlyphs.h"

#include <cmath>
#include <functional>
#include <map>

namespace skinc {
namespace {

// Glyphs are drawn in a unit square from -1 to 1 (y down); the line width is given in those units.
struct Pen {
    // Borrowed from the caller; the Pen neither references nor destroys it.
    cairo_t* cr;
    double lineWidth;

    void Move(double x, double y) const { cairo_move_to(cr, x, y); }
    void Line(double x, double y) const { cairo_line_to(cr, x, y); }
    // Stroking and filling both use up the current path, so each shape starts from an empty one.
    void Stroke() const {
        cairo_set_line_width(cr, lineWidth);
        cairo_stroke(cr);
    }
    void Fill() const { cairo_fill(cr); }
    // Takes x, y pairs in one flat list and needs at least one pair, since the first is read
    // unchecked. With close false the ends stay open when stroked; a fill joins them in any case.
    void Polyline(std::initializer_list<double> xy, bool close, bool fill) const {
        const double* p = xy.begin();
        Move(p[0], p[1]);
        for (size_t i = 2; i + 1 < xy.size(); i += 2)
            Line(p[i], p[i + 1]);
        if (close) cairo_close_path(cr);
        fill ? Fill() : Stroke();
    }
    void Circle(double x, double y, double r, bool fill) const {
        // Without a new sub-path, cairo_arc would draw a line from the current point to the start
        // of the arc.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        fill ? Fill() : Stroke();
    }
    void Rect(double x, double y, double w, double h, bool fill) const {
        cairo_rectangle(cr, x, y, w, h);
        fill ? Fill() : Stroke();
    }
    // Four quarter arcs run clockwise from the top right corner, and cairo adds the straight edges
    // between them. The radius should be no more than half the shorter side, or the corners
    // overlap.
    void RoundRect(double x, double y, double w, double h, double r, bool fill) const {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        fill ? Fill() : Stroke();
    }
    // An arc with an arrow head at its end (angles in degrees, clockwise when end > start).
    void ArcArrow(double r, double start, double end) const {
        const double a0 = start * M_PI / 180, a1 = end * M_PI / 180;
        cairo_new_sub_path(cr);
        // The direction has to be chosen explicitly: cairo_arc raises an end angle below the start
        // by full turns, so 80 to -160 would run clockwise to 200 instead of 240 degrees
        // anticlockwise.
        if (end > start)
            cairo_arc(cr, 0, 0, r, a0, a1);
        else
            cairo_arc_negative(cr, 0, 0, r, a0, a1);
        // Stroked on its own, so that the filled head below begins a separate path.
        Stroke();
        const double x = r * std::cos(a1), y = r * std::sin(a1);
        // Turns the tangent towards the direction of travel. A clockwise arc ending at angle 0
        // gives (0, 1), which points down.
        const double dir = end > start ? 1 : -1;
        const double tx = -std::sin(a1) * dir, ty = std::cos(a1) * dir;  // tangent
        const double nx = std::cos(a1), ny = std::sin(a1);
        const double head = 0.42;
        // The tip lies 0.42 beyond the end of the arc along the tangent, and the two base corners
        // lie 0.336 to either side of the end along the radius.
        Polyline({x + tx * head, y + ty * head, x + nx * head * 0.8, y + ny * head * 0.8, x - nx * head * 0.8,
                  y - ny * head * 0.8},
                 true, true);
    }
    void Text(const char* text, double height, bool bold) const {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        // The size is in glyph units too, so 2 would be the full height of the square.
        cairo_set_font_size(cr, height);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        // Centres the inked box rather than the advance width: with a width of 1 and a bearing of
        // 0.1 the text starts at -0.6, and its ink runs from -0.5 to 0.5.
        cairo_move_to(cr, -extents.width / 2 - extents.x_bearing, -extents.height / 2 - extents.y_bearing);
        cairo_show_text(cr, text);
    }
};

// Stays left of x = 0, which leaves the right half for the waves of "sound" or the cross of
// "mute".
void Speaker(const Pen& p) {
    p.Polyline({-0.85, -0.3, -0.45, -0.3, 0.0, -0.75, 0.0, 0.75, -0.45, 0.3, -0.85, 0.3}, true, true);
}

// Shared by "photo" and "broken", which adds a diagonal line over it.
void Photo(const Pen& p) {
    p.RoundRect(-0.9, -0.7, 1.8, 1.4, 0.15, false);
    p.Polyline({-0.75, 0.55, -0.25, -0.05, 0.1, 0.3, 0.35, 0.05, 0.75, 0.55}, true, true);
    p.Circle(0.4, -0.3, 0.16, true);
}

// Three arcs form one path, with cairo joining their ends by short lines. The first starts at y
// 0.53 and the last ends at 0.52, so closing the path gives an almost flat base.
void Cloud(const Pen& p, bool fill) {
    cairo_new_sub_path(p.cr);
    cairo_arc(p.cr, -0.45, 0.15, 0.38, M_PI / 2, 3 * M_PI / 2 - 0.3);
    cairo_arc(p.cr, 0.0, -0.2, 0.48, M_PI + 0.4, 2 * M_PI - 0.5);
    cairo_arc(p.cr, 0.5, 0.12, 0.4, -M_PI / 2 - 0.2, M_PI / 2);
    cairo_close_path(p.cr);
    fill ? p.Fill() : p.Stroke();
}

// A box left open at the top, for the arrows of "import" and "export" to pass through.
void Tray(const Pen& p) {
    p.Polyline({-0.85, 0.2, -0.85, 0.8, 0.85, 0.8, 0.85, 0.2}, false, false);
}

using Painter = std::function<void(const Pen&)>;

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Keys are matched exactly, including case, and must be unique, because the map keeps one entry
// per key.
const std::map<std::string, Painter>& Painters() {
    static const std::map<std::string, Painter> painters = {
        {"up",
         [](const Pen& p) {
             // With y growing downwards, the apex at -0.4 is the top point.
             p.Polyline({-0.7, 0.4, 0.7, 0.4, 0, -0.4}, true, true);
         }},
        {"down",
         [](const Pen& p) {
             p.Polyline({-0.7, -0.4, 0.7, -0.4, 0, 0.4}, true, true);
         }},
        {"left",
         [](const Pen& p) {
             p.Polyline({0.4, -0.7, 0.4, 0.7, -0.4, 0}, true, true);
         }},
        {"right",
         [](const Pen& p) {
             p.Polyline({-0.4, -0.7, -0.4, 0.7, 0.4, 0}, true, true);
         }},
        {"chevron-up",
         [](const Pen& p) {
             p.Polyline({-0.7, 0.35, 0, -0.35, 0.7, 0.35}, false, false);
         }},
        {"chevron-down",
         [](const Pen& p) {
             p.Polyline({-0.7, -0.35, 0, 0.35, 0.7, -0.35}, false, false);
         }},
        {"chevron-left",
         [](const Pen& p) {
             p.Polyline({0.35, -0.7, -0.35, 0, 0.35, 0.7}, false, false);
         }},
        {"chevron-right",
         [](const Pen& p) {
             p.Polyline({-0.35, -0.7, 0.35, 0, -0.35, 0.7}, false, false);
         }},
        {"double-up",
         [](const Pen& p) {
             p.Polyline({-0.7, 0.05, 0, -0.6, 0.7, 0.05}, false, false);
             // The same chevron again, 0.6 lower.
             p.Polyline({-0.7, 0.65, 0, 0.0, 0.7, 0.65}, false, false);
         }},
        {"double-down",
         [](const Pen& p) {
             p.Polyline({-0.7, -0.65, 0, 0.0, 0.7, -0.65}, false, false);
             p.Polyline({-0.7, -0.05, 0, 0.6, 0.7, -0.05}, false, false);
         }},
        {"first",
         [](const Pen& p) {
             p.Polyline({-0.75, -0.7, 0.75, -0.7}, false, false);
             p.Polyline({-0.7, 0.7, 0.7, 0.7, 0, -0.2}, true, true);
         }},
        {"last",
         [](const Pen& p) {
             p.Polyline({-0.75, 0.7, 0.75, 0.7}, false, false);
             p.Polyline({-0.7, -0.7, 0.7, -0.7, 0, 0.2}, true, true);
         }},
        {"arrow-left",
         [](const Pen& p) {
             // The shaft stops at -0.7, short of the head's tip at -0.75, so that its round cap
             // does not stick out in front.
             p.Polyline({0.8, 0, -0.7, 0}, false, false);
             p.Polyline({-0.1, -0.6, -0.75, 0, -0.1, 0.6}, false, false);
         }},
        {"arrow-right",
         [](const Pen& p) {
             p.Polyline({-0.8, 0, 0.7, 0}, false, false);
             p.Polyline({0.1, -0.6, 0.75, 0, 0.1, 0.6}, false, false);
         }},
        {"close",
         [](const Pen& p) {
             p.Polyline({-0.6, -0.6, 0.6, 0.6}, false, false);
             p.Polyline({0.6, -0.6, -0.6, 0.6}, false, false);
         }},
        {"plus",
         [](const Pen& p) {
             p.Polyline({-0.75, 0, 0.75, 0}, false, false);
             p.Polyline({0, -0.75, 0, 0.75}, false, false);
         }},
        {"minus",
         [](const Pen& p) {
             p.Polyline({-0.75, 0, 0.75, 0}, false, false);
         }},
        {"check",
         [](const Pen& p) {
             p.Polyline({-0.75, 0.0, -0.2, 0.55, 0.8, -0.55}, false, false);
         }},
        {"play",
         [](const Pen& p) {
             p.Polyline({-0.55, -0.8, 0.8, 0, -0.55, 0.8}, true, true);
         }},
        {"pause",
         [](const Pen& p) {
             p.Rect(-0.65, -0.75, 0.45, 1.5, true);
             p.Rect(0.2, -0.75, 0.45, 1.5, true);
         }},
        {"stop", [](const Pen& p) { p.Rect(-0.65, -0.65, 1.3, 1.3, true); }},
        {"search",
         [](const Pen& p) {
             p.Circle(-0.18, -0.18, 0.52, false);
             // The ring passes through about (0.19, 0.19) on this diagonal, so the handle starts
             // right at its rim.
             p.Polyline({0.22, 0.22, 0.8, 0.8}, false, false);
         }},
        {"sound",
         [](const Pen& p) {
             Speaker(p);
             cairo_new_sub_path(p.cr);
             // Both waves share the centre (0.05, 0) and open 0.9 radians, about 52 degrees, to
             // either side of the horizontal.
             cairo_arc(p.cr, 0.05, 0, 0.4, -0.9, 0.9);
             p.Stroke();
             cairo_new_sub_path(p.cr);
             cairo_arc(p.cr, 0.05, 0, 0.75, -0.9, 0.9);
             p.Stroke();
         }},
        {"mute",
         [](const Pen& p) {
             Speaker(p);
             p.Polyline({0.3, -0.35, 0.9, 0.35}, false, false);
             p.Polyline({0.9, -0.35, 0.3, 0.35}, false, false);
         }},
        {"rotate-left", [](const Pen& p) { p.ArcArrow(0.62, 80, -160); }},
        {"rotate-right", [](const Pen& p) { p.ArcArrow(0.62, 100, 340); }},
        {"refresh", [](const Pen& p) { p.ArcArrow(0.62, -20, 250); }},
        {"undo",
         [](const Pen& p) {
             cairo_new_sub_path(p.cr);
             // The right half of a circle, whose top is at 0.15 - 0.55 = -0.4, the height at which
             // the arrow's shaft runs.
             cairo_arc(p.cr, 0.1, 0.15, 0.55, -M_PI / 2, M_PI / 2);
             p.Stroke();
             p.Polyline({-0.1, -0.4, -0.7, -0.4}, false, false);
             p.Polyline({-0.35, -0.8, -0.8, -0.4, -0.35, 0.0}, false, false);
         }},
        {"fit",
         [](const Pen& p) {
             // Four corner brackets with arms 0.45 long, drawn clockwise from the top left.
             p.Polyline({-0.8, -0.35, -0.8, -0.8, -0.35, -0.8}, false, false);
             p.Polyline({0.35, -0.8, 0.8, -0.8, 0.8, -0.35}, false, false);
             p.Polyline({0.8, 0.35, 0.8, 0.8, 0.35, 0.8}, false, false);
             p.Polyline({-0.35, 0.8, -0.8, 0.8, -0.8, 0.35}, false, false);
         }},
        {"actual", [](const Pen& p) { p.Text("1:1", 1.2, true); }},
        {"crop",
         [](const Pen& p) {
             // Two L shapes that cross at (-0.45, -0.45) and (0.45, 0.45), with their ends running
             // on past the crossings.
             p.Polyline({-0.45, -0.9, -0.45, 0.45, 0.9, 0.45}, false, false);
             p.Polyline({-0.9, -0.45, 0.45, -0.45, 0.45, 0.9}, false, false);
         }},
        {"resize",
         [](const Pen& p) {
             p.Polyline({-0.7, 0.7, 0.7, -0.7}, false, false);
             p.Polyline({0.1, -0.7, 0.7, -0.7, 0.7, -0.1}, false, false);
             p.Polyline({-0.1, 0.7, -0.7, 0.7, -0.7, 0.1}, false, false);
         }},
        {"eye",
         [](const Pen& p) {
             cairo_save(p.cr);
             // Squashes the circle into an ellipse 0.495 high to either side of the centre. The
             // path survives cairo_restore, and stroking after it keeps the line equally thick all
             // round.
             cairo_scale(p.cr, 1.0, 0.55);
             cairo_new_sub_path(p.cr);
             cairo_arc(p.cr, 0, 0, 0.9, 0, 2 * M_PI);
             cairo_restore(p.cr);
             p.Stroke();
             p.Circle(0, 0, 0.28, true);
         }},
        {"tune",
         [](const Pen& p) {
             for (int i = 0; i < 3; ++i) {
                 // Rows lie at -0.6, 0 and 0.6, with the middle knob to the right and the other
                 // two to the left.
                 const double y = -0.6 + 0.6 * i, knob = i == 1 ? 0.35 : -0.3;
                 p.Polyline({-0.85, y, 0.85, y}, false, false);
                 p.Circle(knob, y, 0.18, true);
             }
         }},
        {"colour",
         [](const Pen& p) {
             // The centres are about 0.6 apart and the radius is 0.42, so each ring overlaps the
             // other two.
             p.Circle(-0.3, -0.25, 0.42, false);
             p.Circle(0.3, -0.25, 0.42, false);
             p.Circle(0, 0.28, 0.42, false);
         }},
        {"contrast",
         [](const Pen& p) {
             p.Circle(0, 0, 0.8, false);
             cairo_new_sub_path(p.cr);
             // From the top through the right to the bottom; closing the path adds the vertical
             // diameter, which makes a filled right half.
             cairo_arc(p.cr, 0, 0, 0.8, -M_PI / 2, M_PI / 2);
             cairo_close_path(p.cr);
             p.Fill();
         }},
        {"globe",
         [](const Pen& p) {
             p.Circle(0, 0, 0.85, false);
             cairo_save(p.cr);
             // Narrows the circle to a meridian 0.34 to either side. As in "eye", the scale is
             // undone before the stroke so that it does not thin the line.
             cairo_scale(p.cr, 0.4, 1.0);
             cairo_new_sub_path(p.cr);
             cairo_arc(p.cr, 0, 0, 0.85, 0, 2 * M_PI);
             cairo_restore(p.cr);
             p.Stroke();
             p.Polyline({-0.85, 0, 0.85, 0}, false, false);
         }},
        {"pin",
         [](const Pen& p) {
             cairo_new_sub_path(p.cr);
             // Runs over the top of the head from lower left to lower right; the line to (0, 0.9)
             // and the closing line then form the point.
             cairo_arc(p.cr, 0, -0.3, 0.55, M_PI - 0.5, 2 * M_PI + 0.5);
             cairo_line_to(p.cr, 0, 0.9);
             cairo_close_path(p.cr);
             cairo_new_sub_path(p.cr);
             cairo_arc(p.cr, 0, -0.3, 0.2, 0, 2 * M_PI);
             // Both outlines run clockwise, so the default winding rule would fill the inner
             // circle. Even-odd leaves it as a hole.
             cairo_set_fill_rule(p.cr, CAIRO_FILL_RULE_EVEN_ODD);
             p.Fill();
         }},
        {"tag",
         [](const Pen& p) {
             p.Polyline({-0.85, -0.85, 0.05, -0.85, 0.85, -0.05, -0.05, 0.85, -0.85, 0.05}, true, false);
             p.Circle(-0.42, -0.42, 0.14, true);
         }},
        {"calendar",
         [](const Pen& p) {
             p.RoundRect(-0.8, -0.65, 1.6, 1.45, 0.12, false);
             p.Rect(-0.8, -0.65, 1.6, 0.4, true);
             p.Polyline({-0.4, -0.9, -0.4, -0.5}, false, false);
             p.Polyline({0.4, -0.9, 0.4, -0.5}, false, false);
             // Two rows of three day squares, centred at x -0.5, -0.1 and 0.3 and y 0.05 and 0.43.
             // Subtracting 0.09 turns each centre into a corner.
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 3; ++c)
                     p.Rect(-0.5 + 0.4 * c - 0.09, 0.05 + 0.38 * r - 0.09, 0.18, 0.18, true);
         }},
        {"gear",
         [](const Pen& p) {
             // Eight teeth, 45 degrees apart, reach from the ring at 0.55 out to 0.9.
             for (int i = 0; i < 8; ++i) {
                 const double a = i * M_PI / 4;
                 p.Polyline({0.55 * std::cos(a), 0.55 * std::sin(a), 0.9 * std::cos(a), 0.9 * std::sin(a)},
                            false, false);
             }
             p.Circle(0, 0, 0.55, false);
             p.Circle(0, 0, 0.2, true);
         }},
        {"help", [](const Pen& p) { p.Text("?", 1.8, true); }},
        {"user",
         [](const Pen& p) {
             p.Circle(0, -0.4, 0.38, true);
             cairo_new_sub_path(p.cr);
             // With y down, the angles from pi to 2 pi cover the upper half of the circle. The
             // shoulders rise to 0.95 - 0.8 = 0.15 and are closed off flat at the bottom.
             cairo_arc(p.cr, 0, 0.95, 0.8, M_PI, 2 * M_PI);
             cairo_close_path(p.cr);
             p.Fill();
         }},
        {"mail",
         [](const Pen& p) {
             p.RoundRect(-0.85, -0.6, 1.7, 1.2, 0.1, false);
             p.Polyline({-0.85, -0.55, 0, 0.1, 0.85, -0.55}, false, false);
         }},
        {"import",
         [](const Pen& p) {
             Tray(p);
             p.Polyline({0, -0.9, 0, 0.3}, false, false);
             p.Polyline({-0.4, -0.1, 0, 0.3, 0.4, -0.1}, false, false);
         }},
        {"export",
         [](const Pen& p) {
             Tray(p);
             p.Polyline({0, 0.4, 0, -0.85}, false, false);
             p.Polyline({-0.4, -0.45, 0, -0.85, 0.4, -0.45}, false, false);
         }},
        {"cloud", [](const Pen& p) { Cloud(p, false); }},
        {"upload",
         [](const Pen& p) {
             Cloud(p, false);
             // Runs from below the cloud's base, near 0.53, up into its middle, crossing the
             // outline.
             p.Polyline({0, 0.75, 0, -0.05}, false, false);
             p.Polyline({-0.3, 0.25, 0, -0.05, 0.3, 0.25}, false, false);
         }},
        {"download",
         [](const Pen& p) {
             Cloud(p, false);
             p.Polyline({0, -0.2, 0, 0.6}, false, false);
             p.Polyline({-0.3, 0.3, 0, 0.6, 0.3, 0.3}, false, false);
         }},
        {"computer",
         [](const Pen& p) {
             p.RoundRect(-0.85, -0.75, 1.7, 1.15, 0.1, false);
             p.Polyline({-0.45, 0.8, 0.45, 0.8}, false, false);
             p.Polyline({0, 0.4, 0, 0.8}, false, false);
         }},
        {"folder",
         [](const Pen& p) {
             p.Polyline({-0.9, -0.6, -0.35, -0.6, -0.2, -0.4, 0.9, -0.4, 0.9, 0.7, -0.9, 0.7}, true, true);
         }},
        {"minimize",
         [](const Pen& p) {
             p.Polyline({-0.6, 0.45, 0.6, 0.45}, false, false);
         }},
        {"maximize", [](const Pen& p) { p.Rect(-0.6, -0.6, 1.2, 1.2, false); }},
        {"restore",
         [](const Pen& p) {
             p.Rect(-0.7, -0.3, 1.0, 1.0, false);
             // Only the visible part of the rear window is traced. Both ends of the line meet the
             // front square's edges, at (-0.3, -0.3) and (0.3, 0.3).
             p.Polyline({-0.3, -0.3, -0.3, -0.7, 0.7, -0.7, 0.7, 0.3, 0.3, 0.3}, false, false);
         }},
        {"grip",
         [](const Pen& p) {
             // Dots at -0.55, 0 and 0.55 down the vertical axis; "grip-h" places them along the
             // horizontal one.
             for (int i = -1; i <= 1; ++i)
                 p.Circle(0, 0.55 * i, 0.16, true);
         }},
        {"grip-h",
         [](const Pen& p) {
             for (int i = -1; i <= 1; ++i)
                 p.Circle(0.55 * i, 0, 0.16, true);
         }},
        {"list",
         [](const Pen& p) {
             for (int i = -1; i <= 1; ++i) {
                 p.Circle(-0.7, 0.6 * i, 0.12, true);
                 p.Polyline({-0.35, 0.6 * i, 0.85, 0.6 * i}, false, false);
             }
         }},
        {"grid",
         [](const Pen& p) {
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 2; ++c)
                     p.Rect(-0.8 + 0.9 * c, -0.8 + 0.9 * r, 0.7, 0.7, true);
         }},
        {"split-h",
         [](const Pen& p) {
             p.Rect(-0.85, -0.7, 1.7, 1.4, false);
             p.Polyline({0, -0.7, 0, 0.7}, false, false);
         }},
        {"split-v",
         [](const Pen& p) {
             p.Rect(-0.85, -0.7, 1.7, 1.4, false);
             p.Polyline({-0.85, 0, 0.85, 0}, false, false);
         }},
        {"dot", [](const Pen& p) { p.Circle(0, 0, 0.5, true); }},
        {"ring", [](const Pen& p) { p.Circle(0, 0, 0.7, false); }},
        {"photo", [](const Pen& p) { Photo(p); }},
        {"broken",
         [](const Pen& p) {
             Photo(p);
             p.Polyline({-0.9, 0.9, 0.9, -0.9}, false, false);
         }},
        {"video",
         [](const Pen& p) {
             p.RoundRect(-0.9, -0.55, 1.25, 1.1, 0.12, true);
             p.Polyline({0.45, -0.1, 0.9, -0.45, 0.9, 0.45, 0.45, 0.1}, true, true);
         }},
        {"save",
         [](const Pen& p) {
             p.Polyline({-0.8, -0.8, 0.5, -0.8, 0.8, -0.5, 0.8, 0.8, -0.8, 0.8}, true, false);
             p.Rect(-0.45, -0.8, 0.8, 0.5, true);
             p.Rect(-0.5, 0.15, 1.0, 0.65, false);
         }},
        {"cursor",
         [](const Pen& p) {
             p.Polyline({-0.6, -0.9, -0.6, 0.6, -0.25, 0.25, 0.05, 0.9, 0.3, 0.8, 0.0, 0.15, 0.5, 0.15}, true,
                        true);
         }},
        {"hand",
         [](const Pen& p) {
             for (int i = 0; i < 4; ++i)
                 p.RoundRect(-0.55 + 0.3 * i, -0.8 + (i == 1 || i == 2 ? 0 : 0.2), 0.24, 1.0, 0.12, true);
             p.RoundRect(-0.6, -0.1, 1.15, 0.95, 0.3, true);
             p.Polyline({-0.6, 0.35, -0.95, -0.05, -0.75, -0.2, -0.45, 0.05}, true, true);
         }},
        {"login",
         [](const Pen& p) {
             p.Polyline({0.1, -0.85, 0.85, -0.85, 0.85, 0.85, 0.1, 0.85}, false, false);
             p.Polyline({-0.85, 0, 0.35, 0}, false, false);
             p.Polyline({0.0, -0.35, 0.35, 0, 0.0, 0.35}, false, false);
         }},
        {"wave",
         [](const Pen& p) {
             cairo_move_to(p.cr, -0.9, 0);
             // Two Bezier curves, the second repeating the first 0.9 further right, so they join
             // smoothly at the origin.
             cairo_curve_to(p.cr, -0.45, -0.9, -0.45, 0.9, 0, 0);
             cairo_curve_to(p.cr, 0.45, -0.9, 0.45, 0.9, 0.9, 0);
             p.Stroke();
         }},
    };
    return painters;
}

}  // namespace

// Size is the edge of the whole square in the caller's units and must be positive, since the line
// width is divided by half of it. An unknown name returns false before the context is touched.
bool DrawGlyph(cairo_t* cr, const std::string& name, double centreX, double centreY, double size,
               double lineWidth) {
    const auto found = Painters().find(name);
    if (found == Painters().end()) return false;
    // Pairs with the restore below, which also drops the caps, joins, line width, fill rule and
    // font set while painting.
    cairo_save(cr);
    cairo_translate(cr, centreX, centreY);
    const double scale = size / 2;
    cairo_scale(cr, scale, scale);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Dividing by the scale cancels the scaling when the line is stroked: size 32 and width 2 give
    // 2 / 16 = 0.125 glyph units, which come out as 2 again.
    found->second(Pen{cr, lineWidth / scale});
    cairo_restore(cr);
    return true;
}

// The names come out sorted, since they are read in the map's key order.
std::vector<std::string> GlyphNames() {
    std::vector<std::string> names;
    for (const auto& [name, painter] : Painters())
        names.push_back(name);
    return names;
}

}  // namespace skinc
