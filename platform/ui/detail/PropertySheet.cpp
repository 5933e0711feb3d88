// Property sheets and their pages (PropertySheet.h).
#include "platform/ui/PropertySheet.h"

#include <algorithm>
#include <optional>

#include "platform/ui/AfxGdi.h"

namespace {

constexpr int kMargin = 8;
constexpr int kTabHeight = 24;
constexpr int kTabPadding = 10;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

LPCSTR FaceClass() {
    // A class brush may be given as a system colour index plus one, which keeps index 0 apart from
    // a null brush.
    return AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)));
}

// Null when the template names no usable font. The negative height asks for an em of fontSize
// pixels, and the caller owns the font.
HFONT TemplateFont(const DialogTemplate& tpl) {
    if (tpl.fontFace.empty() || tpl.fontSize <= 0) return nullptr;
    return ::CreateFontA(-tpl.fontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY,
                         0, tpl.fontFace.c_str());
}

// Draws the top, left and right edges and leaves the bottom open, where a tab meets the page.
void FrameBox(HDC dc, const RECT& r, int colour) {
    RECT edge{r.left, r.top, r.right, r.top + 1};
    HBRUSH brush = GetSysColorBrush(colour);
    FillRect(dc, &edge, brush);
    edge = RECT{r.left, r.top, r.left + 1, r.bottom};
    FillRect(dc, &edge, brush);
    edge = RECT{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &edge, brush);
}

}  // namespace

// ---- CPropertyPage
// -------------------------------------------------------------------------------------------

bool CPropertyPage::ReadTemplate() {
    // The template is looked up once. Sizes are raised to at least 1 when it is found, so a
    // positive width tells later calls that the first one succeeded.
    if (templateRead_) return size_.cx > 0;
    templateRead_ = true;
    const std::optional<DialogTemplate> tpl = AfxFindDialogTemplate(m_nIDTemplate);
    if (!tpl) return false;
    title_ = tpl->caption;
    size_ = SIZE{std::max(tpl->cx, 1), std::max(tpl->cy, 1)};
    return true;
}

// Called when the page is first shown, so a page that was not visited has no window. The window is
// created hidden, which lets OnSetActive still refuse it unseen. WM_INITDIALOG goes out once the
// controls exist, and the handle is checked again because its handler may destroy the window.
bool CPropertyPage::CreatePage(CPropertySheet* sheet, const RECT& area) {
    const std::optional<DialogTemplate> tpl = AfxFindDialogTemplate(m_nIDTemplate);
    if (!tpl) return false;
    sheet_ = sheet;
    m_pParentWnd = sheet;
    if (!CreateEx(WS_EX_CONTROLPARENT, FaceClass(), tpl->caption.c_str(), WS_CHILD, area, sheet, 0))
        return false;
    if (!CreateTemplateControls(*tpl)) {
        DestroyWindow();
        return false;
    }
    SendMessage(WM_INITDIALOG, 0, 0);
    return m_hWnd != nullptr;
}

// ---- CPropertySheet
// ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
ON_COMMAND(IDOK, HandleOK)
ON_COMMAND(IDCANCEL, HandleCancel)
ON_COMMAND(ID_APPLY_NOW, HandleApply)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT startPage)
    : caption_(caption ? caption : ""), parent_(parent) {
    m_psh.nStartPage = startPage;
}

// The bare pointer is kept, so the page must live for as long as the sheet uses it.
void CPropertySheet::AddPage(CPropertyPage* page) {
    if (page) pages_.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

void CPropertySheet::SetTitle(LPCSTR caption) {
    caption_ = caption ? caption : "";
    if (m_hWnd) SetWindowText(caption_.c_str());
}

// Lies one pixel inside the frame that OnPaint draws. A page of 300 by 200 gives {9,33,309,233}.
RECT CPropertySheet::PageArea() const {
    const int top = kMargin + kTabHeight;
    return RECT{kMargin + 1, top + 1, kMargin + 1 + pageSize_.cx, top + 1 + pageSize_.cy};
}

// Each tab starts where the one before it ends, so all titles up to index are measured. Titles 30
// and 50 wide give {8,8,58,32} and {58,8,128,32}. Painting and hit testing both come here, and the
// sheet's font must be selected first or the widths would not fit the drawn text.
RECT CPropertySheet::TabRect(int index) const {
    int left = kMargin;
    HDC dc = ::GetDC(m_hWnd);
    if (font_.m_hObject) ::SelectObject(dc, font_.m_hObject);
    RECT r{};
    for (int i = 0; i <= index && i < GetPageCount(); ++i) {
        const std::string& title = pages_[static_cast<std::size_t>(i)]->Title();
        SIZE size{};
        ::GetTextExtentPoint32A(dc, title.c_str(), static_cast<int>(title.size()), &size);
        r = RECT{left, kMargin, left + size.cx + 2 * kTabPadding, kMargin + kTabHeight};
        left = r.right;
    }
    ::ReleaseDC(m_hWnd, dc);
    return r;
}

// The order lets either page refuse: the shown one must agree to leave, then the next is created
// if needed and must accept. Until both have agreed nothing is hidden and active_ is unchanged, so
// a refusal leaves the old page on view.
BOOL CPropertySheet::SetActivePage(int index) {
    CPropertyPage* next = GetPage(index);
    if (!next || !m_hWnd) return FALSE;
    if (index == active_) return TRUE;
    CPropertyPage* shown = GetActivePage();
    if (shown && !shown->OnKillActive()) return FALSE;
    if (!next->m_hWnd && !next->CreatePage(this, PageArea())) return FALSE;
    if (!next->OnSetActive()) return FALSE;
    if (shown && shown->m_hWnd) shown->ShowWindow(SW_HIDE);
    active_ = index;
    next->ShowWindow(SW_SHOW);
    Invalidate();
    return TRUE;
}

// Sized for the largest page, so changing tabs does not resize the sheet. The font comes from the
// first page whose template yields one.
bool CPropertySheet::CreateSheetWindow(HWND owner) {
    HFONT font = nullptr;
    for (CPropertyPage* page : pages_) {
        if (!page->ReadTemplate()) return false;
        pageSize_.cx = std::max(pageSize_.cx, page->TemplateSize().cx);
        pageSize_.cy = std::max(pageSize_.cy, page->TemplateSize().cy);
        if (!font)
            if (auto tpl = AfxFindDialogTemplate(page->TemplateId())) font = TemplateFont(*tpl);
    }
    // Frees the font of an earlier run before the new one is attached.
    font_.DeleteObject();
    if (font) font_.Attach(font);
    // The extra 2 is the page frame, one pixel on each side. Pages of 300 by 200 give 318 by 276.
    const int cx = pageSize_.cx + 2 * kMargin + 2;
    const int cy = kMargin + kTabHeight + pageSize_.cy + 2 + kMargin + kButtonHeight + kMargin;
    RECT area;
    if (owner && ::IsWindowVisible(owner))
        ::GetWindowRect(owner, &area);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // Centred on the visible owner, or else on the work area: a width of 318 over an owner from
    // 100 to 700 starts at 241.
    const int x = (area.left + area.right - cx) / 2;
    const int y = (area.top + area.bottom - cy) / 2;
    if (!CreateEx(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, FaceClass(), caption_.c_str(),
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, cx, cy, owner, nullptr))
        return false;
    // OK, Cancel and Apply from the right; Apply only without PSH_NOAPPLYNOW.
    const bool apply = !(m_psh.dwFlags & PSH_NOAPPLYNOW);
    int right = cx - kMargin;
    const int top = cy - kMargin - kButtonHeight;
    // Each call moves right one slot to the left, so the order of the calls is the order on
    // screen. With cx = 318, Apply takes 230 to 310, Cancel 142 to 222 and OK 54 to 134; without
    // Apply, Cancel moves into the outer slot.
    auto place = [&](CButton& button, LPCSTR text, UINT id, DWORD extra) {
        const RECT r{right - kButtonWidth, top, right, top + kButtonHeight};
        right -= kButtonWidth + kMargin;
        button.Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | extra, r, this, id);
        if (font_.m_hObject) button.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_.m_hObject), FALSE);
    };
    if (apply) place(apply_, "Apply", ID_APPLY_NOW, BS_PUSHBUTTON | WS_DISABLED);
    place(cancel_, "Cancel", IDCANCEL, BS_PUSHBUTTON);
    place(ok_, "OK", IDOK, BS_DEFPUSHBUTTON);
    return true;
}

// Returns -1 when there are no pages or the sheet cannot be opened, otherwise the modal result.
INT_PTR CPropertySheet::DoModal() {
    if (pages_.empty()) return -1;
    HWND owner = parent_ ? parent_->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    if (owner) owner = ::GetAncestor(owner, GA_ROOT);
    // Remembered so that an owner which was already disabled is not enabled afterwards.
    const bool disableOwner = owner && ::IsWindowEnabled(owner);
    if (disableOwner) ::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    active_ = -1;
    ended_ = false;
    bool run = CreateSheetWindow(owner);
    if (run) {
        const int start =
            static_cast<int>(m_psh.nStartPage) < GetPageCount() ? static_cast<int>(m_psh.nStartPage) : 0;
        // The first page is in place before OnInitDialog runs, so an override can use its
        // controls. The last test catches a window destroyed along the way.
        run = SetActivePage(start) && OnInitDialog() && m_hWnd;
    }
    if (run) {
        ShowWindow(SW_SHOW);
        FocusFirstControl();
        // A page or OnInitDialog may have ended the sheet already, and a loop started now would
        // miss that.
        if (!ended_) RunModalLoop(MLF_NOIDLEMSG);
    }
    // The owner is enabled before the sheet is destroyed; a disabled window cannot take the
    // activation, which would then pass to some other window.
    if (disableOwner) ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    if (m_hWnd) DestroyWindow();
    active_ = -1;
    return run ? m_nModalResult : -1;
}

// Takes the page's first child that is a visible, enabled tab stop, and falls back to the OK
// button.
void CPropertySheet::FocusFirstControl() {
    if (CPropertyPage* page = GetActivePage())
        for (HWND c = ::GetWindow(page->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            const auto style = static_cast<DWORD>(::GetWindowLongPtrA(c, GWL_STYLE));
            if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
                ::SetFocus(c);
                return;
            }
        }
    if (ok_.m_hWnd) ok_.SetFocus();
}

// The shown page can keep the sheet open by refusing OnKillActive. After that, pages with a window
// get OnOK; the others have no controls to read from.
void CPropertySheet::OnOK() {
    CPropertyPage* shown = GetActivePage();
    if (shown && !shown->OnKillActive()) return;
    for (CPropertyPage* page : pages_)
        if (page->m_hWnd) page->OnOK();
    EndSheet(IDOK);
}

void CPropertySheet::OnCancel() {
    for (CPropertyPage* page : pages_)
        if (page->m_hWnd) page->OnCancel();
    EndSheet(IDCANCEL);
}

void CPropertySheet::EndSheet(int result) {
    // Set as well as ending the loop, because DoModal may not have started it yet.
    ended_ = true;
    EndModalLoop(result);
}

// The same check and commit as OnOK, but the sheet stays open and Apply returns to its disabled
// starting state.
void CPropertySheet::HandleApply() {
    CPropertyPage* shown = GetActivePage();
    if (shown && !shown->OnKillActive()) return;
    for (CPropertyPage* page : pages_)
        if (page->m_hWnd) page->OnOK();
    if (apply_.m_hWnd) apply_.EnableWindow(FALSE);
}

void CPropertySheet::OnClose() {
    OnCancel();
}

// Handles keys in a fixed order: Escape, Enter, the shown page, then the sheet. Escape and Enter
// must come first, or IsDialogMessage would deal with them.
BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    // Enter is OK unless a multi-line edit wants it or a push button other than OK has the focus.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        HWND focus = ::GetFocus();
        // The focused control is asked what it wants. A push button that is not the default
        // answers DLGC_UNDEFPUSHBUTTON, and Enter then goes on to dialog handling, which presses
        // that button. Without a focus the code is 0 and Enter means OK.
        const auto code = focus ? ::SendMessageA(focus, WM_GETDLGCODE, VK_RETURN, 0) : 0;
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) && !(code & DLGC_UNDEFPUSHBUTTON)) {
            OnOK();
            return TRUE;
        }
    }
    // The page goes first for messages to its own controls, so that Tab and the arrow keys move
    // among them. What it does not take, and keys for the sheet's buttons, go to the sheet.
    if (CPropertyPage* page = GetActivePage())
        if (page->m_hWnd && ::IsChild(page->m_hWnd, msg->hwnd) && ::IsDialogMessageA(page->m_hWnd, msg))
            return TRUE;
    return ::IsDialogMessageA(m_hWnd, msg);
}

// Reports the background as done because OnPaint fills the whole client area; erasing first would
// only flicker.
BOOL CPropertySheet::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CPropertySheet::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc.m_hDC, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (font_.m_hObject) ::SelectObject(dc.m_hDC, font_.m_hObject);
    ::SetBkMode(dc.m_hDC, TRANSPARENT);
    // The page frame, then the tabs standing on it; the shown tab opens into the page.
    const RECT page = PageArea();
    const RECT frame{page.left - 1, page.top - 1, page.right + 1, page.bottom + 1};
    ::FrameRect(dc.m_hDC, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    for (int i = 0; i < GetPageCount(); ++i) {
        RECT tab = TabRect(i);
        const bool shown = i == active_;
        if (!shown) tab.top += 2;
        // The shown tab reaches one row further and paints over the frame's top line, which joins
        // it to the page. With the frame at row 32 it ends at 33 and the others at 32, and those
        // also start 2 pixels lower.
        tab.bottom = frame.top + (shown ? 1 : 0);
        ::FillRect(dc.m_hDC, &tab, GetSysColorBrush(shown ? COLOR_WINDOW : COLOR_BTNFACE));
        FrameBox(dc.m_hDC, tab, COLOR_BTNSHADOW);
        ::SetTextColor(dc.m_hDC, GetSysColor(COLOR_BTNTEXT));
        RECT text = tab;
        const std::string& title = pages_[static_cast<std::size_t>(i)]->Title();
        ::DrawTextA(dc.m_hDC, title.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void CPropertySheet::OnLButtonDown(UINT, CPoint point) {
    for (int i = 0; i < GetPageCount(); ++i) {
        const RECT tab = TabRect(i);
        // PtInRect leaves out the right and bottom edges, so a click on the column where two tabs
        // meet belongs to the right one.
        if (::PtInRect(&tab, point)) {
            SetActivePage(i);
            return;
        }
    }
}
