/*
 * Builds the two scroll panels from their skin containers and turns button commands and size
 * changes into calls on the grid and its bar. Each OnCreate makes a bar through CreateBar; the
 * local panel then makes the grid and ties the two together, while the cloud panel has no view
 * until AttachView gives it one. Local row steps set the bar's position and then send the grid
 * WM_VSCROLL, whereas the cloud panel's row and page buttons call the view directly.
 */
#include "browse/host/MediaScrollWnd.h"

#include "browse/WaitCursor.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/GridSlider.h"
#include "browse/host/MediaScrollBar.h"
#include "browse/host/ScrollSteps.h"
#include "browse/model/TagModel.h"
#include "core/services/MyError.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinContainer.h"

namespace {

constexpr UINT kGridId = 1;
constexpr int kTrackStripX = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CMediaScrollWnd, CSkinWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND(CMediaScrollWnd::kLineUp, OnLineUp)
ON_COMMAND(CMediaScrollWnd::kLineDown, OnLineDown)
END_MESSAGE_MAP()

CMediaScrollWnd::CMediaScrollWnd(IGridHost& gridHost)
    : CSkinWnd("MediaBrowser", kMediaBrowserClasses), m_grid(std::make_unique<CMediaGridView>(gridHost)) {}

CMediaScrollWnd::CMediaScrollWnd(const char* containerName, const SkinElementClass* classTable)
    : CSkinWnd(containerName, classTable) {}

CMediaScrollWnd::~CMediaScrollWnd() {
    // The grid and the bar are children: they go before the panel's window.
    m_grid.reset();
    m_bar.reset();
    DestroyWindow();
}

RECT CMediaScrollWnd::RequiredItemRect(const char* name) {
    RECT rect{};
    if (!m_layout->GetItemRect(name, &rect, nullptr)) throw EMyUIError();
    return rect;
}

void CMediaScrollWnd::CreateBar(std::unique_ptr<CGridSlider> bar, const char* imageName,
                                const char* groupName, const char* rectName, int stripY, int stripHeight) {
    const RECT rect = RequiredItemRect(rectName);
    SkinGroup* group = m_layout->FindGroup(groupName);
    // A missing group only means a null background, while a missing rectangle has already thrown
    // in RequiredItemRect.
    bar->LoadImages(GetSkinFolder().c_str(), imageName, group ? group->background.get() : nullptr,
                    kTrackStripX, stripY, stripHeight);
    bar->SetPanel(this);
    bar->SetAnchor(SKIN_ANCHOR_RIGHT);
    // The bar moves into m_bar only once its window exists; on the throw the local pointer frees
    // it and m_bar stays as it was.
    if (!bar->Create(this, rect)) throw EMyUIError();
    m_bar = std::move(bar);
}

int CMediaScrollWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    if (SkinGroup* scroll = m_layout->FindGroup("Scroll")) scroll->SetAnchor(SKIN_ANCHOR_RIGHT);
    if (ISkinElement* down = m_layout->FindElementByName("Down"))
        down->SetAnchor(SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_BOTTOM);
    // A skin without one of these buttons, or with another kind of control under its id, is
    // accepted: the cast gives null and the id is passed over.
    for (UINT id : {kLineUp, kLineDown})
        if (auto* button = dynamic_cast<CGraphButton*>(m_layout->GetControl(int(id))))
            button->m_autoRepeat = TRUE;

    auto bar = std::make_unique<CMediaScrollBar>();
    // Taken before ownership moves to m_bar, which knows the object only as a CGridSlider; SetView
    // below needs the derived type.
    CMediaScrollBar* elastic = bar.get();
    CreateBar(std::move(bar), "mediascroll", "Scroll", "RECT_Mediascroll", 30, 50);

    // The bar is made before the grid because the grid is handed it below. SetModel has to come
    // before the window is created for the grid to get its model here, as SetModel itself only
    // stores the pointer.
    const RECT viewRect = RequiredItemRect("MediaViewRect");
    if (!m_grid->Create(this, viewRect, kGridId)) throw EMyUIError();
    // The grid shows the lists of the model and takes its thumbnails from the model's library.
    if (m_model) m_grid->SetTagModel(m_model);
    m_grid->SetScrollBar(m_bar.get());
    m_bar->SetOwnerWindow(m_grid.get());
    elastic->SetView(m_grid.get());
    m_view = m_grid.get();
    m_layout->FreeFileData();
    return 0;
}

int CMediaScrollWnd::GetMinSize(bool vertical) const {
    const browse::PaneSize size = MinSize();
    return vertical ? size.height : size.width;
}

browse::PaneSize CMediaScrollWnd::MinSize() const {
    return browse::GridPanelMinimum(SkinWidth(), SkinHeight());
}

void CMediaScrollWnd::AttachView(CMediaGridView* view) {
    // Stored even when null or without a window; only the wiring below is skipped then. With a
    // null view the step and size handlers leave the grid alone.
    m_view = view;
    if (!view || !view->GetSafeHwnd()) return;
    ::SetParent(view->m_hWnd, m_hWnd);
    view->SetScrollBar(m_bar.get());
    if (m_bar) m_bar->SetOwnerWindow(view);
    // The cloud panel's bar is a plain CGridSlider, so the cast gives null there and no view is
    // set on it.
    if (auto* elastic = dynamic_cast<CMediaScrollBar*>(m_bar.get())) elastic->SetView(view);
    CRect client;
    GetClientRect(&client);
    view->SetWindowPos(nullptr, 0, 0, client.Width() - kBarColumn, client.Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMediaScrollWnd::EnableScrollButtons(bool on) {
    for (UINT id : {kLineUp, kLineDown})
        if (ISkinElement* button = m_layout->FindElementById(int(id))) button->Enable(on, TRUE);
}

void CMediaScrollWnd::OnSize(UINT type, int cx, int cy) {
    CSkinWnd::OnSize(type, cx, cy);
    // Stops only when both sides are within the skin's size; one larger side is enough to go on.
    // Returning here also keeps such small sizes from overwriting the view's split below.
    if (cx <= SkinWidth() && cy <= SkinHeight()) return;
    // The split is the panel's extent along the divided direction: for a panel of 400 by 300,
    // layout 1 stores 400, layout 2 stores 300 and other layouts store 0.
    if (CCategoryView* view = m_model ? m_model->CurrentView() : nullptr)
        view->singleViewSplit = view->singleViewLayout == 1 ? cx : view->singleViewLayout == 2 ? cy : 0;
    // The bar is passed how far the panel exceeds the skin, not a position: a skin of 100 by 200
    // in a panel of 300 by 500 gives 200 and 300.
    if (m_bar) m_bar->Move(cx - SkinWidth(), cy - SkinHeight());
    // The grid may have been moved to the other panel while m_view still points to it, so only the
    // panel that is its parent resizes it.
    if (m_view && m_view->GetSafeHwnd() && m_view->GetParent() == this)
        m_view->SetWindowPos(nullptr, 0, 0, cx - kBarColumn, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMediaScrollWnd::StepRow(bool up) {
    if (!m_view || !m_bar) return;
    const int pitch = m_view->Layout().Pitch();
    const auto next = browse::RowStep(m_bar->Position(), pitch, m_bar->Minimum(), m_bar->Maximum(), up);
    if (!next) return;
    // The message below carries 0 as its position, so the new one must be in the bar before it is
    // sent. The step of one pitch is likewise set first.
    m_bar->SetPosition(*next, true);
    m_view->SetScrollStep(pitch);
    m_view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(m_bar->m_hWnd));
}

void CMediaScrollWnd::OnLineUp() {
    StepRow(true);
}

void CMediaScrollWnd::OnLineDown() {
    StepRow(false);
}

// ---- the cloud panel ----

BEGIN_MESSAGE_MAP(CWebMediaScrollWnd, CMediaScrollWnd)
ON_WM_CREATE()
ON_COMMAND(CMediaScrollWnd::kLineUp, OnLineUp)
ON_COMMAND(CMediaScrollWnd::kLineDown, OnLineDown)
ON_COMMAND(CWebMediaScrollWnd::kPageUp, OnPageUp)
ON_COMMAND(CWebMediaScrollWnd::kPageDown, OnPageDown)
ON_COMMAND(CWebMediaScrollWnd::kFirst, OnFirst)
ON_COMMAND(CWebMediaScrollWnd::kLast, OnLast)
END_MESSAGE_MAP()

CWebMediaScrollWnd::CWebMediaScrollWnd() : CMediaScrollWnd("webmediabrowser", kWebMediaBrowserClasses) {}

int CWebMediaScrollWnd::OnCreate(LPCREATESTRUCT cs) {
    // Calls CSkinWnd directly, past CMediaScrollWnd::OnCreate: that one needs the local
    // container's items and would create a grid through m_grid, which is null here.
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    if (SkinGroup* main = m_layout->FindGroup("main")) main->SetAnchor(SKIN_ANCHOR_RIGHT);
    if (ISkinElement* end = m_layout->FindElementByName("End"))
        end->SetAnchor(SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_BOTTOM);
    for (UINT id : {kLineUp, kLineDown})
        if (auto* button = dynamic_cast<CGraphButton*>(m_layout->GetControl(int(id))))
            button->m_autoRepeat = TRUE;
    CreateBar(std::make_unique<CGridSlider>(), "webmediascroll", "main", "Rect_MediaScroll", 90, 16);
    m_layout->FreeFileData();
    return 0;
}

// Not virtual: this class's message map lists the line commands again so that they reach these
// handlers and not the base's StepRow. The flag passed to the view is true for down, the reverse
// of StepRow's.
void CWebMediaScrollWnd::OnLineUp() {
    CWaitCursorScope wait;
    if (m_view) m_view->ScrollByRow(false);
}

void CWebMediaScrollWnd::OnLineDown() {
    CWaitCursorScope wait;
    if (m_view) m_view->ScrollByRow(true);
}

void CWebMediaScrollWnd::OnPageUp() {
    CWaitCursorScope wait;
    if (m_view) m_view->ScrollByPage(false);
}

void CWebMediaScrollWnd::OnPageDown() {
    CWaitCursorScope wait;
    if (m_view) m_view->ScrollByPage(true);
}

void CWebMediaScrollWnd::ScrollToBound(bool last) {
    if (!m_view || !m_bar) return;
    const int bound = last ? m_bar->Maximum() : m_bar->Minimum();
    // At the bound already, the command does nothing at all, so the selection stays too: with a
    // maximum of 900 and the bar at 900, Last selects nothing.
    if (m_bar->Position() == bound) return;
    m_view->SelectFirstOrLast(last);
    m_bar->SetPosition(bound, true);
    // Both of the bar's positions are at the bound before WM_VSCROLL goes out, since the message
    // itself carries 0.
    m_bar->SetRenderedPosition(bound);
    m_view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(m_bar->m_hWnd));
}

void CWebMediaScrollWnd::OnFirst() {
    ScrollToBound(false);
}

void CWebMediaScrollWnd::OnLast() {
    ScrollToBound(true);
}
