// The navigation list under drags: a tag or place dragged out of it to reorder the list (or onto the grid),
// grid media dropped onto a tag or place, and the pages flipping while a drag rests near the edges.
#include <memory>

#include "browse/host/BrowseFrame.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/CategoryView.h"
#include "browse/model/TagModel.h"
#include "shell/app/DragState.h"

void CTagNavList::StartDrag() {
    CTagTree* node = m_pressed.cell >= 0 && m_pressed.cell < static_cast<int>(m_cells.size())
                         ? NodeOfCell(m_cells[size_t(m_pressed.cell)])
                         : nullptr;
    if (!node) return;
    // Where the pointer was at the move that started the drag (later input may be queued already).
    const DWORD at = GetMessagePos();
    const POINT cursor{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    shell::SetTagDragActive(true);
    m_dragNode = node;
    {
        CMediaDropSource source;
        if (source.OnBeginDrag(m_hWnd, cursor)) {
            DWORD effect = DROPEFFECT_NONE;
            DoDragDrop(nullptr, &source, DROPEFFECT_COPY, &effect);
        }
    }
    m_pressed = Hit{};
    m_downPoint = CPoint(-1, -1);
    m_dragNode = nullptr;
    shell::SetTagDragActive(false);
    if (GetCapture() == this) ReleaseCapture();
}

DWORD CTagNavList::OnDragEnter(DWORD keyState, POINT point) {
    const bool tags = shell::IsTagDragActive();
    const bool media = shell::IsMediaDragActive() && GetBrowseFrame();
    if (!tags && !media) return DROPEFFECT_NONE;
    return OnDragOver(keyState, point);
}

DWORD CTagNavList::OnDragOver(DWORD, POINT point) {
    if (!shell::IsTagDragActive() && !shell::IsMediaDragActive()) return DROPEFFECT_NONE;
    const Hit hit = HitTest(CPoint(point.x, point.y));
    if (hit.cell != m_hover.cell || hit.tab != m_hover.tab) {
        const int old = m_hover.cell;
        m_hover = Hit{};
        m_hover.cell = hit.cell;
        m_hover.tab = hit.tab;
        RedrawCell(old);
        RedrawCell(hit.cell);
        Repaint(true);
    }
    // The source's own allowed effect: copy for tags, move for media.
    return DROPEFFECT_COPY | DROPEFFECT_MOVE;
}

void CTagNavList::OnDragLeave() {
    const int old = m_hover.cell;
    m_hover = Hit{};
    RedrawCell(old);
    Repaint(true);
}

DWORD CTagNavList::OnDrop(DWORD, POINT point, DWORD effect) {
    const Hit hit = HitTest(CPoint(point.x, point.y));
    OnDragLeave();
    CTagTree* target = hit.cell >= 0 ? NodeOfCell(m_cells[size_t(hit.cell)]) : nullptr;
    if (!target) return DROPEFFECT_NONE;
    if (shell::IsTagDragActive() && m_dragNode) {
        Reorder(m_dragNode, target);
    } else if (shell::IsMediaDragActive() && target->id > 0 && target->id != m_selectedId) {
        if (IBrowseFrame* frame = GetBrowseFrame()) frame->AttachSelectionToCategory(target->id, Kind());
    }
    return effect;
}

bool CTagNavList::OnScroll(UINT scrollCode, bool doScroll) {
    if (!doScroll) return true;
    const UINT vertical = (scrollCode >> 8) & 0xFF;
    if (vertical == SB_LINEUP) GoToPage(CurrentPage() - 1);
    if (vertical == SB_LINEDOWN) GoToPage(CurrentPage() + 1);
    return true;
}

BOOL CTagNavList::Reorder(CTagTree* dragged, CTagTree* target) {
    CTagTable::NodeList* list = CategoryList();
    CTagTable* table = Table();
    if (!list || !table || !dragged || !target) return 0;
    const int d = IndexInList(dragged->id);
    const int t = IndexInList(target->id);
    if (d < 0 || t < 0 || t == d || t == d + 1) return 0;
    if (!table->MoveToPosition(dragged->id, target->id, Cloud())) return 0;
    std::unique_ptr<CTagTree> moved = std::move((*list)[size_t(d)]);
    list->erase(list->begin() + d);
    const int at = d < t ? t - 1 : t;
    list->insert(list->begin() + at, std::move(moved));
    if (Kind() == kPlaceCategory)
        for (size_t i = size_t(std::min(d, t)); i < list->size(); ++i)
            (*list)[i]->index = static_cast<int>(i);
    Refresh(at);
    return 1;
}
