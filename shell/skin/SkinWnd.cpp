/*
 * Hosts a CSkinLayout in a window: the layout supplies the skin rectangle and later receives the
 * window's creation, size and paint messages. The layout has to be taken, by the constructor or
 * InitFromGroup, before the window is created, because the controls are built in OnCreate and the
 * default rectangles come from the layout.
 */
#include "shell/skin/SkinWnd.h"

BOOL g_dwmCompositionEnabled = FALSE;

int IsDwmCompositionEnabled() {
    return 0;
}

int EnableDwmBlurBehind(HWND, BOOL) {
    return 0;
}

namespace {

LPCSTR SkinWindowClass() {
    return AfxRegisterWndClass(CS_PARENTDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                               LoadCursorA(nullptr, IDC_ARROW));
}

LPCSTR LayeredWindowClass() {
    return AfxRegisterWndClass(0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkinWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSkinWnd::CSkinWnd(const char* containerName, const SkinElementClass* classTable) {
    TakeLayout(std::make_unique<CSkinLayout>(containerName, classTable));
}

CSkinWnd::~CSkinWnd() {
    // The window goes before the layout whose controls live in it.
    DestroyWindow();
}

void CSkinWnd::InitFromGroup(SkinContainer* container, const SkinElementClass* classTable) {
    TakeLayout(std::make_unique<CSkinLayout>(container, classTable));
    m_containerShared = true;
}

void CSkinWnd::TakeLayout(std::unique_ptr<CSkinLayout> layout) {
    m_layout = std::move(layout);
    // The bounds are read before the shift, so m_skinRect keeps its design origin while the
    // positions become relative to it.
    m_skinRect = m_layout->GetBounds();
    m_layout->designWidth = SkinWidth();
    m_layout->designHeight = SkinHeight();
    m_layout->ShiftPositions(m_skinRect.left, m_skinRect.top);
}

void CSkinWnd::CompleteRect(RECT* rect) const {
    if (!rect) return;
    // With skin sides 10 and 110 (size 100): -1 and 300 give 200 and 300, -1 and 0 give 10 and
    // 110, 20 and 0 give 20 and 120. A low side of 0 counts as given.
    auto complete = [](LONG& low, LONG& high, LONG skinLow, LONG skinHigh) {
        const LONG size = skinHigh - skinLow;
        if (low < 0) {
            if (high > 0) {
                low = high - size;
            } else {
                low = skinLow;
                high = skinHigh;
            }
        } else if (high <= 0) {
            high = low + size;
        }
    };
    complete(rect->left, rect->right, m_skinRect.left, m_skinRect.right);
    complete(rect->top, rect->bottom, m_skinRect.top, m_skinRect.bottom);
}

BOOL CSkinWnd::CreateChild(DWORD style, const RECT* rect, CWnd* parent) {
    const RECT r = rect ? *rect : m_skinRect;
    return CreateEx(0, SkinWindowClass(), "", style | WS_CHILD | WS_CLIPCHILDREN, r, parent, 0);
}

BOOL CSkinWnd::CreateAt(int left, int top, CWnd* parent, DWORD style, int right, int bottom) {
    RECT r{left, top, right, bottom};
    CompleteRect(&r);
    // Unlike CreateChild, this does not add WS_CHILD; the caller's style has to carry it for a
    // child window.
    return CreateEx(0, SkinWindowClass(), "", style | WS_CLIPCHILDREN, r, parent, 0);
}

BOOL CSkinWnd::CreateLayeredPopup(CWnd* parent) {
    return CreateEx(WS_EX_LAYERED, LayeredWindowClass(), "", WS_POPUP | WS_CHILD, m_skinRect, parent, 0);
}

BOOL CSkinWnd::CreateLayeredAt(int left, int top, CWnd* parent, int right, int bottom) {
    RECT r{left, top, right, bottom};
    CompleteRect(&r);
    return CreateEx(WS_EX_LAYERED, LayeredWindowClass(), "", WS_POPUP | WS_CHILD | WS_VISIBLE, r, parent, 0);
}

int CSkinWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (m_layout) m_layout->CreateControls(m_hWnd);
    return 0;
}

void CSkinWnd::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    if (m_layout) m_layout->Resize(width, height);
}

void CSkinWnd::OnPaint() {
    // The layout gets the window, not this DC, yet the DC is needed: constructing it validates the
    // update region, without which WM_PAINT would keep arriving.
    CPaintDC dc(this);
    if (m_layout) m_layout->PaintBackground(m_hWnd);
}
