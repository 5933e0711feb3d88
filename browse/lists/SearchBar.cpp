/*
 * Builds and runs the search field. Creation looks up its skin items, makes the button and the
 * edit, and fits the edit with a lookup and a cue. Enter in the edit and a click on the button
 * both end in DoSearch, which picks the host call from the model's current view. MapShown decides
 * between places and tags for suggestions and search alike, so UpdateCueText has to run again
 * after a view change to keep the two in step.
 */
#include "browse/lists/SearchBar.h"

#include <cstdio>
#include <cstring>

#include "browse/lists/TagNameLookup.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinElement.h"
#include "shell/skin/SkinImageStretch.h"

BEGIN_MESSAGE_MAP(CSearchBar, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_COMMAND(CSearchBar::kSearchCommand, OnSearch)
ON_MESSAGE(kAutoCompleteEnter, OnEditEnter)
END_MESSAGE_MAP()

namespace {

SkinElement* Child(SkinGroup& group, const char* name) {
    // Looks at direct children only and compares names with case; the first match wins and the
    // group keeps ownership.
    for (auto& child : group.children)
        if (std::strcmp(child->name, name) == 0) return child.get();
    return nullptr;
}

}  // namespace

CSearchBar::CSearchBar(SkinGroup& group, ISearchBarHost& host, CTagModel* model)
    : m_group(group), m_host(host), m_model(model) {}

CSearchBar::~CSearchBar() {
    // The window goes while the edit and the other members still exist, so messages sent during
    // destruction find a whole object.
    if (m_hWnd) DestroyWindow();
}

BOOL CSearchBar::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CSearchBar::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    const SkinElement* editItem = Child(m_group, "RECT_Edit");
    if (!editItem) return -1;
    const RECT design = editItem->DesignRect();
    // Skin positions share one design space, so the group's origin is subtracted: an edit at x 300
    // in a group at x 250 lands at x 50 of the bar.
    m_editRect = {design.left - m_group.designX, design.top - m_group.designY, design.right - m_group.designX,
                  design.bottom - m_group.designY};
    // A button that already has a window is left alone; m_button then stays null and OnSize does
    // not move it.
    if (auto* button = dynamic_cast<CGraphButton*>(Child(m_group, "Search"));
        button && !button->GetSafeHwnd()) {
        if (button->Create(m_hWnd)) {
            m_button = button;
            m_buttonAt = {button->designX - m_group.designX, button->designY - m_group.designY};
        }
    }
    if (!m_edit.Create(WS_VISIBLE | WS_TABSTOP | ES_WANTRETURN | ES_AUTOHSCROLL, m_editRect, this, kEditId))
        return -1;
    m_edit.SetLimitText(kMaxText);
    m_edit.SetBkColor(RGB(212, 220, 235));
    m_edit.SetTextColor(RGB(58, 58, 58));
    LOGFONTA font{};
    font.lfHeight = -12;
    font.lfWeight = 500;
    font.lfQuality = 6;
    font.lfPitchAndFamily = FF_SWISS;
    std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", "Verdana");
    m_edit.SetLogFont(font);
    UpdateCueText();
    return 0;
}

void CSearchBar::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    // The growth over the design width goes to the edit's width and the button's x: with a group
    // 400 wide and a bar 460 wide, the edit gains 60 and the button moves 60 right.
    const int dx = width - m_group.width;
    if (m_edit.GetSafeHwnd())
        m_edit.SetWindowPos(nullptr, m_editRect.left, m_editRect.top, m_editRect.right - m_editRect.left + dx,
                            m_editRect.bottom - m_editRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_button && m_button->GetSafeHwnd())
        m_button->SetWindowPos(nullptr, m_buttonAt.x + dx, m_buttonAt.y, 0, 0,
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

void CSearchBar::OnPaint() {
    // Needed even when the canvas does the drawing: it validates the update region, without which
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (!m_group.background) {
        dc.FillSolidRect(&client, RGB(212, 220, 235));
        return;
    }
    CWindowCanvas canvas(m_hWnd, nullptr);
    DrawSkinImageStretched(&canvas, m_group.background.get(), 0, 0, client.Width(),
                           m_group.background->height, true, m_group.split, -1);
}

bool CSearchBar::MapShown() const {
    const CCategoryView* view = m_model->CurrentView();
    return view && view->kind == kPlaceCategory && view->placesLayout == 1;
}

void CSearchBar::UpdateCueText() {
    // The lookups capture this plain pointer, so the model must live as long as the edit can call
    // them.
    CTagModel* model = m_model.get();
    if (MapShown()) {
        m_edit.SetLookup([model](const std::string& text) { return SearchPlaceNames(*model, text); });
        m_edit.SetCueText("Search place");
    } else {
        m_edit.SetLookup([model](const std::string& text) { return SearchTagNames(*model, text); });
        m_edit.SetCueText("Search tags, media");
    }
}

LRESULT CSearchBar::OnEditEnter(WPARAM, LPARAM) {
    DoSearch();
    return 0;
}

void CSearchBar::DoSearch() {
    const std::string text = m_edit.TypedText();
    if (text.empty()) return;
    if (MapShown()) {
        m_host.LocatePlaceOnMap(text);
        return;
    }
    // The single view closes before the current view is read, and so also when there turns out to
    // be no view to search.
    m_host.CloseSingleView();
    const CCategoryView* view = m_model->CurrentView();
    if (!view) return;
    if (view->kind == kDateCategory)
        m_host.SearchDates(text);
    else
        m_host.SearchTagMedia(text);
}
