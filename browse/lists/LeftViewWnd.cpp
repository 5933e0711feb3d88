#include "browse/lists/LeftViewWnd.h"

#include "browse/PlainPane.h"
#include "browse/lists/DateListView.h"
#include "browse/model/TagModel.h"

namespace {
constexpr UINT kDateListId = 1001;
}

BEGIN_MESSAGE_MAP(CLeftViewWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CLeftViewWnd::CLeftViewWnd(CTagModel* model) : m_model(model) {}

CLeftViewWnd::~CLeftViewWnd() {
    if (m_hWnd) DestroyWindow();
    m_dateList.reset();
}

BOOL CLeftViewWnd::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CLeftViewWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    CRect client;
    GetClientRect(&client);
    m_dateList = std::make_unique<CDateListView>(*m_model);
    return m_dateList->Create(this, client, kDateListId) ? 0 : -1;
}

bool CLeftViewWnd::SetLayoutMode(int /*previousKind*/, int mode) {
    if (mode != kTags && mode != kPlaces && mode != kDates) return false;
    m_mode = mode;
    if (mode == kDates) {
        CCategoryView* view = m_model->CurrentView();
        if (!view || view->kind != kDateCategory) return false;
        if (view->pendingItem && view->dateOrder != 0) {
            // A pending day is a picture date: the list goes back to picture time.
            view->dateOrder = 0;
            const CTagTable::NodeList* old = m_model->GetCategoryList(kDateCategory, false);
            m_model->InvalidateCategory(kDateCategory, true);
            CTagTable::NodeList* rebuilt = m_model->GetCategoryList(kDateCategory, true);
            if (view->shownList == old) view->shownList = rebuilt;
        }
        LayOut();
        if (!m_dateList->Reload()) return false;
        if (view->pendingItem) {
            if (CTagTree* day = m_model->FindDateNode(view->pendingItem)) m_dateList->SelectNode(day);
            view->pendingItem = 0;
        }
    } else {
        LayOut();
    }
    Invalidate(FALSE);
    // The new layout shows before the caller goes on (bounded: a window that never validates stops it).
    MSG msg;
    for (int i = 0; i < 64 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i)
        DispatchMessage(&msg);
    return true;
}

void CLeftViewWnd::LayOut() {
    if (!m_dateList || !m_dateList->GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    if (m_mode == kDates) {
        m_dateList->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
        m_dateList->ShowWindow(SW_HIDE);
    }
}

void CLeftViewWnd::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    LayOut();
}

void CLeftViewWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ListBackColour());
}
