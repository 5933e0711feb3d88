// The drop source and the drop target of every drag inside the main window. A drag carries no data: the
// starter sets one of the application's two drag flags (tags or media) for the whole drag and the targets
// take the dragged items from the source window.
// - CMediaDropSource starts a drag only when the pointer leaves a 10 x 10 square around the press (holding
//   the button still never starts one) and pauses the grid's thumbnail loader while the drag runs (the frame
//   pauses it only in the cloud library).
// - CMediaDropTarget forwards the drag to its view and scrolls the view while the pointer rests in the band
//   along its edges: after the scroll delay, then every scroll interval.
#pragma once

#include <cstdint>

#include "platform/ui/OleDragDrop.h"

// The grid's thumbnail loader as a drag sees it: PauseLoaderForDrag(true) pauses it and answers whether a
// loader was paused (the frame's answers false outside the cloud library); PauseLoaderForDrag(false) resumes
// it. The window that starts the drag hands it in from its host.
class IDragLoaderPause {
  public:
    virtual bool PauseLoaderForDrag(bool pause) = 0;

  protected:
    ~IDragLoaderPause() = default;
};

class CMediaDropSource : public CDefaultDropSource {
  public:
    static constexpr int kStartSlop = 5;  // the start square reaches this far from the press

    explicit CMediaDropSource(IDragLoaderPause& loader) : m_loader(loader) {}
    ~CMediaDropSource() override;
    CMediaDropSource(const CMediaDropSource&) = delete;
    CMediaDropSource& operator=(const CMediaDropSource&) = delete;

    // Captures the mouse on the window and waits until the pointer leaves the square around the press
    // (screen coordinates), or the button comes up, the other button goes down or Escape is pressed. True
    // when the drag started; then, during a tag or media drag, the loader is paused.
    bool OnBeginDrag(HWND window, POINT pressScreen);
    bool LoaderPaused() const { return m_loaderPaused; }

  private:
    IDragLoaderPause& m_loader;
    bool m_loaderPaused = false;
};

// What a view under a drag is asked; points are in the view's client coordinates.
class IMediaDropView {
  public:
    virtual DWORD OnDragEnter(DWORD keyState, POINT point) = 0;
    virtual DWORD OnDragOver(DWORD keyState, POINT point) = 0;
    virtual void OnDragLeave() = 0;
    virtual DWORD OnDrop(DWORD keyState, POINT point, DWORD effect) = 0;
    // The band the drag scrolls in; the inner part (less the inset) does not scroll.
    virtual void GetDragScrollRect(RECT* rect) const = 0;
    // Scroll code: low byte horizontal, high byte vertical (SB_LINEUP, SB_LINEDOWN or 0xFF for none). With
    // doScroll false, only whether the view can scroll that way.
    virtual bool OnScroll(UINT scrollCode, bool doScroll) = 0;

  protected:
    ~IMediaDropView() = default;
};

class CMediaDropTarget : public IDropTarget {
  public:
    static constexpr UINT kNoScroll = 0xFFFF;
    // The framework-wide drag-scroll settings: inset, delay before the first scroll, and the interval after
    // it unless the view asks for its own.
    static constexpr int kScrollInset = 11;
    static constexpr DWORD kScrollDelay = 50;
    static constexpr DWORD kDefaultScrollInterval = 50;

    explicit CMediaDropTarget(IMediaDropView& view, DWORD scrollInterval = kDefaultScrollInterval)
        : m_view(view), m_scrollInterval(scrollInterval) {}
    ~CMediaDropTarget();
    CMediaDropTarget(const CMediaDropTarget&) = delete;
    CMediaDropTarget& operator=(const CMediaDropTarget&) = delete;

    bool Register(HWND window);
    void Revoke();

    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

    // The auto-scroll step at a client point: scrolls when the pointer has rested in the band long enough.
    // Never changes the effect: the view's own drag-over decides it.
    void OnDragScroll(POINT point);
    UINT ScrollCode() const { return m_scrollCode; }
    DWORD ScrollInterval() const { return m_scrollInterval; }

  private:
    POINT ClientPoint(POINTL screen) const;

    IMediaDropView& m_view;
    const DWORD m_scrollInterval;
    HWND m_window = nullptr;
    UINT m_scrollCode = kNoScroll;
    std::uint64_t m_lastTick = 0;
    DWORD m_delay = kScrollDelay;
};
