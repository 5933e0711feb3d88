/*
 * Connects the date rows of the model's current view with the media grid and the search. Reload
 * takes the view's rows and ends a shown search result; a search hands its own groups, held in
 * m_results, to the model and the grid while the rows stay as they are; opening a row undoes that
 * and scrolls the grid. The list borrows its rows from the view but owns the search groups.
 */
#include "browse/lists/DateListView.h"

#include "browse/lists/DateLabels.h"
#include "browse/lists/DateSearch.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"

namespace {

// The wait cursor for the length of a scope.
class WaitCursor {
  public:
    WaitCursor() : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR m_previous;
};

}  // namespace

bool CDateListView::Reload() {
    // Rows of another library or an earlier list are never kept: they may have been freed.
    DropRows();
    CCategoryView* view = m_model.CurrentView();
    if (!view) return false;
    for (size_t i = 0; i < m_model.ViewCount(); ++i)
        if (m_model.GetViewAt(static_cast<int>(i)) == view) m_viewIndex = static_cast<int>(i);
    if (!view->dateRows || view->dateRows->empty()) return false;
    // Clearing these two fields ends a search result, so the header below counts the whole
    // category again.
    view->showsList = false;
    view->shownList = nullptr;
    SetRows(view->dateRows.get(), view->kind);
    UpdateHeader(m_model.GetCategoryList(view->kind, false));
    return true;
}

void CDateListView::DropRows() {
    m_viewIndex = -1;
    if (Rows()) SetRows(nullptr, m_kind);
}

void CDateListView::Reset() {
    DropRows();
    m_results.clear();
    m_lastSearch.clear();
}

std::string CDateListView::RowCaption(CTagTree* node) const {
    return m_kind == kDateCategory ? DateRowCaption(*node, MonthFirstDates())
                                   : CTagListView::RowCaption(node);
}

void CDateListView::OnRowActivated(int row) {
    if (m_host.HasMediaGrid()) OpenRow(row);
}

void CDateListView::OpenRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    CCategoryView* view = m_model.CurrentView();
    if (!view) return;
    if (view->showsList) {
        // The grid showed another list (a search result): back to the whole date list first.
        WaitCursor wait;
        // The row's node belongs to the whole date list and not to the search groups, so the grid
        // has to be given that list again before the scroll below can find the group.
        view->showsList = false;
        view->shownList = nullptr;
        UpdateHeader(m_model.GetCategoryList(view->kind, false));
        m_host.ResetGridList();
    }
    m_host.ScrollGridToGroup((*Rows())[static_cast<size_t>(row)]);
}

// Looks only at the rows on screen. A year row leads through its first month to that month's first
// day, whose first child is the medium compared, so one thumbnail can match a year, a month and a
// day row; the first match redraws the rows and ends the loop.
bool CDateListView::RedrawRowOfMedia(const CMedia& media) {
    for (int row = FirstRow(); row < FirstRow() + VisibleRows() && row < RowCount(); ++row) {
        const CTagTree* node = (*Rows())[static_cast<size_t>(row)];
        // A year or month row shows the first medium of its first day.
        while (node && (!node->children || node->children->empty()) && node->subNodes &&
               !node->subNodes->empty())
            node = node->subNodes->front();
        if (!node || node->image || !node->children || node->children->empty()) continue;
        const auto* first = dynamic_cast<const CMedia*>(node->children->front());
        if (first && first->mediaId == media.mediaId && first->mediaType == media.mediaType) {
            RedrawRows();
            return true;
        }
    }
    return false;
}

bool CDateListView::Search(const char* text) {
    if (!text || !*text || m_kind != kDateCategory) return false;
    CCategoryView* view = m_model.CurrentView();
    if (!view || view->kind != kDateCategory) return false;
    const bool cloud = m_model.CloudShown();
    const std::string sql = datesearch::BuildSql(cloud, view->dateOrder, text);
    CppSQLite3DB* db = m_model.Library().GetConnection(cloud);
    if (sql.empty() || !db) return false;
    WaitCursor wait;
    m_lastSearch = text;
    // The view must let go of the old results before clear() destroys their groups.
    if (view->shownList == &m_results) view->shownList = nullptr;
    m_results.clear();
    if (!datesearch::Run(*db, sql, m_results)) return false;
    m_model.SetShownList(true, &m_results);
    UpdateHeader(&m_results);
    m_host.ResetGridList();
    return true;
}

// The address decides the caption, not the contents: an empty m_results still gets the search
// wording, while a null category list gives an empty caption.
void CDateListView::UpdateHeader(const CTagTable::NodeList* list) {
    if (list == &m_results)
        m_caption = datesearch::ResultCaption(m_lastSearch, m_results);
    else
        m_caption = datesearch::AllMediaCaption(list);
    m_host.SetGridCaption(m_caption);
}

bool CDateListView::SetDateOrder(int order) {
    CCategoryView* view = m_model.CurrentView();
    if (!view || view->kind != kDateCategory || view->dateOrder == order) return false;
    view->dateOrder = order;
    const CTagTable::NodeList* old = m_model.GetCategoryList(kDateCategory, false);
    if (old) {
        m_model.InvalidateCategory(kDateCategory, true);
        CTagTable::NodeList* rebuilt = m_model.GetCategoryList(kDateCategory, true);
        if (view->shownList == old) view->shownList = rebuilt;
    }
    // The result is ignored: true reports a changed order, even when there are no rows to show.
    Reload();
    return true;
}
