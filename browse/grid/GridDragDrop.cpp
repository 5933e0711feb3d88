/*
 * Brings files from other programs into the host's import and handles the program's own tag and
 * media drags over the grid. CGridDropTarget records the data object before its base class runs,
 * so that the CGridDragDrop handlers called from there can look for CF_HDROP. The handlers tell
 * internal drags from outside ones by the shared drag flags, not by the data. Entering with an
 * internal drag may put up a drag image and hide the pointer; leaving, dropping and destruction go
 * through EndInternalDrag, which undoes both and stops the scroll timer.
 */
#include "browse/grid/GridDragDrop.h"

#include <vector>

#include "browse/grid/MediaGridView.h"
#include "browse/lists/DragPicture.h"
#include "browse/model/TagModel.h"
#include "platform/ui/FileDrop.h"
#include "shell/popups/DragState.h"

namespace {

// The media drag's cursor: two pictures, one above the other, with dark frames.
HICON MakeMediaCursor() {
    constexpr int kSize = CGridDragDrop::kMediaCursorSize;
    const RECT back{3, 3, 23, 19};
    const RECT front{9, 10, 29, 26};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and a bitmap
    // compatible with it would have no colours.
    HBITMAP colour = CreateCompatibleBitmap(screen, kSize, kSize);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, colour);
    HBRUSH frame = CreateSolidBrush(RGB(40, 40, 48));
    HBRUSH paper = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH sky = CreateSolidBrush(RGB(90, 150, 220));
    // The back picture is drawn first, so the front one covers it where they overlap.
    for (const RECT& r : {back, front}) {
        FillRect(dc, &r, paper);
        FrameRect(dc, &r, frame);
        const RECT inside{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        FillRect(dc, &inside, sky);
    }
    // The bitmap has to be out of the context before the cursor is made from it and before it is
    // deleted.
    SelectObject(dc, old);
    for (HBRUSH b : {frame, paper, sky})
        DeleteObject(b);
    DeleteDC(dc);
    // AND mask: 0 where the pictures are, 1 (the screen shows through) elsewhere; rows of 16-bit words.
    std::vector<std::uint8_t> mask(static_cast<size_t>(kSize / 8) * kSize, 0xFF);
    const auto inside = [](const RECT& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    // Each row takes 4 bytes, the leftmost pixel in the highest bit. Pixel (9, 10) is in byte 10 *
    // 4 + 1 = 41, where 0x80 >> 1 = 0x40 is cleared.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (inside(back, x, y) || inside(front, x, y))
                mask[static_cast<size_t>(y) * (kSize / 8) + static_cast<size_t>(x / 8)] &=
                    static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
    HBITMAP andMask = CreateBitmap(kSize, kSize, 1, 1, mask.data());
    // FALSE makes a cursor rather than an icon. Its hot spot stays at 0, 0 because ShowDragImage
    // gives the drag its own.
    ICONINFO info{FALSE, 0, 0, andMask, colour};
    HICON cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are still ours to delete.
    DeleteObject(andMask);
    DeleteObject(colour);
    return cursor;
}

// The navigation list's picture of the dragged tag or place as a one-picture image list; null without one.
HIMAGELIST TagDragImages(IGridHost& host) {
    int width = 0, height = 0;
    const droppic::DragPicture* picture = host.NavDragPicture(&width, &height);
    if (!picture || width <= 0 || height <= 0) return nullptr;
    HIMAGELIST images = ImageList_Create(width, height, 0xFF, 6, 4);
    // A list that can't take the picture is destroyed here, so the caller gets either null or a
    // list it owns with the picture at index 0.
    if (images && ImageList_Add(images, picture->Colour(), picture->Mask()) < 0) {
        ImageList_Destroy(images);
        return nullptr;
    }
    return images;
}

void ImportFiles(IGridHost& host, const IDataObject& data) {
    std::vector<std::string> files;
    if (!data.GetFiles(&files)) return;
    host.ImportDroppedFiles(files);
}

}  // namespace

// ---- the drop target ----

HRESULT CGridDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    // Set before the base call, which leads to OnDragEnter and its check for files. The pointer is
    // borrowed: no reference is added, so it must be cleared when the drag leaves or drops.
    m_data = data;
    return CMediaDropTarget::DragEnter(data, keyState, point, effect);
}

HRESULT CGridDropTarget::DragLeave() {
    const HRESULT result = CMediaDropTarget::DragLeave();
    m_data = nullptr;
    return result;
}

HRESULT CGridDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    m_data = data;
    const HRESULT result = CMediaDropTarget::Drop(data, keyState, point, effect);
    m_data = nullptr;
    return result;
}

// ---- the grid under drags ----

CGridDragDrop::CGridDragDrop(CMediaGridView& grid) : m_grid(grid), m_target(*this) {}

// The target is revoked first so that no further drag can arrive while the drag state is taken
// down.
CGridDragDrop::~CGridDragDrop() {
    Revoke();
    EndInternalDrag();
}

bool CGridDragDrop::Register() {
    return m_target.Register(m_grid.GetSafeHwnd());
}

void CGridDragDrop::Revoke() {
    m_target.Revoke();
}

bool CGridDragDrop::InternalDrag() {
    return shell::IsTagDragActive() || shell::IsMediaDragActive();
}

bool CGridDragDrop::OffersFiles() const {
    return m_target.Data() && m_target.Data()->HasFormat(CF_HDROP);
}

DWORD CGridDragDrop::OutsideEffect() const {
    return OffersFiles() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void CGridDragDrop::StartMediaDrag() {
    CTagModel* model = m_grid.TagModel();
    if (!m_grid.m_interactive || (model && model->CurrentKind() == kDateCategory)) return;
    // Where the pointer was at the move that started the drag (later input may be queued already).
    const DWORD at = GetMessagePos();
    // The position is packed as two signed 16-bit screen coordinates. The casts keep the sign on
    // monitors left of or above the primary one: 0xFFF6 becomes -10, not 65526.
    const POINT press{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    // The flag spans the whole drag, since DoDragDrop returns only when it is over and the targets
    // recognise a media drag by it. The inner block destroys the source before the flag is
    // cleared.
    shell::SetMediaDragActive(true);
    {
        CMediaDropSource source(m_grid.Host());
        if (source.OnBeginDrag(m_grid.GetSafeHwnd(), press)) {
            DWORD effect = DROPEFFECT_NONE;
            DoDragDrop(nullptr, &source, DROPEFFECT_MOVE, &effect);
        }
    }
    shell::SetMediaDragActive(false);
}

bool CGridDragDrop::PasteFiles() {
    const std::unique_ptr<IDataObject> data = platform::ui::GetClipboardFileData();
    if (!data || !data->HasFormat(CF_HDROP)) return false;
    ImportFiles(m_grid.Host(), *data);
    return true;
}

// A refused tag drag and an outside drag return before any image is shown or the pointer hidden.
// An internal drag whose image can't be made goes on without one.
DWORD CGridDragDrop::OnDragEnter(DWORD keyState, POINT point) {
    HIMAGELIST images = nullptr;
    if (shell::IsTagDragActive()) {
        if (!m_grid.Host().HasNavList()) return DROPEFFECT_NONE;
        images = TagDragImages(m_grid.Host());
    } else if (shell::IsMediaDragActive()) {
        images = MediaDragImages();
    } else {
        return OutsideEffect();
    }
    ResetScrollFlags();
    if (images) ShowDragImage(images, point);
    return OnDragOver(keyState, point);
}

HIMAGELIST CGridDragDrop::MediaDragImages() {
    HICON cursor = MediaCursor();
    if (!cursor) return nullptr;
    HIMAGELIST images = ImageList_Create(kMediaCursorSize, kMediaCursorSize, 0xFF, 6, 4);
    // Index -1 appends. The list keeps its own copy of the image, so the cursor remains with
    // m_mediaCursor for the next drag.
    if (images && ImageList_ReplaceIcon(images, -1, cursor) < 0) {
        ImageList_Destroy(images);
        return nullptr;
    }
    return images;
}

void CGridDragDrop::ShowDragImage(HIMAGELIST images, POINT point) {
    // ShowCursor counts its calls, so the flag makes sure that one hide is matched by exactly one
    // show, even if a second enter comes without a leave.
    if (!m_cursorHidden) {
        ShowCursor(FALSE);
        m_cursorHidden = true;
    }
    m_images.reset(images);
    ImageList_DragShowNolock(TRUE);
    ImageList_BeginDrag(m_images.get(), 0, kHotSpotX, kHotSpotY);
    ImageList_DragMove(point.x, point.y);
    ImageList_DragEnter(m_grid.GetSafeHwnd(), point.x, point.y);
}

DWORD CGridDragDrop::OnDragOver(DWORD, POINT point) {
    if (!InternalDrag()) return OutsideEffect();
    // A tag drag without the navigation list stays refused, as it was on enter.
    if (shell::IsTagDragActive() && !m_grid.Host().HasNavList()) return DROPEFFECT_NONE;
    if (m_images) ImageList_DragMove(point.x, point.y);
    // The effect the source allows: the navigation list copies tags, the grid moves media. Answering move to
    // a tag drag would refuse its drop.
    return shell::IsTagDragActive() ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CGridDragDrop::OnDragLeave() {
    if (InternalDrag()) EndInternalDrag();
}

void CGridDragDrop::ResetScrollFlags() {
    m_scrollTimerFired = false;
    m_firstScroll = true;
}

// Can be called repeatedly, because what has been undone is skipped. The image list is freed only
// after ImageList_EndDrag, as the running drag uses it. The window check covers destruction after
// the window has gone.
void CGridDragDrop::EndInternalDrag() {
    if (m_images) {
        ImageList_DragLeave(m_grid.GetSafeHwnd());
        ImageList_EndDrag();
        m_images.reset();
    }
    ResetScrollFlags();
    if (m_grid.GetSafeHwnd()) m_grid.KillTimer(CMediaGridView::kDragScrollTimer);
    if (m_cursorHidden) {
        ShowCursor(TRUE);
        m_cursorHidden = false;
    }
}

DWORD CGridDragDrop::OnDrop(DWORD, POINT point, DWORD effect) {
    if (!InternalDrag()) {
        if (!OffersFiles()) return DROPEFFECT_NONE;
        ImportFiles(m_grid.Host(), *m_target.Data());
        return DROPEFFECT_COPY;
    }
    // Ends the drag display first, so that attaching media can redraw the grid without the drag
    // image over it.
    EndInternalDrag();
    m_grid.m_pressPoint = CPoint(-1, -1);
    if (shell::IsMediaDragActive()) return effect;  // media dropped back on the grid: nothing changes
    IGridHost& host = m_grid.Host();
    if (!host.HasNavList()) return DROPEFFECT_NONE;
    const CTagTree* node = host.NavDragNode();
    // A tag already selected in the navigation list is not attached: dropping id 12 while 12 is
    // selected changes nothing, yet the effect is still returned.
    if (node && node->id > 0 && node->id != host.NavSelectedTag()) {
        const CPoint at(point.x, point.y);
        m_grid.AttachSelectionToCategory(&at, node->id, 0);
    }
    return effect;
}

void CGridDragDrop::GetDragScrollRect(RECT* rect) const {
    m_grid.GetClientRect(rect);
}

bool CGridDragDrop::OnScroll(UINT scrollCode, bool doScroll) {
    // The step is taken while the target asks whether the grid can scroll; answering no keeps the target
    // from scrolling by itself, so the grid moves at most one row per timer tick.
    if (doScroll) return false;
    // The first call near an edge only starts the timer, so the first row moves after 400 ms at
    // the earliest. Later calls return until a tick sets m_scrollTimerFired; the next call uses up
    // that tick for one step.
    if (m_firstScroll) {
        m_grid.SetTimer(CMediaGridView::kDragScrollTimer, kScrollStepMs, nullptr);
        m_firstScroll = false;
        return false;
    }
    if (!m_scrollTimerFired) return false;
    m_scrollTimerFired = false;
    // The low byte is the horizontal direction and the high byte the vertical one, with 0xFF for
    // none. Only purely vertical requests go on: 0x01FF scrolls down a row, 0x00FF up a row.
    if ((scrollCode & 0xFF) != 0xFF) return false;
    const UINT vertical = (scrollCode >> 8) & 0xFF;
    // The image is hidden while the rows move, otherwise it would leave traces in the scrolled
    // picture.
    if (m_images) ImageList_DragShowNolock(FALSE);
    m_grid.ScrollByRow(vertical == SB_LINEDOWN);
    if (m_images) ImageList_DragShowNolock(TRUE);
    return false;
}

HICON CGridDragDrop::MediaCursor() {
    // Drawn on first use and kept for later drags; callers must not destroy it. A failed attempt
    // leaves it null and is tried again next time.
    if (!m_mediaCursor) m_mediaCursor.reset(MakeMediaCursor());
    return m_mediaCursor.get();
}

// ---- the grid's own handlers ----

void CMediaGridView::StartMediaDrag() {
    m_owner.AssertOwner();
    if (m_dragDrop) m_dragDrop->StartMediaDrag();
}

void CMediaGridView::OnChar(UINT ch, UINT, UINT) {
    // 22 is the control character that Ctrl+V produces. It is consumed even when the clipboard
    // holds no files.
    if (ch == 22 && m_dragDrop) {
        m_dragDrop->PasteFiles();
        return;
    }
    Default();
}
