// The thumbnail grid under drags. A drag inside the program carries no data (shell/popups/DragState.h): media
// dragged out of the grid are taken from its selection by the target, a tag or place dragged from the
// navigation list onto the grid is attached to the media under the drop point (or to the selection), and
// media dropped back on the grid change nothing. While such a drag is over the grid it shows its own drag
// image and, resting near the top or bottom edge, scrolls one row per 400 ms. Files dragged in from other
// programs, or pasted with Ctrl+V, go to the frame's import.
#pragma once

#include <memory>

#include "platform/ui/ImageList.h"
#include "shell/popups/MediaDrag.h"

class CMediaGridView;

// The grid's drop target: keeps the data of the drag over it for the view to read on enter and drop.
class CGridDropTarget : public CMediaDropTarget {
  public:
    using CMediaDropTarget::CMediaDropTarget;
    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    const IDataObject* Data() const { return m_data; }

  private:
    IDataObject* m_data = nullptr;
};

class CGridDragDrop : private IMediaDropView {
  public:
    static constexpr int kHotSpotX = 20;
    static constexpr int kHotSpotY = 16;
    static constexpr UINT kScrollStepMs = 400;
    static constexpr int kMediaCursorSize = 32;

    explicit CGridDragDrop(CMediaGridView& grid);
    ~CGridDragDrop();
    CGridDragDrop(const CGridDragDrop&) = delete;
    CGridDragDrop& operator=(const CGridDragDrop&) = delete;

    bool Register();
    void Revoke();
    IDropTarget& Target() { return m_target; }

    // Called on the first move with the button held after a press on a cell: drags the selection until it
    // is dropped (never out of the interactive grid's dates category, never from a passive grid).
    void StartMediaDrag();
    // Ctrl+V: the clipboard's files go to the frame's import; false when it holds none.
    bool PasteFiles();
    // Timer 101: the next drag-scroll step may come.
    void OnScrollTimer() { m_scrollTimerFired = true; }

    bool DragImageShown() const { return m_images != nullptr; }
    bool SystemCursorHidden() const { return m_cursorHidden; }

  private:
    struct ImageListDeleter {
        void operator()(HIMAGELIST list) const { ImageList_Destroy(list); }
    };
    struct CursorDeleter {
        void operator()(HICON cursor) const { DestroyCursor(cursor); }
    };

    DWORD OnDragEnter(DWORD keyState, POINT point) override;
    DWORD OnDragOver(DWORD keyState, POINT point) override;
    void OnDragLeave() override;
    DWORD OnDrop(DWORD keyState, POINT point, DWORD effect) override;
    void GetDragScrollRect(RECT* rect) const override;
    bool OnScroll(UINT scrollCode, bool doScroll) override;

    static bool InternalDrag();
    bool OffersFiles() const;
    // The effect a drag from outside gets: copy for files, nothing for anything else.
    DWORD OutsideEffect() const;
    // Shows the drag image of the one-picture list (taken over) at the client point, the pointer hidden.
    void ShowDragImage(HIMAGELIST images, POINT point);
    HIMAGELIST MediaDragImages();
    // Drag image, cursor, scroll flags and timer back as before the drag came.
    void EndInternalDrag();
    void ResetScrollFlags();
    HICON MediaCursor();

    CMediaGridView& m_grid;
    CGridDropTarget m_target;
    std::unique_ptr<ImageListObject, ImageListDeleter> m_images;
    std::unique_ptr<std::remove_pointer_t<HICON>, CursorDeleter> m_mediaCursor;
    bool m_firstScroll = true;
    bool m_scrollTimerFired = false;
    bool m_cursorHidden = false;
};
