// A drop target that turns drag-and-drop calls into window messages for its window: the window answers
// WM_FWD_DRAGENTER .. WM_FWD_DRAGLEAVE with wParam pointing at a COleDropInfo.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/OleDragDrop.h"

inline constexpr UINT WM_FWD_DRAGENTER = 3000;
inline constexpr UINT WM_FWD_DRAGOVER = 3001;
inline constexpr UINT WM_FWD_DROP = 3002;
inline constexpr UINT WM_FWD_DROPEX = 3003;
inline constexpr UINT WM_FWD_DRAGLEAVE = 3004;

using DROPEFFECT = DWORD;

// What one drag-and-drop call carries; the point is in the target window's client coordinates.
struct COleDropInfo {
    IDataObject* m_pDataObject = nullptr;
    DWORD m_dwKeyState = 0;
    DROPEFFECT m_dropEffect = DROPEFFECT_NONE;
    DROPEFFECT m_dropEffectList = DROPEFFECT_NONE;
    CPoint m_point;
};

class CForwardDropTarget : public IDropTarget {
  public:
    CForwardDropTarget() = default;
    CForwardDropTarget(const CForwardDropTarget&) = delete;
    CForwardDropTarget& operator=(const CForwardDropTarget&) = delete;
    virtual ~CForwardDropTarget() { Revoke(); }

    BOOL Register(CWnd* window);
    void Revoke();

    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  private:
    CPoint ClientPoint(POINTL screen) const;
    HWND m_hWnd = nullptr;
    IDataObject* m_data = nullptr;  // of the drag in progress, for DragOver
};
