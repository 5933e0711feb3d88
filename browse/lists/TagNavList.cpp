/*
 * Turns a tag or place list into pages of name boxes and turns mouse input into selections and
 * page changes. The paging state lives in the model's current CCategoryView: itemList holds the
 * index of each page's first item and rowCount the page shown. RebuildPageIndex writes both,
 * LayoutPage places that page's boxes in m_cells and m_pageBar, Redraw paints them into m_canvas
 * and Repaint copies the surface to the window. Keep that order, since each step reads what the
 * one before it stored. The mouse handlers test points against the same stored rectangles, so what
 * is drawn and what is hit agree.
 */
#include "browse/lists/TagNavList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "browse/PlainPane.h"
#include "browse/lists/NavListLook.h"
#include "browse/lists/TagNameLookup.h"
#include "browse/model/CategoryView.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"

namespace {

using navlist::kHoverLook;
using navlist::kLooks;
using navlist::kNormalLook;
using navlist::kSelectedLook;
using navlist::Look;

// The order must follow the Tab enum, because a tab's number indexes this table, m_tabNameWidths
// and m_tabs alike.
constexpr const char* kTabNames[CTagNavList::kTabCount] = {"Recent Import", "Hot 200", "No Tag", " ALL   "};
// The order is first, previous, next, last. It must match the target table in OnLButtonDown and
// the arrows array of the page bar.
constexpr const char* kArrowGlyphs[4] = {"\u00ab", "\u2039", "\u203a", "\u00bb"};  // « ‹ › »
constexpr int kStripTop = 30;  // the strip that holds the search field, under the tabs
constexpr int kStripHeight = 23;
// In tags mode the items start at 23 + 36 = 59, which is 6 pixels below the strip's bottom edge at
// 30 + 23 = 53.
constexpr int kTagsItemTopExtra = 36;
constexpr int kPlacesItemTop = 6;
constexpr int kDragDistance = 5;  // a press that moves this far becomes a drag
// The search edit sits in the strip under the tabs, inset from the strip's ends.
constexpr int kSearchEditLeftInset = 25;
constexpr int kSearchEditRightInset = 8;
// The edit covers 33 to 50 inside the strip's 30 to 53, so the strip's frame stays visible with 3
// pixels free above and below.
constexpr int kSearchEditTop = 33;
constexpr int kSearchEditBottom = 50;

using navlist::FillSolid;
using navlist::FrameSolid;
using navlist::VerdanaFont;

// The box is passed by value because DrawText takes a writable rectangle. Null text is drawn as an
// empty string, and the previous font goes back into the DC so that ours is not left selected in
// it.
void DrawLabel(HDC dc, HFONT font, COLORREF colour, const char* text, RECT box, UINT alignment) {
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextA(dc, text ? text : "", -1, &box, alignment | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

// The right and bottom edges lie outside, as is usual for a RECT, so a point on the border of two
// touching boxes belongs to just one of them.
bool Contains(const RECT& rect, CPoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTagNavList, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEWHEEL()
ON_COMMAND_RANGE(CTagNavList::kInsertCommand, CTagNavList::kLastCommand, OnMenuCommand)
ON_MESSAGE(kAutoCompleteEnter, OnSearchEnter)
END_MESSAGE_MAP()

CTagNavList::CTagNavList(CTagModel& model, CLibraryOps& ops, INavListHost& host)
    : m_model(model), m_ops(ops), m_host(host) {
    const LOGFONTA item = VerdanaFont(-11, FW_NORMAL, false);
    const LOGFONTA tab = VerdanaFont(-10, FW_BOLD, false);
    const LOGFONTA page = VerdanaFont(-12, FW_NORMAL, true);
    const LOGFONTA current = VerdanaFont(-12, FW_NORMAL, false);
    m_itemFont.CreateFontIndirect(&item);
    m_tabFont.CreateFontIndirect(&tab);
    m_pageFont.CreateFontIndirect(&page);
    m_pageFontCurrent.CreateFontIndirect(&current);
}

// The model and the view can hold pointers to this object and to its m_mediaList, so both are
// cleared before the members go. DestroyWindow has to run here and not in the base destructor,
// where OnDestroy of this class would no longer be reached.
CTagNavList::~CTagNavList() {
    if (m_model.NameMeasurer() == this) m_model.SetNameMeasurer(nullptr);
    if (CCategoryView* view = View(); view && view->shownList == &m_mediaList) view->shownList = nullptr;
    DestroyWindow();
}

BOOL CTagNavList::Create(CWnd* parent, const RECT& rect, UINT id) {
    // CS_DBLCLKS is what makes Windows send double clicks, which start a rename. WS_CLIPCHILDREN
    // in the next call keeps drawing to this window off its child windows, such as the search
    // edit.
    const char* cls = AfxRegisterWndClass(CS_PARENTDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                          LoadCursor(nullptr, IDC_ARROW));
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CTagNavList::OnCreate(LPCREATESTRUCT) {
    // Returning -1 from WM_CREATE makes window creation fail, so the list does not run without its
    // drawing surface.
    if (!m_canvas.Open(m_hWnd)) return -1;
    // A measurer that is already set stays in place. OnDestroy and the destructor therefore
    // withdraw this list only if it is the one registered.
    if (!m_model.NameMeasurer()) m_model.SetNameMeasurer(this);
    // IMediaDropView is a private base, so the conversion is allowed only inside the class.
    // Passing *this straight to make_unique would not compile.
    IMediaDropView& view = *this;
    // Pages flip every 400 ms while a drag rests near the list's edges.
    m_dropTarget = std::make_unique<CMediaDropTarget>(view, kDragScrollInterval);
    m_dropTarget->Register(m_hWnd);
    return 0;
}

// Everything tied to the window handle is let go while the handle is still valid, before the base
// class handles the message.
void CTagNavList::OnDestroy() {
    if (m_model.NameMeasurer() == this) m_model.SetNameMeasurer(nullptr);
    m_searchEdit.reset();
    if (m_dropTarget) m_dropTarget->Revoke();
    m_canvas.Close();
    CWnd::OnDestroy();
}

// ---- data ----

CCategoryView* CTagNavList::View() const {
    return m_model.CurrentView();
}

// Without a current view this gives kNoCategory, which the callers' comparisons with tags and
// places then reject.
int CTagNavList::Kind() const {
    const CCategoryView* view = View();
    return view ? view->kind : kNoCategory;
}

CTagTable::NodeList* CTagNavList::CategoryList() const {
    const int kind = Kind();
    // Other kinds get null, so paging, layout and hit testing do nothing while the view shows, for
    // example, dates.
    if (kind != kTagCategory && kind != kPlaceCategory) return nullptr;
    return m_model.GetCategoryList(kind, true);
}

bool CTagNavList::Cloud() const {
    return m_model.CloudShown();
}

// Each kind other than places gets the tag table. The result is null when the library returns no
// table or one of another type, so callers must check it.
CTagTable* CTagNavList::Table() const {
    const char* name = Kind() == kPlaceCategory ? "Tbl_Place" : "Tbl_Event";
    return dynamic_cast<CTagTable*>(m_model.Library().GetTable(name, Cloud()));
}

bool CTagNavList::EarthLayout() const {
    const CCategoryView* view = View();
    return view && view->kind == kPlaceCategory && view->placesLayout == 1;
}

// In this list rowCount is a page number counted from zero, not a number of rows.
int CTagNavList::CurrentPage() const {
    const CCategoryView* view = View();
    return view ? view->rowCount : 0;
}

int CTagNavList::PageCount() const {
    const CCategoryView* view = View();
    return view ? static_cast<int>(view->itemList.size()) : 0;
}

// A cell stores an index into the category list, not a node. The range check covers a list that
// has become shorter since the layout. The list keeps ownership of the node returned.
CTagTree* CTagNavList::NodeOfCell(const navlist::PlacedBox& cell) const {
    CTagTable::NodeList* list = CategoryList();
    if (!list || cell.item < 0 || cell.item >= static_cast<int>(list->size())) return nullptr;
    return (*list)[size_t(cell.item)].get();
}

// Searches the current page only, so -1 can also mean that the node is on another page.
// IndexInList searches the whole list.
int CTagNavList::CellOfNode(std::int64_t id) const {
    if (id <= 0) return -1;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const CTagTree* node = NodeOfCell(m_cells[i]);
        if (node && node->id == id) return static_cast<int>(i);
    }
    return -1;
}

int CTagNavList::IndexInList(std::int64_t id) const {
    const CTagTable::NodeList* list = CategoryList();
    if (!list) return -1;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i]->id == id) return static_cast<int>(i);
    return -1;
}

// Uses the font that DrawItem uses for names, so that a measured width fits the drawn text.
int CTagNavList::MeasureName(const char* name) {
    return navlist::MeasureText(m_hWnd, m_itemFont, name);
}

// ---- modes ----

void CTagNavList::LayoutTabs() {
    // The names and the font do not change, so the text is measured once. The positions below are
    // worked out on each call, because they depend on the client width.
    if (!m_tabsLaidOut) {
        HDC dc = ::GetDC(m_hWnd);
        HGDIOBJ old = dc ? SelectObject(dc, m_tabFont) : nullptr;
        for (int tab = 0; tab < kTabCount; ++tab) {
            RECT box{0, 0, 100000, 10000};
            // DT_CALCRECT draws nothing. It shrinks the box to the text, so its width becomes the
            // name's width.
            if (dc) DrawTextA(dc, kTabNames[tab], -1, &box, DT_CALCRECT | DT_SINGLELINE);
            m_tabNameWidths[tab] = box.right - box.left;
        }
        if (dc) {
            SelectObject(dc, old);
            ::ReleaseDC(m_hWnd, dc);
        }
        m_tabsLaidOut = true;
    }
    CRect client;
    GetClientRect(&client);
    const std::vector<RECT> tabs = navlist::LayoutTabStrip(
        std::vector<int>(std::begin(m_tabNameWidths), std::end(m_tabNameWidths)), client.Width());
    for (int tab = 0; tab < kTabCount; ++tab)
        m_tabs[tab] = tabs[size_t(tab)];
    // The edit follows the strip. With tabs reaching from 6 to 306 it starts at 6 + 25 = 31 and is
    // 306 - 8 - 6 - 25 = 267 wide, so it ends at 298.
    if (m_searchEdit && m_searchEdit->GetSafeHwnd())
        m_searchEdit->SetWindowPos(
            nullptr, m_tabs[0].left + kSearchEditLeftInset, kSearchEditTop,
            m_tabs[kTabCount - 1].right - kSearchEditRightInset - m_tabs[0].left - kSearchEditLeftInset,
            kSearchEditBottom - kSearchEditTop, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Selection, tab and own media list are reset first, so nothing from the previous kind survives
// the switch. Returns 0 when there is no view, no category list or, for tags, no media list to
// show.
BOOL CTagNavList::SetCategory(int previousKind) {
    CCategoryView* view = View();
    if (!view || !m_model.GetCategoryList(view->kind, true)) return 0;
    m_mediaList.clear();
    m_selectedId = 0;
    m_selectedTab = kNoTab;
    if (view->kind == kTagCategory) {
        m_tabCount = kTabCount;
        // Must come before CreateSearchEdit, which takes the edit's position from m_tabs. OnSize
        // lays out the tabs only in tags mode, so they may be out of date after a switch from
        // places.
        LayoutTabs();
        CreateSearchEdit();
        m_itemTop = kStripHeight + kTagsItemTopExtra;
        int tab = kAllTab;
        CTagTable::NodeList* shown = nullptr;
        if (view->pendingItem == kRecentImportRequest) {
            // The request is cleared before the load, so it is served once and a failed load is
            // not tried again on the next call.
            view->pendingItem = 0;
            CTagTable* table = Table();
            if (table && table->LoadMediaByImportTime(&m_mediaList, Cloud(), kRecentImportDays)) {
                tab = kRecentImportTab;
                shown = &m_mediaList;
            } else {
                m_mediaList.clear();
            }
        }
        // Reached when no recent import was asked for or its load failed. The model's list for the
        // kind is then shown under the All tab.
        if (!shown) shown = m_model.GetMediaList(view->kind);
        if (!shown) return 0;
        m_selectedTab = tab;
        ShowMediaList(shown, nullptr, false);
    } else if (view->kind == kPlaceCategory) {
        m_tabCount = 0;
        m_itemTop = kPlacesItemTop;
        m_searchEdit.reset();
        m_model.SetShownList(true, nullptr);
        m_caption.clear();
    } else {
        return 0;
    }
    if (previousKind == kDateCategory) Refresh(-1);
    return 1;
}

void CTagNavList::CreateSearchEdit() {
    // An existing edit is kept, so repeated calls in tags mode are harmless. It goes away on the
    // switch to places or when the window is destroyed.
    if (m_searchEdit || !m_hWnd) return;
    auto edit = std::make_unique<CAutoCompleteEdit>();
    const RECT rect{m_tabs[0].left + kSearchEditLeftInset, kSearchEditTop,
                    m_tabs[kTabCount - 1].right - kSearchEditRightInset, kSearchEditBottom};
    // On failure the local pointer frees the edit and m_searchEdit stays null, which its users
    // check for.
    if (!edit->Create(WS_VISIBLE | ES_AUTOHSCROLL, rect, this, kSearchEditId)) return;
    edit->SetLimitText(kSearchTextLimit);
    edit->SetBkColor(ListBackColour());
    edit->SetTextColor(kLooks[kNormalLook].text);
    edit->SetLogFont(VerdanaFont(-11, FW_NORMAL, false));
    // The lookup captures the model and not this list, so the model has to outlive the edit.
    CTagModel* model = &m_model;
    edit->SetLookup([model](const std::string& text) { return SearchTagNames(*model, text); });
    edit->SetCueText("Search tag");
    m_searchEdit = std::move(edit);
}

BOOL CTagNavList::SelectSearchSuggestion() {
    // The suggestion is a separate CTag, so its id is used to find the matching item of the
    // category list, which is what SelectTag takes.
    const CTag* suggestion = m_searchEdit ? m_searchEdit->GetSelectedSuggestion() : nullptr;
    if (!suggestion || Kind() != kTagCategory) return 0;
    return SelectTag(m_model.FindCategoryItem(kTagCategory, suggestion->id));
}

LRESULT CTagNavList::OnSearchEnter(WPARAM, LPARAM) {
    SelectSearchSuggestion();
    return 0;
}

// ---- paging ----

void CTagNavList::RebuildPageIndex(int anchor) {
    CCategoryView* view = View();
    CTagTable::NodeList* list = CategoryList();
    if (!view || !list) return;
    if (!view->itemList.empty() && anchor < 0 && view->rowCount >= 0 &&
        view->rowCount < static_cast<int>(view->itemList.size()))
        anchor = view->itemList[size_t(view->rowCount)];
    std::vector<int> widths;
    widths.reserve(list->size());
    for (const auto& node : *list)
        widths.push_back(node->nameWidth);
    const navlist::PageIndex index = navlist::BuildPageIndex(widths, {m_width, m_height, m_itemTop}, anchor);
    view->itemList = index.starts;
    view->rowCount = index.currentPage;
    // With an empty list, or a window too low for one line, the last margin is kept, because
    // HitTest and the page bar go on using it.
    if (!widths.empty() && index.linesPerPage > 0) m_bottomMargin = index.bottomMargin;
}

void CTagNavList::LayoutPage() {
    m_cells.clear();
    m_pageBar = navlist::PageBar{};
    // Hover is stored as an index into m_cells, so it means nothing once the cells are replaced.
    // An early return below leaves no cells, and so nothing to draw or hit.
    m_hover.cell = -1;
    CCategoryView* view = View();
    CTagTable::NodeList* list = CategoryList();
    if (!view || !list || view->itemList.empty()) return;
    // The stored page may lie beyond the index, so fall back to the first page before it is used.
    if (view->rowCount < 0 || view->rowCount >= static_cast<int>(view->itemList.size())) view->rowCount = 0;
    std::vector<int> widths;
    widths.reserve(list->size());
    for (const auto& node : *list)
        widths.push_back(node->nameWidth);
    navlist::PageIndex index;
    index.starts = view->itemList;
    CTagTable* table = Table();
    const navlist::PagingArea area{m_width, m_height, m_itemTop};
    // Names are loaded only for the items the layout asks about, and stay in the node for drawing.
    // The widths come from nameWidth, which must be known before the name is. The callback returns
    // true when there is still no name.
    m_cells = navlist::LayoutPage(widths, index, view->rowCount, area, [&](int item) {
        CTagTree* node = (*list)[size_t(item)].get();
        if (!node->name && table) table->LoadTagName(node);
        return node->name == nullptr;
    });
    // This DC serves only to measure the page numbers in the callback, so it is released after the
    // layout. Without one each number counts as 0 wide.
    HDC dc = ::GetDC(m_hWnd);
    m_pageBar = navlist::LayoutPageBar(
        static_cast<int>(view->itemList.size()), view->rowCount, area, m_bottomMargin, [&](int number) {
            if (!dc) return 0;
            const std::string text = std::to_string(number);
            HGDIOBJ old = SelectObject(dc, m_pageFont);
            SIZE size{};
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
            SelectObject(dc, old);
            return static_cast<int>(size.cx);
        });
    if (dc) ::ReleaseDC(m_hWnd, dc);
}

void CTagNavList::Refresh(int anchor) {
    RebuildPageIndex(anchor);
    LayoutPage();
    Redraw();
    Repaint(true);
}

// Callers may pass a page out of range: the wheel on page 0 asks for -1, which is refused here.
// Asking for the page already shown succeeds without a redraw.
BOOL CTagNavList::GoToPage(int page) {
    CCategoryView* view = View();
    if (!view || page < 0 || page >= static_cast<int>(view->itemList.size())) return 0;
    if (page != view->rowCount) {
        view->rowCount = page;
        LayoutPage();
        Redraw();
        Repaint(false);
    }
    return 1;
}

void CTagNavList::GetDragScrollRect(RECT* rect) const {
    if (!rect) return;
    *rect = RECT{0, 0, m_width, m_height};
    // In tags mode the band starts at 59 - 20 = 39, in places mode at 6 / 2 = 3.
    rect->top += m_tabCount ? m_itemTop - 20 : m_itemTop / 2;
    rect->bottom -= m_bottomMargin / 2;
}

// ---- painting ----

void CTagNavList::DrawItem(HDC dc, const RECT& rect, const char* text, bool tab, int look) const {
    // The frame takes the outer pixel and the fill the rest. The text gets a fixed height of 17
    // pixels, from 2 to 19 below the top. Tab names are centred, while item names start 4 pixels
    // from the left edge.
    const Look& colours = kLooks[look];
    FrameSolid(dc, rect, colours.frame);
    const RECT inside{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    FillSolid(dc, inside, colours.fill);
    RECT box{rect.left + 1, rect.top + 2, rect.right - 1, rect.top + 19};
    if (!tab) box.left += 3;
    DrawLabel(dc, tab ? m_tabFont : m_itemFont, colours.text, text, box, tab ? DT_CENTER : DT_LEFT);
}

void CTagNavList::DrawPageBar(HDC dc) const {
    const int current = CurrentPage();
    for (size_t i = 0; i < m_pageBar.buttons.size(); ++i) {
        const navlist::PageButton& button = m_pageBar.buttons[i];
        FillSolid(dc, button.rect, ListBackColour());
        // Pages count from 0 inside and from 1 on screen. The current page has a frame and its own
        // font, while a hovered one changes only its text colour.
        const std::string number = std::to_string(button.page + 1);
        const bool isCurrent = button.page == current;
        if (isCurrent) FrameSolid(dc, button.rect, kLooks[kSelectedLook].frame);
        const bool hovered = m_hover.pageButton == static_cast<int>(i);
        const COLORREF colour = isCurrent || hovered ? kLooks[kSelectedLook].text : kLooks[kNormalLook].text;
        DrawLabel(dc, isCurrent ? m_pageFontCurrent : m_pageFont, colour, number.c_str(), button.rect,
                  DT_CENTER);
    }
    for (int a = 0; a < 4; ++a) {
        const navlist::PageArrow& arrow = m_pageBar.arrows[a];
        if (!arrow.visible) continue;
        const Look& look = kLooks[m_hover.arrow == a ? kHoverLook : kNormalLook];
        DrawLabel(dc, m_pageFontCurrent, look.text, kArrowGlyphs[a], arrow.rect, DT_CENTER);
    }
}

// Paints the whole surface from the stored state but does not touch the window. The caller must
// follow with Repaint, Present or an invalidation for the change to be seen.
void CTagNavList::Redraw() {
    if (!m_canvas.Ensure(m_width, m_height)) return;
    HDC dc = m_canvas.BeginDraw();
    if (!dc) return;
    FillSolid(dc, RECT{0, 0, m_width, m_height}, ListBackColour());
    for (int tab = 0; tab < m_tabCount; ++tab) {
        const int look = tab == m_selectedTab ? kSelectedLook : kNormalLook;
        DrawItem(dc, m_tabs[tab], kTabNames[tab], true, look);
    }
    // The strip is left out unless the window is higher than its bottom edge at 53.
    if (m_tabCount && kStripTop + kStripHeight < m_height) {
        const RECT strip{m_tabs[0].left, kStripTop, m_tabs[kTabCount - 1].right, kStripTop + kStripHeight};
        FillSolid(dc, strip, RGB(255, 255, 255));
        FrameSolid(dc, strip, kLooks[kNormalLook].frame);
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const CTagTree* node = NodeOfCell(m_cells[i]);
        if (!node) continue;
        // Selection wins over hover. An m_selectedId of 0 means that nothing is selected, so it
        // must not match a node.
        const int look = node->id == m_selectedId && m_selectedId ? kSelectedLook
                         : m_hover.cell == static_cast<int>(i)    ? kHoverLook
                                                                  : kNormalLook;
        DrawItem(dc, m_cells[i].rect, node->name, false, look);
    }
    DrawPageBar(dc);
    m_canvas.EndDraw(dc);
}

// Repaints one box in the surface, which spares a full Redraw on each hover change. An index of -1
// is ignored, so callers can pass the old and the new hover unchecked.
void CTagNavList::RedrawCell(int cell) {
    if (cell < 0 || cell >= static_cast<int>(m_cells.size())) return;
    const CTagTree* node = NodeOfCell(m_cells[size_t(cell)]);
    HDC dc = node && m_canvas.Ensure(m_width, m_height) ? m_canvas.BeginDraw() : nullptr;
    if (!dc) return;
    const int look = node->id == m_selectedId ? kSelectedLook
                     : m_hover.cell == cell   ? kHoverLook
                                              : kNormalLook;
    DrawItem(dc, m_cells[size_t(cell)].rect, node->name, false, look);
    m_canvas.EndDraw(dc);
}

void CTagNavList::Repaint(bool full) {
    if (!m_hWnd || !m_canvas.Ensure(m_width, m_height)) return;
    if (CWnd* rename = GetDlgItem(8)) rename->Invalidate(FALSE);
    if (full && m_searchEdit && m_searchEdit->GetSafeHwnd()) m_searchEdit->Invalidate(FALSE);
    // Changes of page and hover leave the tabs as they are, so in tags mode copying from m_itemTop
    // down is enough. Places mode has no rows above the items and copies everything.
    if (full || !m_tabCount) {
        m_canvas.Present(nullptr);
    } else {
        const RECT below{0, m_itemTop, m_width, m_height};
        m_canvas.Present(&below);
    }
}

void CTagNavList::OnPaint() {
    // Needed even though nothing is drawn through it: its constructor calls BeginPaint, which
    // validates the window. Without that Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_canvas.Ensure(m_width, m_height)) {
        Redraw();
        m_canvas.Present(nullptr);
    }
}

BOOL CTagNavList::OnEraseBkgnd(CDC*) {
    // Claims the background is erased. The surface covers the whole client area, so a real erase
    // would only cause flicker.
    return TRUE;
}

void CTagNavList::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    // An empty size, as when minimised, keeps the last layout and with it the current page.
    if (width <= 0 || height <= 0) return;
    m_width = width;
    m_height = height;
    if (m_tabCount) LayoutTabs();
    m_canvas.Ensure(width, height);
    RebuildPageIndex(-1);
    LayoutPage();
    Redraw();
    Invalidate(FALSE);
}

// ---- mouse ----

CTagNavList::Hit CTagNavList::HitTest(CPoint point) const {
    Hit hit;
    // The page bar takes the bottom m_bottomMargin pixels. Buttons and arrows are centred in it by
    // height, so the tests below skip points above their upper edge.
    const int marginTop = m_height - m_bottomMargin;
    if (point.y >= marginTop + (m_bottomMargin - navlist::kPageButtonHeight) / 2) {
        for (size_t i = 0; i < m_pageBar.buttons.size(); ++i)
            if (Contains(m_pageBar.buttons[i].rect, point)) hit.pageButton = static_cast<int>(i);
    }
    if (point.y >= marginTop + (m_bottomMargin - navlist::kArrowSize) / 2) {
        for (int a = 0; a < 4; ++a)
            if (m_pageBar.arrows[a].visible && Contains(m_pageBar.arrows[a].rect, point)) hit.arrow = a;
    }
    if (point.y < 0 || point.y >= marginTop) return hit;
    // Above the items only tabs can be hit, so a point in the search strip gives an empty hit.
    if (point.y < m_itemTop) {
        for (int tab = 0; tab < m_tabCount; ++tab)
            if (Contains(m_tabs[tab], point)) hit.tab = tab;
        return hit;
    }
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (Contains(m_cells[i].rect, point)) hit.cell = static_cast<int>(i);
    return hit;
}

BOOL CTagNavList::ActivateHit(const Hit& hit) {
    // A tab already chosen counts as success and is not loaded again. The same holds for a
    // selected item below, except in the earth layout, where a click on the selected place runs
    // SelectNode again.
    if (hit.tab != kNoTab) return hit.tab == m_selectedTab ? 1 : SelectTab(hit.tab);
    if (hit.cell < 0 || hit.cell >= static_cast<int>(m_cells.size())) return 0;
    CTagTree* node = NodeOfCell(m_cells[size_t(hit.cell)]);
    if (!node) return 0;
    if (node->id == m_selectedId && !EarthLayout()) return 1;
    return SelectNode(node);
}

void CTagNavList::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    if (GetDlgItem(8)) return;
    // Capture brings the button-up here even when the pointer has left the window, so the press is
    // ended properly.
    SetCapture();
    m_pressed = Hit{};
    const Hit hit = HitTest(point);
    // The page bar acts on the press. m_pressed stays empty and m_downPoint is not set, so the
    // release does not also count as a click on an item.
    if (hit.pageButton >= 0) {
        GoToPage(m_pageBar.buttons[size_t(hit.pageButton)].page);
    } else if (hit.arrow >= 0) {
        const int current = CurrentPage();
        // Indexed by arrow: first, previous, next, last. GoToPage refuses the targets that do not
        // exist, such as -1 when there are no pages.
        const int target[4] = {0, current - 1, current + 1, PageCount() - 1};
        GoToPage(target[hit.arrow]);
    } else {
        m_downPoint = point;
        m_pressed.tab = hit.tab;
        m_pressed.cell = hit.cell;
    }
    CWnd::OnLButtonDown(flags, point);
}

void CTagNavList::OnLButtonUp(UINT flags, CPoint point) {
    if (!GetDlgItem(8)) {
        const Hit hit = HitTest(point);
        const bool pressed = m_pressed.tab != kNoTab || m_pressed.cell >= 0;
        // A click counts only when released on the same tab or box it was pressed on, so the user
        // can cancel it by moving away.
        if (pressed && hit.tab == m_pressed.tab && hit.cell == m_pressed.cell) {
            ActivateHit(hit);
        } else if (!pressed && m_downPoint.x >= 0 && point.y < m_height - m_bottomMargin &&
                   (Kind() == kTagCategory || (Kind() == kPlaceCategory && !EarthLayout()))) {
            // A click in the gap before a box chooses that box.
            Hit gap;
            // With boxes at 10 to 60 and 70 to 120 in one row, a click at 65 takes the second. The
            // first match wins, so this relies on the cells of a row being in order from left to
            // right.
            for (size_t i = 0; i < m_cells.size(); ++i) {
                const RECT& r = m_cells[i].rect;
                if (r.top <= point.y && r.bottom >= point.y && r.left >= point.x) {
                    gap.cell = static_cast<int>(i);
                    break;
                }
            }
            if (gap.cell >= 0) {
                ActivateHit(gap);
            } else if (Kind() == kPlaceCategory && m_selectedId) {
                // In the places view, a click with no box to its right drops the selection and
                // shows the model's media list for places.
                ClearSelection(true);
                ShowMediaList(m_model.GetMediaList(kPlaceCategory), nullptr, true);
            }
        }
    }
    m_pressed = Hit{};
    // A negative x marks that no press is pending. Both the gap test above and the drag test in
    // OnMouseMove rely on it.
    m_downPoint = CPoint(-1, -1);
    if (GetCapture() == this) ReleaseCapture();
    CWnd::OnLButtonUp(flags, point);
}

void CTagNavList::OnLButtonDblClk(UINT flags, CPoint point) {
    if (!GetDlgItem(8)) {
        const Hit hit = HitTest(point);
        if (hit.cell >= 0) {
            const CTagTree* node = NodeOfCell(m_cells[size_t(hit.cell)]);
            // The first click of the pair has normally selected the item by now, because Windows
            // sends down, up and then the double click.
            if (node && node->id == m_selectedId) StartRename(hit.cell);
        }
    }
    CWnd::OnLButtonDblClk(flags, point);
}

void CTagNavList::OnMouseMove(UINT flags, CPoint point) {
    if (!GetDlgItem(8)) {
        m_menuNode = nullptr;
        // Moving 5 pixels along either axis is enough: from (100, 100), the point (104, 104) is
        // still a click and (105, 100) starts a drag. Only a press on an item box can become one.
        if ((flags & MK_LBUTTON) && m_downPoint.x >= 0 && m_pressed.cell >= 0 &&
            (std::abs(point.x - m_downPoint.x) >= kDragDistance ||
             std::abs(point.y - m_downPoint.y) >= kDragDistance)) {
            StartDrag();
            return;
        }
        const Hit hit = HitTest(point);
        const Hit old = m_hover;
        // Stored before redrawing, because RedrawCell and Redraw read m_hover to choose the
        // colours.
        m_hover = hit;
        bool changed = false;
        if (old.cell != hit.cell) {
            RedrawCell(old.cell);
            RedrawCell(hit.cell);
            changed = true;
        }
        if (old.pageButton != hit.pageButton || old.arrow != hit.arrow) {
            Redraw();
            changed = true;
        }
        if (changed) Repaint(false);
        // TrackMouseEvent reports one leave and then stops. m_tracking avoids asking again on each
        // move, and OnMouseLeave clears it so that the next move can ask anew.
        if ((hit.cell >= 0 || hit.tab != kNoTab || hit.arrow >= 0) && !m_tracking) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            m_tracking = TrackMouseEvent(&track) != 0;
        }
    }
    CWnd::OnMouseMove(flags, point);
}

void CTagNavList::OnMouseLeave() {
    // Cleared before the early return, since the leave request is used up either way.
    m_tracking = false;
    // The hover look stays while m_menuNode is set or child 8 exists. The next move handled by
    // OnMouseMove clears m_menuNode.
    if (m_menuNode || GetDlgItem(8)) return;
    const Hit old = m_hover;
    m_hover = Hit{};
    if (old.cell >= 0) RedrawCell(old.cell);
    if (old.arrow >= 0 || old.pageButton >= 0) Redraw();
    if (old.cell >= 0 || old.arrow >= 0 || old.pageButton >= 0) Repaint(false);
}

BOOL CTagNavList::OnMouseWheel(UINT, short delta, CPoint) {
    // Each message turns at most one page: a delta of -240 gives -2 and goes one page forward. A
    // delta smaller than one notch (120) divides to 0 and does nothing.
    const int notches = delta / WHEEL_DELTA;
    if (notches < 0) GoToPage(CurrentPage() + 1);
    if (notches > 0) GoToPage(CurrentPage() - 1);
    return TRUE;
}
