/*
 * Holds the date list, the navigation list and the related-tags pane in one window and shows those
 * that the layout mode calls for. OnCreate makes them hidden; SetLayoutMode stores the mode, lets
 * LayOut place or hide them and then fills the list that shows. The size handler runs the same
 * LayOut, so m_mode decides the arrangement in both cases.
 */
#include "browse/lists/LeftViewWnd.h"

#include "browse/PlainPane.h"
#include "browse/lists/DateListView.h"
#include "browse/lists/RelatedTags.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/TagModel.h"
#include "core/services/MyError.h"

namespace {
constexpr UINT kDateListId = 1001;
constexpr UINT kNavListId = 1002;
constexpr UINT kRelatedTagsId = 1003;
}  // namespace

BEGIN_MESSAGE_MAP(CLeftViewWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CLeftViewWnd::CLeftViewWnd(INavListHost& host, CTagModel* model) : m_host(host), m_model(model) {
    if (model) {
        // A given model gets an operations object of its own; otherwise one is taken with Acquire,
        // and the destructor has to give that one back with Release.
        m_ownOps = std::make_unique<CLibraryOps>(model->Library(), *model);
        m_ops = m_ownOps.get();
    } else {
        m_ops = CLibraryOps::Acquire();
    }
}

CLeftViewWnd::~CLeftViewWnd() {
    // The window goes first, while its child objects still exist, and the children go before the
    // operations that the navigation list refers to.
    if (m_hWnd) DestroyWindow();
    m_related.reset();
    m_navList.reset();
    m_dateList.reset();
    if (!m_ownOps) CLibraryOps::Release();
}

BOOL CLeftViewWnd::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CLeftViewWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    CRect client;
    GetClientRect(&client);
    m_dateList = std::make_unique<CDateListView>(*m_model, m_host);
    if (!m_dateList->Create(this, client, kDateListId)) return -1;
    m_dateList->ShowWindow(SW_HIDE);
    try {
        m_related = std::make_unique<CRelatedTagsPane>(*m_model, m_host);
    } catch (const EMyUIError&) {
        // Without its skin the pane is left out and the navigation list takes its room.
    }
    // The height comes from the pane's skin, so it is known before the pane has a window and the
    // navigation list can be sized first.
    const int paneHeight = m_related ? m_related->SkinHeight() : 0;
    m_navList = std::make_unique<CTagNavList>(*m_model, *m_ops, m_host);
    if (!m_navList->Create(this, CRect(0, 0, client.Width(), client.Height() - paneHeight), kNavListId))
        return -1;
    m_navList->ShowWindow(SW_HIDE);
    if (m_related) {
        if (!m_related->Create(this, CRect(0, client.Height() - paneHeight, client.Width(), client.Height()),
                               kRelatedTagsId))
            return -1;
        m_related->ShowWindow(SW_HIDE);
    }
    return 0;
}

void CLeftViewWnd::ShowRelatedTags(std::int64_t mediaId) {
    if (m_mode == kTags && m_related) m_related->SetMedia(mediaId);
}

void CLeftViewWnd::RefreshRelatedTags() {
    if (m_mode == kTags && m_related && m_related->Media() > 0) m_related->SetMedia(m_related->Media());
}

bool CLeftViewWnd::SetLayoutMode(int previousKind, int mode) {
    if (mode != kTags && mode != kPlaces && mode != kDates) return false;
    m_mode = mode;
    if (mode != kDates && m_navList) {
        // Whatever its name suggests, previousKind is the category the navigation list is set to
        // here.
        m_navList->SetCategory(previousKind);
        if (mode == kTags && m_related) m_related->SetMedia(0);
    }
    if (mode == kDates) {
        CCategoryView* view = m_model->CurrentView();
        if (!view || view->kind != kDateCategory) return false;
        // A pending day is a picture date: the list goes back to picture time.
        if (view->pendingItem) m_dateList->SetDateOrder(0);
        LayOut();
        // A failed reload leaves pendingItem set, so a later call can still select the day; after
        // a good one it is cleared even when no node matches.
        if (!m_dateList->Reload()) return false;
        if (view->pendingItem) {
            if (CTagTree* day = m_model->FindDateNode(view->pendingItem)) m_dateList->SelectNode(day);
            view->pendingItem = 0;
        }
    } else {
        LayOut();
        // The list pages the category's items at the size it now has.
        m_navList->Refresh(-1);
    }
    Invalidate(FALSE);
    // The new layout shows before the caller goes on (bounded: a window that never validates stops it).
    MSG msg;
    // The filter takes only paint messages from the queue, so waiting clicks and keys are not
    // handled in the middle of the switch.
    for (int i = 0; i < 64 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i)
        DispatchMessage(&msg);
    return true;
}

void CLeftViewWnd::LayOut() {
    if (!m_dateList || !m_dateList->GetSafeHwnd() || !m_navList) return;
    CRect client;
    GetClientRect(&client);
    const auto place = [](CWnd& pane, int y, int width, int height) {
        pane.SetWindowPos(nullptr, 0, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    const int paneHeight = m_related ? m_related->SkinHeight() : 0;
    // Panes outside the mode are hidden before the others are placed, since placing also shows a
    // pane.
    if (m_mode != kDates) m_dateList->ShowWindow(SW_HIDE);
    if (m_mode != kTags && m_related) m_related->ShowWindow(SW_HIDE);
    if (m_mode != kTags && m_mode != kPlaces) m_navList->ShowWindow(SW_HIDE);
    switch (m_mode) {
        case kDates:
            place(*m_dateList, 0, client.Width(), client.Height());
            break;
        case kTags:
            // With a client 600 high and a pane 150 high the list takes 0 to 450 and the pane
            // starts at 450; without a pane paneHeight is 0 and the list fills the window.
            place(*m_navList, 0, client.Width(), client.Height() - paneHeight);
            if (m_related) place(*m_related, client.Height() - paneHeight, client.Width(), paneHeight);
            break;
        case kPlaces:
            place(*m_navList, 0, client.Width(), client.Height());
            break;
        default:
            break;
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
    // WS_CLIPCHILDREN keeps the visible children out of this fill, so it colours just the room
    // they leave.
    dc.FillSolidRect(&client, ListBackColour());
}
