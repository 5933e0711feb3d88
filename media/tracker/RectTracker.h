// A rectangle with an outline, hatching and eight resize handles drawn on a window, hit-tested under the
// mouse and moved or resized in a modal mouse loop. The editor's crop and selection tools derive from it.
// Coordinates are client pixels of the tracking window.
#pragma once

#include "platform/ui/Afx.h"

class CEBaseRectTracker {
  public:
    enum Style : UINT {
        StyleSolid = 0x01,
        StyleDotted = 0x02,
        StyleHatchedBorder = 0x04,
        StyleResizeInside = 0x08,
        StyleResizeOutside = 0x10,
        StyleHatchInside = 0x20,
    };
    enum Hit : int {
        HitNone = -1,
        HitTopLeft = 0,
        HitTopRight = 1,
        HitBottomRight = 2,
        HitBottomLeft = 3,
        HitTop = 4,
        HitRight = 5,
        HitBottom = 6,
        HitLeft = 7,
        HitInside = 8,
    };

    CEBaseRectTracker() = default;
    virtual ~CEBaseRectTracker() = default;

    // Draws the moving outline during tracking (XOR, erasing the previous one).
    virtual void DrawTrackingOutline(const RECT* rectangle, CWnd* clipWindow, CDC* dc, CWnd* window);
    // Corrects the rectangle after each mouse move: the base keeps minSize.
    virtual void AdjustTrackedRect(int hit, RECT* rectangle);
    virtual void OnTrackedRectChanged(const RECT* previous);
    // Bit i set when handle i is shown.
    virtual UINT GetVisibleHandles();
    virtual int GetEffectiveHandleSize(const RECT* rectangle);

    // Prepares the shared drawing resources on first use and resets the tracker. Throws EMyUIError when
    // they cannot be made.
    void Construct();
    void Draw(CDC* dc);
    int HitTest(POINT point);
    // For the client area: sets the sizing cursor of the part under the mouse; 1 when it set one.
    BOOL SetCursor(CWnd* window, UINT hitArea);
    // Runs the modal loop when the point hits a part; 1 when the rectangle changed.
    BOOL Track(CWnd* window, POINT point);

    CRect GetOuterRect();
    CRect GetHandleBox(int handle);
    int HitTestParts(POINT point);
    int MapHandleForInversion(int hit);
    void GetMovingEdges(int hit, LONG** movingX, LONG** movingY, int* startX, int* startY);
    BOOL TrackPart(int hit, CWnd* window, POINT point);

    UINT style = 0;
    CRect rect;
    CSize minSize;
    int handleSize = 0;
    BOOL allowInvert = FALSE;
    CRect lastRect;
    CSize lastSize;
    BOOL erase = FALSE;
    BOOL finalErase = FALSE;
};
