/*
 * Shows a skinned progress bar while a loop keeps the UI thread busy. The loop calls SetProgress
 * for its items; that first dispatches the window's waiting messages, so that Escape can set the
 * stop flag, and then paints straight to the window without waiting for WM_PAINT. A result of 0 is
 * the loop's cue to call AskStop, which clears the flag when the user goes on. Bar and background
 * are composed in a canvas that survives between calls, so WM_PAINT can show the same state again.
 */
#include "shell/popups/ProgressWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/image/BlockBlit.h"
#include "media/image/BlockDrawing.h"
#include "media/image/ImgBlock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinFonts.h"
#include "shell/skin/SkinImage.h"

namespace {

constexpr const char* kClassName = "progress window";
constexpr const char* kHint = "Press ESC to stop";
constexpr COLORREF kTextColour = RGB(0xAC, 0xA9, 0xA6);  // 0xA6A9AC as a GDI colour value
constexpr int kTextX = 85;
constexpr int kTextY = 20;
constexpr int kHintY = 60;
constexpr int kBarX = 90;
constexpr int kBarY = 43;
constexpr int kThumbBox = 78;

// The one progress window of the process, for its window procedure.
CProgressWnd* gProgress = nullptr;

std::unique_ptr<CDIB> SkinPicture(const char* name) {
    return LoadSkinImageFrom(GetSkinFolder(), name);
}

// A copy of a 24- or 32-bit picture (the canvas the window draws).
// String `id` of the language module ("" when it is missing).
std::string LanguageText(UINT id) {
    // Zeroed, so a string that cannot be loaded gives an empty text. The buffer holds 260 bytes,
    // and LoadStringA cuts a longer string to fit.
    char text[CProgressWnd::kMaxQuestion + 1] = {};
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
}

std::unique_ptr<CDIB> CopyOf(const CDIB* picture) {
    if (!picture || !picture->pixels) return nullptr;
    auto copy = std::make_unique<CDIB>(picture->bitsPerPixel, picture->width, picture->height, false);
    if (!copy->pixels) return nullptr;
    for (int y = 0; y < picture->height; ++y)
        std::memcpy(copy->pixels + static_cast<std::size_t>(y) * copy->stride,
                    picture->pixels + static_cast<std::size_t>(y) * picture->stride,
                    static_cast<std::size_t>(std::min(copy->stride, picture->stride)));
    return copy;
}

// Copies the left `width` columns of `source` onto `target` at (x, y); both of one depth.
void CopyColumns(CDIB& target, const CDIB& source, int width, int x, int y) {
    const int bytes = source.bitsPerPixel / 8;
    if (bytes != target.bitsPerPixel / 8) return;
    // Clipped to the source's width and the target's right edge; the row loop stops at the
    // target's bottom. The point (x, y) must lie inside the target.
    width = std::min({width, source.width, target.width - x});
    for (int row = 0; row < source.height && y + row < target.height; ++row)
        std::memcpy(target.pixels + static_cast<std::size_t>(y + row) * target.stride +
                        static_cast<std::size_t>(x) * bytes,
                    source.pixels + static_cast<std::size_t>(row) * source.stride,
                    static_cast<std::size_t>(width) * bytes);
}

void DrawLine(HDC dc, const std::string& text, int x, int y, bool bold) {
    const LOGFONTA description = VerdanaFont(-14, bold ? FW_BOLD : FW_NORMAL);
    HFONT font = CreateFontIndirectA(&description);
    const HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, previous);
    DeleteObject(font);
}

}  // namespace

CProgressWnd::CProgressWnd(CWnd* owner) : m_owner(owner) {
    // Set before CreateWindowExA, which already sends messages to Procedure. The pictures are
    // loaded early too, as the background's size becomes the window's.
    gProgress = this;
    LoadPictures();
    WNDCLASSA existing;
    if (!GetClassInfoA(nullptr, kClassName, &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = Procedure;
        wc.hCursor = LoadCursorA(nullptr, IDC_WAIT);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        wc.lpszClassName = kClassName;
        RegisterClassA(&wc);
    }
    const int width = m_background ? m_background->width : 360;
    const int height = m_background ? m_background->height : 80;
    // Centred on the primary screen, not on the owner: a width of 360 on 1920 pixels gives x =
    // 780.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
    const HWND parent = owner ? owner->GetSafeHwnd() : nullptr;
    m_window = CreateWindowExA(0, kClassName, "", WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX, x, y, width, height,
                               parent, nullptr, nullptr, nullptr);
    if (parent && IsWindowEnabled(parent)) EnableWindow(parent, FALSE);
    if (m_window) {
        SetCapture(m_window);
        SetFocus(m_window);
    }
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

CProgressWnd::~CProgressWnd() {
    ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (m_window && IsWindow(m_window)) {
        const HWND parent = m_owner ? m_owner->GetSafeHwnd() : nullptr;
        // The owner is enabled before the popup is destroyed; were it still disabled, Windows
        // would activate some other window.
        if (parent && !IsWindowEnabled(parent)) EnableWindow(parent, TRUE);
        if (parent) SetFocus(parent);
        DestroyWindow(m_window);
    }
    // Cleared after DestroyWindow, whose WM_DESTROY still reaches this object through the pointer.
    // The pointer of a newer window is left alone.
    if (gProgress == this) gProgress = nullptr;
}

// The canvas copies the background's size and depth, so Paint can restore it by copying columns.
// The bar picture needs the same depth, as CopyColumns copies nothing between different ones.
void CProgressWnd::LoadPictures() {
    m_background = SkinPicture("progress_normal");
    m_bar = SkinPicture("progress_highlight");
    m_canvas = CopyOf(m_background.get());
}

int CProgressWnd::SetProgress(unsigned position, unsigned total, std::unique_ptr<CDIB> thumbnail) {
    // Pumped first, so that an Escape pressed since the last item stops the loop before this one
    // is shown.
    PumpMessages();
    if (m_stopped) {
        m_lastPosition = position;
        m_total = total;
        return 0;
    }
    // A repeated position paints nothing, and its total and thumbnail are not taken. The start
    // value unsigned(-1) lets position 0 through.
    if (position == m_lastPosition) return 1;
    m_lastPosition = position;
    m_current = std::min(position, total);
    m_total = total;
    if (thumbnail && thumbnail->pixels) {
        RECT fitted{};
        ShrinkToBox(kThumbBox, kThumbBox, thumbnail->width, thumbnail->height, &fitted);
        m_thumbnailRect = {fitted.left + 5, fitted.top + 14, fitted.right + 5, fitted.bottom + 14};
        m_thumbnail = std::move(thumbnail);
    }
    Repaint();
    return 1;
}

int CProgressWnd::Reset(const char* text) {
    if (text && *text) m_text.assign(text, std::min(std::strlen(text), kMaxText));
    LoadPictures();
    m_stopped = false;
    m_current = m_total = 0;
    m_barWidth = 0;
    m_lastPosition = unsigned(-1);
    return 1;
}

int CProgressWnd::AskStop(const char* question) {
    if (question) m_question.assign(question, std::min(std::strlen(question), kMaxQuestion));
    if (MessageBoxA(m_window, m_question.c_str(), "Vistrelle", MB_YESNO | MB_ICONWARNING) == IDYES) return 1;
    // Cleared before the queue is emptied, so an Escape dispatched below counts as a new stop
    // request.
    m_stopped = false;
    if (m_owner && m_owner->GetSafeHwnd()) m_owner->UpdateWindow();
    MSG msg;
    // The null window filter takes the messages of all the thread's windows, unlike PumpMessages,
    // so handlers of other windows can run inside this call.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

void CProgressWnd::SetTextId(UINT id, BOOL redraw) {
    SetText(LanguageText(id).c_str(), redraw);
}

void CProgressWnd::SetText(const char* text, BOOL redraw) {
    if (!text || !*text) return;
    m_text.assign(text, std::min(std::strlen(text), kMaxText));
    if (redraw) {
        // While a total is set, Paint renews the text when the bar outgrows m_barWidth, so 0 makes
        // the new text show at once. Without redraw it waits for the bar's next growth.
        m_barWidth = 0;
        m_lastPosition = unsigned(-1);
        Repaint();
    }
}

void CProgressWnd::SetQuestionId(UINT id) {
    m_question = LanguageText(id);
}

BOOL CProgressWnd::PumpMessages() {
    MSG msg;
    while (m_window && PeekMessageA(&msg, m_window, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return m_stopped ? TRUE : FALSE;
}

void CProgressWnd::Repaint() {
    if (!m_window) return;
    HDC dc = GetDC(m_window);
    Paint(dc);
    ReleaseDC(m_window, dc);
}

void CProgressWnd::Paint(HDC dc) {
    if (!m_bar || !m_background || !m_canvas) return;
    ++m_paints;
    auto resetCanvas = [this] { CopyColumns(*m_canvas, *m_background, m_background->width, 0, 0); };
    std::string text;
    if (m_total) {
        // Multiplied in 64 bits, as position times width can pass 32 bits. Position 1 of 3 with a
        // 200-pixel bar gives 66 pixels, and from these 33 %.
        const int bar = static_cast<int>(static_cast<unsigned long long>(m_current) * m_bar->width / m_total);
        // Canvas and text are composed anew when the bar gains a pixel; a bar that has not grown,
        // unless it is 0, shows the last ones again.
        if (bar > m_barWidth) {
            const int percent = static_cast<int>(static_cast<double>(bar) / m_bar->width * 100);
            resetCanvas();
            if (percent > 0) CopyColumns(*m_canvas, *m_bar, bar, kBarX, kBarY);
            // Large enough: m_text holds at most 249 characters, and ":100%" with the terminator
            // adds 6, which makes 255 bytes.
            char line[300];
            std::snprintf(line, sizeof line, "%s:%d%%", m_text.c_str(), percent);
            m_shownText = line;
            m_barWidth = bar;
        } else if (bar == 0) {
            resetCanvas();
            m_shownText = m_text + ":0%";
        }
    } else if (!m_text.empty()) {
        resetCanvas();
        m_shownText = m_text;
    }
    DrawBlockToDC(m_canvas.get(), nullptr, dc, 0, 0);
    if (m_thumbnail) {
        const RECT box = m_thumbnailRect;
        StretchBlockToDC(m_thumbnail.get(), &box, dc);
    }
    if (!m_shownText.empty()) DrawLine(dc, m_shownText, kTextX, kTextY, false);
    if (m_stoppable) DrawLine(dc, kHint, kTextX, kHintY, true);
}

LRESULT CALLBACK CProgressWnd::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CProgressWnd* self = gProgress;
    switch (message) {
        case WM_DESTROY:
            if (self) self->m_stopped = true;
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            if (self) self->Paint(dc);
            EndPaint(hwnd, &paint);
            // PumpMessages leaves the owner's messages queued, so the owner is made to paint here;
            // UpdateWindow sends WM_PAINT past the queue.
            if (self && self->m_owner && self->m_owner->GetSafeHwnd()) self->m_owner->UpdateWindow();
            return 0;
        }
        // Swallowed, as DefWindowProcA would destroy the window. It sets no stop flag; Escape and
        // WM_DESTROY do.
        case WM_CLOSE:
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE && self && self->m_stoppable) self->m_stopped = true;
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
