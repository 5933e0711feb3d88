/*
 * Shows stored locations as rows that the control paints itself, and sends the map to a row's
 * position when the row is clicked. OnCreate loads the nodes, SetItems later appends more, and no
 * row is removed, so a row index stays valid. Painting, hit testing and the wheel share m_firstRow
 * and the fixed row height, so a change to one must keep the same arithmetic in the others. Clicks
 * and activation hand the focus to the parent, which leaves the keyboard with the surrounding
 * window.
 */
#include "browse/geo/LocationListView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "browse/ListColours.h"
#include "browse/WaitCursor.h"
#include "browse/web/GeoMapView.h"
#include "core/db/LocationTable.h"
#include "core/db/MediaDb.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MyApp.h"
#include "shell/app/SharedLibrary.h"
#include "shell/app/UIConfig.h"

namespace {

// The bounds are inclusive, so the poles and both ends of the longitude range pass; a NaN fails
// the comparisons and is rejected.
bool ValidPosition(const CTagTree* node) {
    return node->latitude >= -90.0 && node->latitude <= 90.0 && node->longitude >= -180.0 &&
           node->longitude <= 180.0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLocationListView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CLocationListView::CLocationListView(CLocationTable* table, std::function<CGeoMapView*()> map,
                                     CUIConfig* config)
    : m_table(table), m_map(std::move(map)), m_config(config) {}

CLocationListView::~CLocationListView() {
    // Done in the destructor's body, while the rows and the font still exist for messages that
    // arrive during destruction.
    DestroyWindow();
}

// The settings given to the constructor win; the result is null when there is no application
// object, so callers must test it.
CUIConfig* CLocationListView::Config() const {
    if (m_config) return m_config;
    CMyApp* app = GetMyApp();
    return app ? app->UIConfig() : nullptr;
}

BOOL CLocationListView::Create(CWnd* parent, const RECT& rect, UINT id) {
    // With CS_DBLCLKS the second of two quick clicks arrives as a double-click message, so
    // OnLButtonDown runs once for the pair.
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW)), "",
                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CLocationListView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    LOGFONTA font{};
    // A positive height asks for a cell height, a negative one would ask for a character height.
    font.lfHeight = 12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = 6;
    font.lfPitchAndFamily = FF_SWISS;
    std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", "Verdana");
    m_font.CreateFontIndirect(&font);
    CLocationTable* table = m_table;
    // Declared outside the branch so that it outlives the loading from a table that was taken from
    // it.
    SharedLibrary library;
    if (!table)
        table =
            dynamic_cast<CLocationTable*>(library.Library().GetTable("Tbl_Location", IsCloudLibraryShown()));
    if (!table || !table->LoadAllLocations(&m_items)) return -1;
    if (m_items.empty()) {
        auto home = std::make_unique<CTagTree>(FALSE);
        home->SetName("My location");
        home->shown = TRUE;
        if (CUIConfig* config = Config()) {
            home->latitude = config->m_latitude;
            home->longitude = config->m_longitude;
            home->zoomLevel = config->m_zoomLevel;
        }
        m_items.push_back(std::move(home));
    }
    return 0;
}

// Counts whole rows only: a height of 500 gives 500 / 22 = 22 rows with 16 pixels over. The
// minimum of 1 keeps the scrolling sums valid for a very low window.
int CLocationListView::VisibleRows() const {
    CRect client;
    GetClientRect(&client);
    return std::max(1, static_cast<int>(client.Height()) / kRowHeight);
}

// Scrolls no further than needed. With 22 visible rows from row 0, row 30 gives 30 - 22 + 1 = 9,
// so rows 9 to 30 show.
void CLocationListView::EnsureVisible(int row) {
    if (row < m_firstRow) m_firstRow = row;
    if (row >= m_firstRow + VisibleRows()) m_firstRow = row - VisibleRows() + 1;
    m_firstRow = std::max(0, m_firstRow);
}

void CLocationListView::SetItems(CTagTable::NodeList nodes) {
    if (nodes.empty()) return;
    // Taken before the append, when the old size is the index of the first new node. Growing the
    // list moves the owning pointers only, so node addresses handed out earlier stay valid.
    const int first = static_cast<int>(m_items.size());
    for (auto& node : nodes)
        m_items.push_back(std::move(node));
    m_selectedRow = first;
    EnsureVisible(first);
    Invalidate(FALSE);
    UpdateWindow();
}

CTagTree* CLocationListView::HitTest(CPoint point, int* row, int* part) const {
    if (part) *part = kCaptionPart;
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) return nullptr;
    // The client test above excludes negative coordinates, so the index cannot be negative. With
    // row 9 at the top, y = 50 gives 50 / 22 + 9 = 11.
    const int index = point.y / kRowHeight + m_firstRow;
    if (m_items.empty() || index >= static_cast<int>(m_items.size())) {
        if (row) *row = -1;
        return nullptr;
    }
    if (row) *row = index;
    return m_items[static_cast<size_t>(index)].get();
}

void CLocationListView::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC& dc = paint;
    // OnEraseBkgnd paints nothing and reports the work as done, so the whole background must be
    // filled here.
    dc.FillSolidRect(&client, kListBackColour);
    HGDIOBJ oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kListTextColour);
    // One row more than VisibleRows counts, for the row cut off at the bottom edge.
    for (int visible = 0; visible <= VisibleRows(); ++visible) {
        const int index = m_firstRow + visible;
        if (index >= static_cast<int>(m_items.size())) break;
        const CRect row(0, visible * kRowHeight, client.right, (visible + 1) * kRowHeight);
        if (index == m_selectedRow) dc.FillSolidRect(&row, kListSelectedColour);
        const CTagTree* node = m_items[static_cast<size_t>(index)].get();
        const char* text = node->textBuffer ? node->textBuffer : node->name;
        CRect textRect = row;
        textRect.left += kTextLeft;
        if (text) dc.DrawText(text, -1, &textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    dc.SelectObject(oldFont);
}

void CLocationListView::OnLButtonDown(UINT flags, CPoint point) {
    int row = -1;
    CTagTree* node = HitTest(point, &row, nullptr);
    // A row without a valid position can still be selected, but it leaves the map where it is.
    if (node && ValidPosition(node)) {
        CWaitCursorScope wait;
        GotoPoint(node->longitude, node->latitude, node->name, m_map ? m_map() : nullptr);
    }
    if (node) {
        m_selectedRow = row;
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDown(flags, point);
    if (CWnd* parent = GetParent()) parent->SetFocus();
}

BOOL CLocationListView::OnMouseWheel(UINT, short delta, CPoint) {
    const int last = std::max(0, static_cast<int>(m_items.size()) - VisibleRows());
    // A wheel turned towards the user has a negative delta and moves down the list: -240 gives two
    // rows, and a partial step such as 60 still gives one. With 30 rows and 22 visible the first
    // row stops at 8.
    m_firstRow =
        std::clamp(m_firstRow + (delta < 0 ? 1 : -1) * std::max(1, std::abs(delta) / WHEEL_DELTA), 0, last);
    Invalidate(FALSE);
    return TRUE;
}

int CLocationListView::OnMouseActivate(CWnd* top, UINT hitTest, UINT message) {
    const int answer = CWnd::OnMouseActivate(top, hitTest, message);
    // The two answers that refuse activation leave the focus alone.
    if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && GetParent()) GetParent()->SetFocus();
    return answer;
}
