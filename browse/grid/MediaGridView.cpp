#include "browse/grid/MediaGridView.h"

#include "browse/grid/GridThumbCache.h"
#include "media/display/DDrawDisplay.h"

BEGIN_MESSAGE_MAP(CMediaGridView, CWnd)
END_MESSAGE_MAP()

CMediaGridView::CMediaGridView() = default;
CMediaGridView::~CMediaGridView() = default;

BOOL CMediaGridView::Create(CWnd*, const RECT&, UINT) {
    return FALSE;
}
void CMediaGridView::SetScrollBar(IGridScrollBar* scrollBar) {
    m_scrollBar = scrollBar ? scrollBar : &m_ownScroll;
}
CTagTable::NodeList* CMediaGridView::GetShownList() const {
    return m_ownList;
}
void CMediaGridView::SetMediaList(NodeList* list) {
    m_ownList = list;
}
CMedia* CMediaGridView::GetItemAt(GridPosition) const {
    return nullptr;
}
CMedia* CMediaGridView::GetFocusedItem(GridPosition*) const {
    return nullptr;
}
BOOL CMediaGridView::FindItemById(std::int64_t, GridPosition* position) const {
    if (position) *position = GridPosition{};
    return FALSE;
}
BOOL CMediaGridView::GetSelectedItems(std::vector<CMedia*>* items) const {
    if (items) items->clear();
    return FALSE;
}
void CMediaGridView::UpdateItemThumbnail(GridPosition, const std::uint8_t*, int) {}
void CMediaGridView::RefreshItemThumbnail(CMedia*, const std::uint8_t*, int) {}
void CMediaGridView::RedrawBand() {}
void CMediaGridView::SetCaption(const char* text) {
    m_caption = text ? text : "";
}
void CMediaGridView::RenumberGroups() {}
BOOL CMediaGridView::CheckMissingFiles(bool) {
    return FALSE;
}
void CMediaGridView::DiscardPendingMessages(HWND) {}
void CMediaGridView::OnGroupInserted(int index) {
    m_selection.OnGroupInserted(index);
}
void CMediaGridView::GetSelectionTagName(std::string* text) const {
    if (text) text->clear();
}
void CMediaGridView::SetThumbSize(int size) {
    m_layout.SetThumbSize(size);
}
void CMediaGridView::LayoutGroups() {}
BOOL CMediaGridView::ScrollByRow(bool) {
    return FALSE;
}
BOOL CMediaGridView::ScrollByPage(bool) {
    return FALSE;
}
BOOL CMediaGridView::ScrollToEnd(bool) {
    return FALSE;
}
BOOL CMediaGridView::ScrollToItem(BOOL* scrolled, const GridPosition*, bool) {
    if (scrolled) *scrolled = FALSE;
    return FALSE;
}
BOOL CMediaGridView::ScrollToGroup(CTagTree*, bool) {
    return FALSE;
}
BOOL CMediaGridView::ScrollContinuously() {
    return FALSE;
}
void CMediaGridView::SetScrollStep(int step) {
    m_scrollStep = step > 0 ? step : 1;
}
BOOL CMediaGridView::ReloadAndShow(const GridPosition*) {
    return FALSE;
}
BOOL CMediaGridView::ResetAndScrollTo(int) {
    return FALSE;
}
void CMediaGridView::SyncRenderedPosition() {}
void CMediaGridView::SyncWithCurrentView(bool) {}
void CMediaGridView::OnLibrarySwitch(bool, IGridScrollBar* newScrollBar) {
    SetScrollBar(newScrollBar);
}
BOOL CMediaGridView::ClearSelection() {
    return m_selection.Clear();
}
CMedia* CMediaGridView::MoveFocus(bool, const GridPosition*, bool) {
    return nullptr;
}
BOOL CMediaGridView::SelectAndNotify(const GridPosition*) {
    return FALSE;
}
BOOL CMediaGridView::FocusFirstVisibleItem() {
    return FALSE;
}
BOOL CMediaGridView::OpenInSingleView(const GridPosition*) {
    return FALSE;
}
BOOL CMediaGridView::SelectFirstOrLast(bool) {
    return FALSE;
}
int CMediaGridView::BandOffset() const {
    return 0;
}
// Context menu commands and drag and drop come with their own parts; until then they do nothing.
void CMediaGridView::OnMediaCommand(UINT) {}
void CMediaGridView::StartMediaDrag() {}
