// Text on a DC: TextOut, ExtTextOut, metrics and DrawText with its layout flags and ellipses.
#include <algorithm>
#include <cstring>

#include "platform/ui/TextEngine.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/detail/Gdi.h"

namespace platform::ui {
namespace {

using gdi::Dc;
using gdi::Surface;

// The reference points into the font object selected on the DC, so use it only while that font
// stays selected.
const LOGFONTA& FontOf(const Dc& dc) {
    return dc.state.font->font;
}

// Paints a line whose box starts at (x, y) in logical coordinates.
void PaintLine(const Dc& dc, int x, int y, std::string_view text, const RECT* clipLogical, bool opaque) {
    const gdi::PixelsGuard pixels(dc);
    const Surface t = dc.Target();
    if (!t.Valid() || text.empty()) return;
    TextEngine& engine = GetTextEngine();
    const LOGFONTA& font = FontOf(dc);
    const FontMetrics m = engine.Metrics(font);
    const int width = engine.Width(font, text);
    const POINT o = dc.ToSurface(x, y);
    Region clip = dc.Clip();
    if (clipLogical) {
        const POINT a = dc.ToSurface(clipLogical->left, clipLogical->top);
        const POINT b = dc.ToSurface(clipLogical->right, clipLogical->bottom);
        clip = clip.Intersect(RECT{a.x, a.y, b.x, b.y});
    }
    if (opaque) {
        const std::uint32_t bk = gdi::ColorToPixel(dc.state.bkColor);
        // The background covers just the text's width and ascent plus descent, so external leading
        // between lines keeps what was there.
        const Region cell = clip.Intersect(RECT{o.x, o.y, o.x + width, o.y + m.ascent + m.descent});
        dc.Touched(cell.Bounds());
        for (const RECT& r : cell.Rects())
            for (int yy = r.top; yy < r.bottom; ++yy)
                for (int xx = r.left; xx < r.right; ++xx)
                    t.Set(xx, yy, bk);
    }
    TextMask mask = engine.Render(font, text);
    auto mark = [&](int row) {
        if (row < -mask.top || row - mask.top >= mask.height) return;
        for (int xx = 0; xx < width && xx - mask.left < mask.width; ++xx)
            mask.coverage[static_cast<size_t>(row - mask.top) * mask.width + (xx - mask.left)] = 255;
    };
    // Both lines are drawn into the coverage mask before blending, so they get the text colour and
    // the clip just as the glyphs do. With an ascent of 12, underline is row 13 and strike-out row
    // 8, counted from the top of the line.
    if (font.lfUnderline) mark(m.ascent + 1);
    if (font.lfStrikeOut) mark(m.ascent - m.ascent / 3);
    const std::uint32_t color = gdi::ColorToPixel(dc.state.textColor);
    const RECT box{o.x + mask.left, o.y + mask.top, o.x + mask.left + mask.width,
                   o.y + mask.top + mask.height};
    const Region inked = clip.Intersect(box);
    dc.Touched(inked.Bounds());
    for (const RECT& r : inked.Rects()) {
        for (int yy = r.top; yy < r.bottom; ++yy) {
            for (int xx = r.left; xx < r.right; ++xx) {
                // `inked` lies within `box`, so subtracting the box origin gives an index inside
                // the mask.
                const int a = mask.coverage[static_cast<size_t>(yy - box.top) * mask.width + (xx - box.left)];
                if (!a) continue;
                const std::uint32_t d = t.Get(xx, yy);
                std::uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int dc8 = (d >> shift) & 0xFF, sc = (color >> shift) & 0xFF;
                    // Signed arithmetic is needed because the text channel may be darker than the
                    // surface. Surface 200, text 0 and coverage 128 give 200 - 100 = 100; coverage
                    // 255 gives exactly the text colour.
                    out |= static_cast<std::uint32_t>(dc8 + (sc - dc8) * a / 255) << shift;
                }
                t.Set(xx, yy, out);
            }
        }
    }
}

int W(std::string_view s, const LOGFONTA& f) {
    return GetTextEngine().Width(f, s);
}

// `n` counts characters, not bytes, so the cut doesn't split a UTF-8 sequence.
std::string Prefix(std::string_view s, size_t n) {
    return std::string(s.substr(0, Utf8Offset(s, n)));
}
std::string Suffix(std::string_view s, size_t n) {
    const size_t len = Utf8Length(s);
    // Capping `n` at the length keeps the unsigned subtraction from wrapping; a larger `n` returns
    // the whole string.
    return std::string(s.substr(Utf8Offset(s, len - std::min(n, len))));
}

constexpr std::string_view kEllipsis = "...";

std::string EndEllipsis(std::string_view line, int width, const LOGFONTA& f) {
    if (W(line, f) <= width) return std::string(line);
    // Drops one character at a time from the end: "abcd" tries "abc...", "ab...", "a..." and then
    // "...". The bare ellipsis is returned even when it is wider than `width`.
    for (size_t n = Utf8Length(line); n-- > 0;) {
        std::string cand = Prefix(line, n) + std::string(kEllipsis);
        if (W(cand, f) <= width) return cand;
    }
    return std::string(kEllipsis);
}

std::string WordEllipsis(std::string_view line, int width, const LOGFONTA& f) {
    if (W(line, f) <= width) return std::string(line);
    for (size_t i = line.size(); i-- > 1;) {
        // Cuts only at a space that follows a non-space, so the last word kept is whole and no
        // blank precedes the dots: "one two three" tries "one two..." and then "one...". If no
        // such cut fits, EndEllipsis shortens within the words.
        if (line[i] != ' ' || line[i - 1] == ' ') continue;
        std::string cand = std::string(line.substr(0, i)) + std::string(kEllipsis);
        if (W(cand, f) <= width) return cand;
    }
    return EndEllipsis(line, width, f);
}

std::string PathEllipsis(std::string_view line, int width, const LOGFONTA& f) {
    if (W(line, f) <= width) return std::string(line);
    const size_t sep = line.find_last_of("\\/");
    const std::string_view head = sep == std::string_view::npos ? std::string_view{} : line.substr(0, sep);
    // The tail keeps its separator. "C:\docs\report.txt" splits into "C:\docs" and "\report.txt",
    // and the first try is "C:\doc...\report.txt", the last of this loop "...\report.txt". Without
    // a separator the head is empty and only the second loop runs.
    const std::string_view tail = sep == std::string_view::npos ? line : line.substr(sep);
    for (size_t n = Utf8Length(head); n-- > 0;) {
        std::string cand = Prefix(head, n) + std::string(kEllipsis) + std::string(tail);
        if (W(cand, f) <= width) return cand;
    }
    // Not even the last part fits: keep as much of its end as possible.
    for (size_t n = Utf8Length(tail); n > 0; --n) {
        std::string cand = std::string(kEllipsis) + Suffix(tail, n);
        if (W(cand, f) <= width) return cand;
    }
    return std::string(kEllipsis);
}

// A single '&' is dropped and a doubled one becomes a literal: "&File" gives "File" and "R&&D"
// gives "R&D". A lone '&' at the end vanishes.
std::string StripPrefixes(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

// `tabWidth` must be positive because it is a divisor; LayOut ensures at least 1.
std::string ExpandTabs(std::string_view s, int tabWidth, const LOGFONTA& f) {
    std::string out;
    for (char c : s) {
        if (c != '\t') {
            out += c;
            continue;
        }
        const int w = W(out, f);
        // The next stop lies strictly beyond the current width: with stops every 40, widths 40 and
        // 50 both go to 80. A tab therefore adds at least one space, and the last space may
        // overshoot the stop a little.
        const int target = (w / tabWidth + 1) * tabWidth;
        do
            out += ' ';
        while (W(out, f) < target);
    }
    return out;
}

// Greedy wrapping: with room for five equal characters, "aa bb cc" gives "aa bb" and "cc". An
// empty paragraph still yields one empty line, so blank lines keep their height.
std::vector<std::string> Wrap(std::string_view para, int width, const LOGFONTA& f) {
    std::vector<std::string> lines;
    std::string current;
    size_t i = 0;
    while (i < para.size()) {
        // Next word with the spaces before it.
        size_t j = i;
        while (j < para.size() && para[j] == ' ')
            ++j;
        while (j < para.size() && para[j] != ' ')
            ++j;
        const std::string_view piece = para.substr(i, j - i);
        std::string trial = current + std::string(piece);
        // An empty line takes its first word whatever the width, so an overlong word overflows
        // instead of being split.
        if (!current.empty() && W(trial, f) > width) {
            lines.push_back(current);
            // The spaces that separated the words are dropped at the break, so the new line starts
            // with its word.
            const size_t start = piece.find_first_not_of(' ');
            current = start == std::string_view::npos ? "" : std::string(piece.substr(start));
        } else {
            current = std::move(trial);
        }
        i = j;
    }
    lines.push_back(current);
    return lines;
}

struct Layout {
    std::vector<std::string> lines;
    int lineHeight = 0;
    // Measured before ellipses shorten the lines.
    int widest = 0;
};

Layout LayOut(const Dc& dc, std::string_view text, const RECT& rect, UINT format) {
    const LOGFONTA& f = FontOf(dc);
    TextEngine& engine = GetTextEngine();
    const FontMetrics m = engine.Metrics(f);
    // Prefixes go before tabs are expanded and widths measured, so an '&' that isn't shown takes
    // no room.
    std::string s = (format & DT_NOPREFIX) ? std::string(text) : StripPrefixes(text);
    if (format & DT_EXPANDTABS) {
        // The tab size is in average character widths: 4 characters at an average of 7 make stops
        // every 28 units. A size of 0 counts as 1.
        const int chars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
        s = ExpandTabs(s, std::max(1, chars) * std::max(1, m.averageCharWidth), f);
    }
    Layout out;
    out.lineHeight = m.ascent + m.descent + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    const int width = rect.right - rect.left;
    if (format & DT_SINGLELINE) {
        // Line breaks are removed, not replaced by a space: "a\r\nb" becomes "ab".
        std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
        out.lines.push_back(s);
    } else {
        size_t start = 0;
        // `<=` lets an empty remainder count as a line: "a\n" gives "a" and "", and empty text
        // gives one empty line.
        while (start <= s.size()) {
            size_t end = s.find_first_of("\r\n", start);
            const std::string_view para =
                std::string_view(s).substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (format & DT_WORDBREAK) {
                for (auto& l : Wrap(para, width, f))
                    out.lines.push_back(std::move(l));
            } else {
                out.lines.emplace_back(para);
            }
            if (end == std::string::npos) break;
            // "\r\n" is one break; a lone '\r' or '\n' is one as well.
            start = end + ((s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1);
        }
    }
    for (const auto& l : out.lines)
        out.widest = std::max(out.widest, W(l, f));
    // A measuring call skips the ellipses and so reports the full text's size. When several
    // ellipsis flags are set, path goes before word and word before end.
    if (!(format & DT_CALCRECT)) {
        for (auto& l : out.lines) {
            if (format & DT_PATH_ELLIPSIS)
                l = PathEllipsis(l, width, f);
            else if (format & DT_WORD_ELLIPSIS)
                l = WordEllipsis(l, width, f);
            else if (format & DT_END_ELLIPSIS)
                l = EndEllipsis(l, width, f);
        }
    }
    return out;
}

}  // namespace

// Clears DT_CALCRECT so that the ellipses are applied and the lines come back as DrawTextA would
// draw them. An unknown DC gives an empty list.
std::vector<std::string> LayoutDrawText(HDC hdc, std::string_view text, const RECT& rect, UINT format) {
    auto dc = gdi::LookupDc(hdc);
    if (!dc) return {};
    return LayOut(*dc, text, rect, format & ~DT_CALCRECT).lines;
}

}  // namespace platform::ui

using namespace platform::ui;

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    auto dc = gdi::LookupDc(hdc);
    if (!dc || !text || !rect) return 0;
    // A negative count means the text is null-terminated; otherwise exactly `count` bytes are
    // read.
    const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    const std::string_view s(text, length);
    const Layout layout = LayOut(*dc, s, *rect, format);
    const int total = layout.lineHeight * static_cast<int>(layout.lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + layout.widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    // Vertical alignment applies to single-line text only. A 16-high line centred in a rectangle
    // 30 high starts 7 below its top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - layout.lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - layout.lineHeight;
    }
    const bool opaque = dc->state.bkMode == OPAQUE;
    const LOGFONTA& f = dc->state.font->font;
    for (const auto& line : layout.lines) {
        // Each line is aligned by its own width. A centred line wider than the rectangle starts
        // left of it and is clipped on both sides unless DT_NOCLIP is set.
        const int w = GetTextEngine().Width(f, line);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        PaintLine(*dc, x, y, line, (format & DT_NOCLIP) ? nullptr : rect, opaque);
        y += layout.lineHeight;
    }
    if ((format & DT_MODIFYSTRING) && count >= 0 && layout.lines.size() == 1) {
        // The caller's buffer holds count + 4 bytes, as the flag requires; never cut a UTF-8 sequence.
        const std::string& shown = layout.lines.front();
        // At most `length` + 3 bytes plus the terminator are written: a count of 10 allows 13
        // bytes and a null. The layout holds its own copies, so the source and the caller's buffer
        // don't overlap.
        size_t n = std::min(shown.size(), length + 3);
        while (n > 0 && n < shown.size() && (static_cast<unsigned char>(shown[n]) & 0xC0) == 0x80)
            --n;
        char* out = const_cast<char*>(text);
        std::memcpy(out, shown.data(), n);
        out[n] = 0;
    }
    // `y` is already past the line, so this is the distance from the rectangle's top to the text's
    // bottom: 7 + 16 = 23 for the centred 16-high line in a height of 30.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) return y - rect->top;
    return total;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT*) {
    auto dc = gdi::LookupDc(hdc);
    if (!dc) return FALSE;
    // Comes before the check for empty text, so a call without text can still be used to fill a
    // rectangle.
    if ((options & ETO_OPAQUE) && rect) {
        const COLORREF bk = dc->state.bkColor;
        HBRUSH brush = CreateSolidBrush(bk);
        FillRect(hdc, rect, brush);
        DeleteObject(brush);
    }
    if (!text || count == 0) return TRUE;
    const std::string_view s(text, count);
    TextEngine& engine = GetTextEngine();
    const LOGFONTA& f = dc->state.font->font;
    const FontMetrics m = engine.Metrics(f);
    const int w = engine.Width(f, s);
    const UINT align = dc->state.textAlign;
    // With TA_UPDATECP the DC's current position replaces the x and y arguments.
    if (align & TA_UPDATECP) {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    int left = x;
    // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE the TA_BOTTOM bit, so the wider value
    // is compared in full first; testing TA_RIGHT first would treat centred text as right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - w / 2;
    else if (align & TA_RIGHT)
        left = x - w;
    int top = y;
    // PaintLine wants the top of the box. With y 100, ascent 12 and descent 4, baseline alignment
    // gives 88, bottom 84 and top 100.
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - m.ascent;
    else if (align & TA_BOTTOM)
        top = y - m.ascent - m.descent;
    // ETO_OPAQUE turns off the per-text background, whatever the background mode is.
    PaintLine(*dc, left, top, s, (options & ETO_CLIPPED) ? rect : nullptr,
              dc->state.bkMode == OPAQUE && !(options & ETO_OPAQUE));
    if (align & TA_UPDATECP)
        dc->state.position.x = ((align & TA_CENTER) == TA_CENTER) ? x : (align & TA_RIGHT) ? x - w : x + w;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    // A negative count becomes 0 and draws nothing; cast directly to UINT it would be a huge
    // length.
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(0, count)), nullptr);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    auto dc = gdi::LookupDc(hdc);
    // Unlike DrawTextA, this needs an explicit length and fails on a negative one. Null text
    // succeeds with width 0 and the font's height.
    if (!dc || !size || count < 0) return FALSE;
    const LOGFONTA& f = dc->state.font->font;
    const FontMetrics m = GetTextEngine().Metrics(f);
    size->cx = text ? GetTextEngine().Width(f, std::string_view(text, count)) : 0;
    size->cy = m.ascent + m.descent;
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    auto dc = gdi::LookupDc(hdc);
    if (!dc || !tm) return FALSE;
    const LOGFONTA& f = dc->state.font->font;
    const FontMetrics m = GetTextEngine().Metrics(f);
    *tm = TEXTMETRICA{};
    // The height leaves out external leading, which is reported separately, and so matches the
    // height from GetTextExtentPoint32A.
    tm->tmHeight = m.ascent + m.descent;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.averageCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    // A weight of 0 in the font means no preference and is reported as normal.
    tm->tmWeight = f.lfWeight ? f.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = f.lfItalic;
    tm->tmUnderlined = f.lfUnderline;
    tm->tmStruckOut = f.lfStrikeOut;
    tm->tmPitchAndFamily = f.lfPitchAndFamily;
    tm->tmCharSet = f.lfCharSet;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int size, LPSTR face) {
    auto dc = gdi::LookupDc(hdc);
    if (!dc) return 0;
    const char* name = dc->state.font->font.lfFaceName;
    const int n = static_cast<int>(std::strlen(name));
    // Comes before the size check, so a null buffer with size 0 asks for the room needed,
    // terminator included.
    if (!face) return n + 1;
    if (size <= 0) return 0;
    // The result is cut to leave room for the terminator, which the returned count excludes:
    // "Arial" with size 4 stores "Ari" and returns 3.
    const int c = std::min(n, size - 1);
    std::memcpy(face, name, c);
    face[c] = 0;
    return c;
}
