// Drag and drop inside the program in the shape of OLE's: windows register a drop target; DoDragDrop runs a
// modal loop that follows the mouse, tells the targets under it (enter, over, leave, drop with the key state,
// the screen point and the effect) and asks the drop source whether to go on. Drags from other programs
// (files from the desktop) reach the same targets through the display backend (FileDrop.h).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/WinUser.h"

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000

#define MK_ALT 0x0020

#define DRAGDROP_S_DROP static_cast<HRESULT>(0x00040100L)
#define DRAGDROP_S_CANCEL static_cast<HRESULT>(0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS static_cast<HRESULT>(0x00040102L)
#define DRAGDROP_E_NOTREGISTERED static_cast<HRESULT>(0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED static_cast<HRESULT>(0x80040101L)
#define DRAGDROP_E_INVALIDHWND static_cast<HRESULT>(0x80040102L)

struct POINTL {
    LONG x;
    LONG y;
};

// The one data format the layer carries: a list of files (UTF-8 absolute paths).
#define CF_HDROP 15

// What is dragged. Drags inside the program carry no data: the source keeps the dragged items. Files from
// other programs and from the clipboard come as CF_HDROP.
class IDataObject {
  public:
    virtual ~IDataObject() = default;
    // Whether the data offers the format.
    virtual bool HasFormat(UINT /*format*/) const { return false; }
    // The files of CF_HDROP; false (paths untouched) when the data has none.
    virtual bool GetFiles(std::vector<std::string>* /*paths*/) const { return false; }
};

class IDropTarget {
  public:
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

  protected:
    ~IDropTarget() = default;
};

class IDropSource {
  public:
    // S_OK to go on, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL to end.
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    // S_OK when the source set the cursor, DRAGDROP_S_USEDEFAULTCURSORS for the standard ones.
    virtual HRESULT GiveFeedback(DWORD effect) = 0;

  protected:
    ~IDropSource() = default;
};

// The usual source: Esc cancels, releasing the left button drops, the standard cursors show the effect.
class CDefaultDropSource : public IDropSource {
  public:
    HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT GiveFeedback(DWORD effect) override;
    virtual ~CDefaultDropSource() = default;
};

// The target stays the caller's: it must be revoked before it goes away. A window takes one target.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// Tracks a drag that starts inside the program (call it with a mouse button down) until the source drops or
// cancels, the mouse capture is taken away or WM_QUIT arrives. DRAGDROP_S_DROP with the target's effect, or
// DRAGDROP_S_CANCEL with DROPEFFECT_NONE. The target under the pointer is always left (DragLeave) or
// dropped on (Drop) before the call returns. While the pointer rests, the target under it is dragged over
// again every 50 ms, as it is while the pointer moves, so a target can scroll its content under it.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
