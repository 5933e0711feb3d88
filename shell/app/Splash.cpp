/*
 * Makes a borderless popup, fits it to a JPEG and paints text over the picture, either as a
 * passive splash or as a modal box. CreateSplash makes the hidden window at the template size, and
 * LoadAndPlace then resizes it to the picture. RunAbout creates the window if needed and runs a
 * modal loop, which a click ends through OnLButtonDown. OnPaint relies on the picture loaded
 * before it and draws nothing without one.
 */
#include "shell/app/Splash.h"

#include <cstdio>
#include <filesystem>

#include "core/services/MyError.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/BlockDrawing.h"
#include "media/image/ImgBlock.h"
#include "shell/app/MyApp.h"
#include "shell/app/TextDrawing.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinFonts.h"

namespace {

constexpr COLORREF kTextColor = RGB(65, 74, 81);
constexpr const char* kCopyright = "Copyright (C) Vistrelle developers";

// A 480 x 270 window on a 1920 x 1080 area lands at left 720, top 405. When the area is smaller
// than the window, the offset turns negative and the window overhangs on both sides.
CRect CentredOn(const CRect& area, int width, int height) {
    const int x = area.left + (area.Width() - width) / 2;
    const int y = area.top + (area.Height() - height) / 2;
    return CRect(x, y, x + width, y + height);
}

CRect ScreenRect() {
    return CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace

BEGIN_MESSAGE_MAP(CSplashDlg, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSplashDlg::CSplashDlg(int mode, const CMyApp& app) : m_mode(mode), m_app(app) {
    const LOGFONTA text = VerdanaFont(-12);
    const LOGFONTA small = VerdanaFont(-10);
    m_textFont.CreateFontIndirect(&text);
    m_smallFont.CreateFontIndirect(&small);
}

// The window is destroyed in the body, while the picture and the fonts that OnPaint uses still
// exist; members go only afterwards.
CSplashDlg::~CSplashDlg() {
    if (m_hWnd) DestroyWindow();
}

bool CSplashDlg::CreateSplash(CWnd* parent) {
    const CRect rect = CentredOn(ScreenRect(), kTemplateWidth, kTemplateHeight);
    const LPCSTR className = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
    if (!CreateEx(WS_EX_TOOLWINDOW, className, "", WS_POPUP, rect, parent, 0)) return false;
    LoadAndPlace();
    return true;
}

void CSplashDlg::LoadAndPlace() {
    const std::string path = m_app.m_skinFolder + "/" + kPictureName;
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as no picture instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) return;
    try {
        m_picture = LoadJpegToDib(path.c_str());
    } catch (const EMyError&) {
        m_picture.reset();
    }
    // Without a picture the window keeps the template size and its place in the middle of the
    // screen.
    if (!m_picture) return;
    const int width = m_picture->width;
    const int height = m_picture->height;
    const CUIConfig* config = m_app.UIConfig();
    CWnd* main = m_app.MainFrame();
    CRect area = ScreenRect();
    if (config && !config->m_mainWndMax && main && main->GetSafeHwnd()) main->GetWindowRect(&area);
    const CRect placed = CentredOn(area, width, height);
    SetWindowPos(nullptr, placed.left, placed.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int CSplashDlg::RunAbout(CWnd* owner) {
    if (!m_hWnd && !CreateSplash(owner)) return -1;
    if (owner) owner->EnableWindow(FALSE);
    ShowWindow(SW_SHOW);
    const int result = RunModalLoop();
    // The owner is enabled before this window goes, because a disabled window cannot take the
    // activation back.
    if (owner) owner->EnableWindow(TRUE);
    DestroyWindow();
    return result;
}

void CSplashDlg::OnLButtonDown(UINT, CPoint) {
    if (m_mode == kAboutMode) EndModalLoop(IDOK);
}

// Reports the background as erased, so no fill flashes up before OnPaint draws the picture.
BOOL CSplashDlg::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CSplashDlg::OnPaint() {
    CPaintDC dc(this);
    if (!m_picture) return;
    DrawBlockToDC(m_picture.get(), nullptr, dc.m_hDC, 0, 0);
    TextFontRecord holder;
    holder.dc = dc.m_hDC;
    // The DC's first font is kept and selected again at the end, so that neither of this object's
    // fonts stays selected in the DC.
    const HGDIOBJ previous = SelectObject(dc.m_hDC, m_textFont.m_hObject);
    SetTextColor(dc.m_hDC, kTextColor);
    SetBkMode(dc.m_hDC, TRANSPARENT);
    const int width = m_picture->width;
    if (!m_text.empty()) {
        const RECT line{5, 238, 300, 255};
        DrawTextAt(&line, line.top, &holder, m_text.c_str(), line.left,
                   DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    const int language = m_app.m_languageIndex;
    char version[64];
    std::snprintf(version, sizeof version, "v%s", kVersion);
    const int versionLeft = language == 1 ? 384 : 374;
    const RECT versionBox{versionLeft, 230, width, 245};
    DrawTextAt(&versionBox, versionBox.top, &holder, version, versionBox.left, DT_VCENTER | DT_SINGLELINE);
    if (language == 0) {
        SelectObject(dc.m_hDC, m_smallFont.m_hObject);
        const RECT copyright{292, 245, width - 5, 258};
        DrawTextAt(&copyright, copyright.top, &holder, kCopyright, copyright.left,
                   DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc.m_hDC, previous);
}
