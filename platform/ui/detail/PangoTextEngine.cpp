// Text through Pango and cairo with the faces fontconfig finds.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/TextEngine.h"

namespace platform::ui {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // above 127 can have as plain char.
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One mutex guards the measuring context and the font cache. Font and NewLayout do not lock and
// must be called with it held. The mutex is not recursive, so the public methods must not call one
// another; Render therefore works out the ascent itself instead of asking Metrics.
class PangoTextEngine final : public TextEngine {
  public:
    PangoTextEngine() {
        // A layout needs a cairo context to be measured against. Nothing is drawn on this one, so
        // a single pixel is enough.
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cr_ = cairo_create(surface_);
    }
    ~PangoTextEngine() override {
        // The cache owns the descriptions. Layouts take their own copy, so none of them depends on
        // these.
        for (auto& [key, desc] : fonts_)
            pango_font_description_free(desc);
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }

    FontMetrics Metrics(const LOGFONTA& font) override {
        std::lock_guard lock(mutex_);
        PangoLayout* layout = NewLayout(cr_, font, "Xg");
        FontMetrics m;
        PangoContext* context = pango_layout_get_context(layout);
        PangoFontMetrics* pm = pango_context_get_metrics(context, Font(font), nullptr);
        // Pango counts 1024 units to a pixel. Rounding up keeps a partly used row: an ascent of
        // 12600 units is 12.3 pixels and becomes 13.
        m.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(pm));
        m.descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(pm));
        // At least 1, so a caller may divide by it.
        m.averageCharWidth = std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(pm)));
        // An estimate from the average, not a measured width.
        m.maxCharWidth = m.averageCharWidth * 2;
        const int em = EmPixels(font);
        // The part of the line height beyond the em: ascent 13 and descent 4 with an em of 14
        // leave 3.
        m.internalLeading = std::max(0, m.ascent + m.descent - em);
        pango_font_metrics_unref(pm);
        g_object_unref(layout);
        return m;
    }

    int Width(const LOGFONTA& font, std::string_view text) override {
        std::lock_guard lock(mutex_);
        PangoLayout* layout = NewLayout(cr_, font, text);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        return w;
    }

    // Lays the text out twice: a probe on the shared context gives the size, then a second layout
    // draws on a surface made to fit. Text without extent returns the empty mask before any
    // surface is made.
    TextMask Render(const LOGFONTA& font, std::string_view text) override {
        std::lock_guard lock(mutex_);
        TextMask mask;
        PangoLayout* probe = NewLayout(cr_, font, text);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(probe, &w, &h);
        const int baseline = PANGO_PIXELS(pango_layout_get_baseline(probe));
        g_object_unref(probe);
        if (w <= 0 || h <= 0) return mask;
        // Pango's own ascent may differ from the metrics' one; the baseline is put where Metrics says.
        PangoContext* context = nullptr;
        (void)context;
        // Rounded up exactly as in Metrics, so that text drawn from the mask sits on the baseline
        // callers compute from the metrics.
        const int ascent = [&] {
            PangoLayout* l = NewLayout(cr_, font, "X");
            PangoFontMetrics* pm =
                pango_context_get_metrics(pango_layout_get_context(l), Font(font), nullptr);
            const int a = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(pm));
            pango_font_metrics_unref(pm);
            g_object_unref(l);
            return a;
        }();
        // Room for ink that reaches outside the logical box, such as slanted strokes. Text of 40
        // by 16 pixels gets a mask of 44 by 20.
        const int pad = 2;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w + 2 * pad, h + 2 * pad);
        cairo_t* cr = cairo_create(surface);
        cairo_font_options_t* options = cairo_font_options_create();
        const bool smooth = font.lfQuality != NONANTIALIASED_QUALITY;
        cairo_font_options_set_antialias(options, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_set_font_options(cr, options);
        PangoLayout* layout = NewLayout(cr, font, text);
        // Pango puts the top of the layout at the current point, so the difference moves its
        // baseline onto our ascent. With ascent 13 and baseline 12 the layout starts at row 3 and
        // its baseline falls on row 15, which is the padding plus 13.
        cairo_move_to(cr, pad, pad + (ascent - baseline));
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        pango_cairo_show_layout(cr, layout);
        // Cairo must finish pending drawing before the pixels are read directly.
        cairo_surface_flush(surface);
        // The negative offset cancels the padding, so the text's origin and not the mask's corner
        // lands on the drawing position.
        mask.left = -pad;
        mask.top = -pad;
        mask.width = w + 2 * pad;
        mask.height = h + 2 * pad;
        mask.coverage.resize(static_cast<size_t>(mask.width) * mask.height);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Copied row by row because cairo pads its rows: a width of 45 has a stride of 48, while
        // the mask is packed.
        for (int y = 0; y < mask.height; ++y)
            std::copy_n(data + static_cast<ptrdiff_t>(y) * stride, mask.width,
                        mask.coverage.begin() + static_cast<ptrdiff_t>(y) * mask.width);
        g_object_unref(layout);
        cairo_font_options_destroy(options);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return mask;
    }

  private:
    // A negative lfHeight is the em size itself. A positive one is the cell height with leading,
    // scaled down to an approximate em: 16 gives 13.12, rounded to 13. Zero asks for the default
    // size.
    static int EmPixels(const LOGFONTA& f) {
        if (f.lfHeight < 0) return -f.lfHeight;
        if (f.lfHeight > 0) return std::max(1, static_cast<int>(std::lround(f.lfHeight * 0.82)));
        return 13;
    }

    // Returns a description the cache keeps, so callers must not free it. The key, such as
    // "Tahoma|-11|400|0", has to hold each LOGFONT field used below, or two different fonts would
    // share an entry. lfQuality is not in it because Render applies that through cairo's options.
    PangoFontDescription* Font(const LOGFONTA& f) {
        const std::string key = std::string(f.lfFaceName) + "|" + std::to_string(f.lfHeight) + "|" +
                                std::to_string(f.lfWeight) + "|" + std::to_string(f.lfItalic);
        auto& desc = fonts_[key];
        if (!desc) {
            desc = pango_font_description_new();
            pango_font_description_set_family(desc, MapFontFace(f.lfFaceName).c_str());
            // An absolute size is in device units, so the screen resolution does not scale it as
            // it would a point size.
            pango_font_description_set_absolute_size(desc, EmPixels(f) * PANGO_SCALE);
            pango_font_description_set_weight(desc, static_cast<PangoWeight>(f.lfWeight ? f.lfWeight : 400));
            pango_font_description_set_style(desc, f.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        }
        return desc;
    }

    // The caller owns the layout and must unref it. Single paragraph mode keeps line breaks in the
    // text from starting a new line.
    PangoLayout* NewLayout(cairo_t* cr, const LOGFONTA& f, std::string_view text) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, Font(f));
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        return layout;
    }

    std::mutex mutex_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    std::map<std::string, PangoFontDescription*> fonts_;
};

std::mutex gEngineMutex;
// Allocated and not freed, so the engine can still be used while static objects are destroyed at
// exit. Call it with gEngineMutex held.
std::shared_ptr<TextEngine>& Engine() {
    static std::shared_ptr<TextEngine>* engine = new std::shared_ptr<TextEngine>();
    return *engine;
}

}  // namespace

std::string MapFontFace(std::string_view face) {
    static const std::map<std::string, std::string> map = {{"verdana", "DejaVu Sans"},
                                                           {"tahoma", "DejaVu Sans"},
                                                           {"ms sans serif", "DejaVu Sans"},
                                                           {"ms shell dlg", "DejaVu Sans"},
                                                           {"ms shell dlg 2", "DejaVu Sans"},
                                                           {"segoe ui", "DejaVu Sans"},
                                                           {"system", "DejaVu Sans"},
                                                           {"arial", "Liberation Sans"},
                                                           {"helvetica", "Liberation Sans"},
                                                           {"times new roman", "Liberation Serif"},
                                                           {"courier new", "Liberation Mono"},
                                                           {"courier", "Liberation Mono"},
                                                           {"", "DejaVu Sans"}};
    // Matched without regard to case, so "Tahoma" finds "DejaVu Sans". A face not in the table
    // goes through unchanged for fontconfig to resolve.
    auto it = map.find(Lower(face));
    return it == map.end() ? std::string(face) : it->second;
}

std::shared_ptr<TextEngine> MakePangoTextEngine() {
    return std::make_shared<PangoTextEngine>();
}

// Hands back the previous engine so the caller can restore it. After a null engine, the next
// GetTextEngine makes a Pango one.
std::shared_ptr<TextEngine> SetTextEngine(std::shared_ptr<TextEngine> engine) {
    std::lock_guard lock(gEngineMutex);
    auto old = Engine();
    Engine() = std::move(engine);
    return old;
}

// The reference does not keep the engine alive. Whoever replaces the engine must hold on to the
// returned one until others have finished with it.
TextEngine& GetTextEngine() {
    std::lock_guard lock(gEngineMutex);
    if (!Engine()) Engine() = MakePangoTextEngine();
    return *Engine();
}

}  // namespace platform::ui
