// The navigation list under drags: a tag or place dragged out of it to reorder the list (or onto the grid),
// grid media dropped onto a tag or place, and the pages flipping while a drag rests near the edges.
#include <memory>

#include "browse/lists/NavListLook.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/CategoryView.h"
#include "browse/model/TagModel.h"
#include "media/image/ImgBlock.h"
#include "shell/popups/DragState.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinImage.h"

namespace {

// The drag image's hot spot: the pointer sits at its left edge, halfway down.
constexpr POINT kDragHotspot{0, 16};

}  // namespace

void CTagNavList::StartDrag() {
    CTagTree* node = m_pressed.cell >= 0 && m_pressed.cell < static_cast<int>(m_cells.size())
                         ? NodeOfCell(m_cells[size_t(m_pressed.cell)])
                         : nullptr;
    // A press on no cell, or on a cell without a node, starts no drag.
    if (!node) return;
    // Must be set before RunTagDrag: BuildDragCursor and OnDrop read the node while the drag runs.
    // It is cleared again once the call returns, so no later drop can use it.
    m_dragNode = node;
    // The picture carries the node's name, so one left from an earlier drag must not be reused.
    m_dragPicture.reset();
    droppic::RunTagDrag(m_hWnd, m_host);
    m_pressed = Hit{};
    m_downPoint = CPoint(-1, -1);
    m_dragNode = nullptr;
    m_dragPicture.reset();
    // A capture still held after the drag would keep sending the mouse to this window.
    if (GetCapture() == this) ReleaseCapture();
}

const droppic::DragPicture* CTagNavList::BuildDragCursor(int* width, int* height) {
    if (!shell::IsTagDragActive() || !m_dragNode) return nullptr;
    // Composed on the first request of a drag and reused until StartDrag resets it; the hand and
    // kind images stay loaded across drags.
    if (!m_dragPicture) {
        const std::string folder = GetSkinFolder();
        if (!m_handImage) m_handImage = LoadSkinImageFrom(folder, "draghand");
        const bool places = Kind() == kPlaceCategory;
        std::unique_ptr<CDIB>& icon = m_kindImages[places ? 1 : 0];
        if (!icon) icon = LoadSkinImageFrom(folder, places ? "place_tag" : "event_tag");
        droppic::DragPictureLook look;
        look.labelText = navlist::kLooks[navlist::kHoverLook].text;
        look.labelBack = navlist::kLooks[navlist::kHoverLook].fill;
        look.labelFont = m_itemFont;
        m_dragPicture = droppic::ComposeDragPicture(icon.get(), m_handImage.get(),
                                                    m_dragNode->name ? m_dragNode->name : "", look);
    }
    if (!m_dragPicture) return nullptr;
    if (width) *width = m_dragPicture->Width();
    if (height) *height = m_dragPicture->Height();
    return m_dragPicture.get();
}

DWORD CTagNavList::OnDragEnter(DWORD keyState, POINT point) {
    const bool tags = shell::IsTagDragActive();
    const bool media = shell::IsMediaDragActive();
    if (!tags && !media) return DROPEFFECT_NONE;
    if (const droppic::DragPicture* picture = tags ? BuildDragCursor(nullptr, nullptr) : nullptr) {
        // ShowCursor keeps a counter, so the flag makes sure one hide is matched by one show, even
        // if the drag enters again without leaving.
        if (!m_cursorHidden) {
            ShowCursor(FALSE);
            m_cursorHidden = true;
        }
        m_dragShow.Begin(*picture, m_hWnd, point, kDragHotspot);
    }
    return OnDragOver(keyState, point);
}

DWORD CTagNavList::OnDragOver(DWORD, POINT point) {
    if (!shell::IsTagDragActive() && !shell::IsMediaDragActive()) return DROPEFFECT_NONE;
    const Hit hit = HitTest(CPoint(point.x, point.y));
    // The list is redrawn only when the pointer reaches another cell or tab; otherwise just the
    // drag image moves.
    if (hit.cell != m_hover.cell || hit.tab != m_hover.tab) {
        const int old = m_hover.cell;
        m_hover = Hit{};
        m_hover.cell = hit.cell;
        m_hover.tab = hit.tab;
        // The drag image is taken off while the cells repaint and put back after, or the two would
        // draw over each other.
        m_dragShow.Show(false);
        RedrawCell(old);
        RedrawCell(hit.cell);
        Repaint(true);
        m_dragShow.Show(true);
    }
    m_dragShow.Move(point);
    // The source's own allowed effect: copy for tags, move for media.
    return DROPEFFECT_COPY | DROPEFFECT_MOVE;
}

void CTagNavList::OnDragLeave() {
    m_dragShow.End();
    // Shows the cursor only if OnDragEnter hid it, which keeps the counter balanced when a drag
    // had no picture.
    if (m_cursorHidden) {
        ShowCursor(TRUE);
        m_cursorHidden = false;
    }
    const int old = m_hover.cell;
    m_hover = Hit{};
    RedrawCell(old);
    Repaint(true);
}

DWORD CTagNavList::OnDrop(DWORD, POINT point, DWORD effect) {
    const Hit hit = HitTest(CPoint(point.x, point.y));
    // The drop does the leave cleanup itself, ending the drag image and restoring the cursor
    // before the list changes or the host is called. The hit was taken first and is a separate
    // copy, so clearing the hover does not affect it.
    OnDragLeave();
    CTagTree* target = hit.cell >= 0 ? NodeOfCell(m_cells[size_t(hit.cell)]) : nullptr;
    if (!target) return DROPEFFECT_NONE;
    if (shell::IsTagDragActive() && m_dragNode) {
        Reorder(m_dragNode, target);
    } else if (shell::IsMediaDragActive() && target->id > 0 && target->id != m_selectedId) {
        m_host.AttachSelectionToCategory(target->id, Kind());
    }
    return effect;
}

bool CTagNavList::OnScroll(UINT scrollCode, bool doScroll) {
    if (!doScroll) return true;
    // The high byte holds the vertical code: 0x0100 gives 1, SB_LINEDOWN, and so the next page,
    // while 0x00FF gives 0, SB_LINEUP, and the previous one.
    const UINT vertical = (scrollCode >> 8) & 0xFF;
    m_dragShow.Show(false);
    if (vertical == SB_LINEUP) GoToPage(CurrentPage() - 1);
    if (vertical == SB_LINEDOWN) GoToPage(CurrentPage() + 1);
    m_dragShow.Show(true);
    return true;
}

BOOL CTagNavList::Reorder(CTagTree* dragged, CTagTree* target) {
    CTagTable::NodeList* list = CategoryList();
    CTagTable* table = Table();
    if (!list || !table || !dragged || !target) return 0;
    const int d = IndexInList(dragged->id);
    const int t = IndexInList(target->id);
    // The dragged node goes directly before the target, so a target right after it (t == d + 1)
    // would change nothing, just like dropping it on itself.
    if (d < 0 || t < 0 || t == d || t == d + 1) return 0;
    // The database moves first; if it fails, the cached list keeps its order and the two still
    // agree.
    if (!table->MoveToPosition(dragged->id, target->id, Cloud())) return 0;
    std::unique_ptr<CTagTree> moved = std::move((*list)[size_t(d)]);
    list->erase(list->begin() + d);
    // Taking the node out shifts later entries down by one. In A B C D E, B dropped on E (d 1, t
    // 4) goes in at 3, giving A C D B E; E dropped on B (d 4, t 1) goes in at 1, giving A E B C D.
    const int at = d < t ? t - 1 : t;
    list->insert(list->begin() + at, std::move(moved));
    if (Kind() == kPlaceCategory)
        for (size_t i = size_t(std::min(d, t)); i < list->size(); ++i)
            (*list)[i]->index = static_cast<int>(i);
    Refresh(at);
    return 1;
}
