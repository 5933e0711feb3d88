// The skinned slider and progress bar: a track image split into a filled part before the thumb and a plain
// part after it, and a thumb image; changes reach the owner as WM_HSCROLL or WM_VSCROLL. Without a thumb
// image it is a progress bar.
#pragma once

#include <array>
#include <memory>

#include "media/image/ImgBlock.h"
#include "platform/ui/AfxControls.h"
#include "shell/skin/SkinElement.h"

class CSkinSlider : public CScrollBar, public SkinControlElement {
  public:
    explicit CSkinSlider(int controlId = 0);
    ~CSkinSlider() override;

    // ---- ISkinElement ----
    int Load(const SkinBytes& record) override;
    // The window (WS_CHILD | WS_VISIBLE) at the design rectangle; the parent becomes the owner.
    int Create(HWND parent) override;
    // Stretches the track at the split when the length changes, then places the element by its anchors.
    void Move(int dx, int dy) override;
    void Enable(BOOL on, BOOL redraw) override;
    void Show(BOOL on) override;

    // The window at the rectangle, stretched to its size, which becomes the design size.
    virtual BOOL Create(CWnd* parent, const RECT& rect);
    using CScrollBar::Create;
    // Range, page and position of the slider (the position kept and clamped), also given to the scroll bar.
    virtual void SetScrollInfo(LPCSCROLLINFO info, BOOL redraw = TRUE);
    // The reported position: the position before the last SetPos until SetTrackPos.
    virtual int GetPos() const { return m_reported; }
    virtual void SetRange(int a, int b, BOOL redraw = TRUE);
    // Clamps to the fill range and moves the thumb; returns the reported position (the one before).
    virtual int SetPos(int position, BOOL redraw = TRUE);
    // The reported position set (clamped to the range) without moving the thumb; returns the position.
    int SetTrackPos(int value);
    // The part of the range the position may take (and fill mode fills); SetRange resets it to the range.
    void SetFillRange(int low, int high);
    // Loads the thumb "thumb_<name>_normal.bi", the track "<name>.bi" (or a 15-pixel strip of the source at
    // (x, y), `height` high), "<name>_highlight.bi", "<name>_disable.bi", "thumb_<name>_down.bi" and
    // "thumb_<name>_highlight.bi" from the folder.
    void LoadImages(const char* folder, const char* name, CImgBlock* source, int x, int y, int stripHeight);

    // Thumb position for a value (its top-left corner) and the value for a thumb position.
    POINT GetThumbPos(int value) const;
    int ValueFromPoint(POINT thumbCorner) const;

    int Position() const { return m_position; }
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }
    bool IsInverted() const { return m_inverted; }
    bool IsProgressBar() const { return m_progressBar; }
    bool IsHorizontal() const { return m_horizontal; }
    const RECT& ThumbRect() const { return m_thumbRect; }
    int ThumbLook() const { return m_thumbLook; }

    BOOL m_jumpMode = TRUE;
    int m_drawFlags = 0;  // bit 0: thumb through a colour key; bit 1: fill mode

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnNcDestroy();
    DECLARE_MESSAGE_MAP()

    void OnPress(CPoint point);
    void PageStep();
    void PostScroll(int code, int position);
    // Recomputes the thumb rectangle for the position; repaints the old and new thumb areas when asked.
    void MoveThumb(bool repaint);
    void SetLook(int look);
    void TakeThumbSize();
    // The face of the control: the track in its parts and the thumb.
    std::unique_ptr<CDIB> Compose() const;
    // Where the filled part of the track ends (along the axis).
    int SplitPosition() const;

    CImgBlock* Track(int slot) const;
    CImgBlock* ThumbImage(int slot) const;

    bool m_horizontal = true;
    std::array<std::unique_ptr<CImgBlock>, 2>
        m_stretched;  // track normal and highlight at the current length
    int m_designLength = 0;
    int m_min = 0, m_max = 100, m_position = 0, m_reported = 0, m_page = 1;
    int m_fillMin = 0, m_fillMax = 100;
    bool m_inverted = false;
    RECT m_trackRect{0, 0, 0, 0};
    RECT m_thumbRect{0, 0, 0, 0};
    int m_thumbWidth = 0, m_thumbHeight = 0, m_thumbLength = 10;
    bool m_progressBar = false;
    int m_thumbOffset = 0;
    bool m_dragging = false;
    int m_grabOffset = 0;
    bool m_pagingDown = false;  // towards the minimum
    bool m_pagingUp = false;    // towards the maximum
    UINT_PTR m_pageTimer = 0;
    int m_thumbLook = 0;
    HWND m_owner = nullptr;
};
