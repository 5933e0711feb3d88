// The base of skinned panes: a child window whose look, size and child controls come from a skin
// container through its CSkinLayout.
#pragma once

#include <memory>

#include "platform/ui/Afx.h"
#include "shell/skin/SkinLayout.h"

class CSkinWnd : public CWnd {
  public:
    // Builds the layout from the named container (raises EMyUIError when it cannot be read); positions
    // become relative to the window's skin rectangle.
    CSkinWnd(const char* containerName, const SkinElementClass* classTable);
    // A window whose layout comes later, from InitFromGroup.
    CSkinWnd() = default;
    ~CSkinWnd() override;

    // The layout over a container another window loaded and keeps; this window never frees it.
    void InitFromGroup(SkinContainer* container, const SkinElementClass* classTable);

    // A child with style | WS_CLIPCHILDREN at the rectangle, by default the skin rectangle.
    BOOL CreateChild(DWORD style, const RECT* rect, CWnd* parent);
    // A child with style | WS_CLIPCHILDREN at a rectangle completed by CompleteRect.
    BOOL CreateAt(int left, int top, CWnd* parent, DWORD style, int right, int bottom);
    // A hidden layered popup (WS_POPUP | WS_CHILD) at the skin rectangle.
    BOOL CreateLayeredPopup(CWnd* parent);
    // A visible layered popup at a completed rectangle.
    BOOL CreateLayeredAt(int left, int top, CWnd* parent, int right, int bottom);
    // Fills missing sides from the skin rectangle: a negative left (top) takes right - skin width, or the
    // skin rectangle's sides when right is not positive; a right (bottom) that is not positive becomes left
    // + skin width.
    void CompleteRect(RECT* rect) const;

    CSkinLayout* Layout() const { return m_layout.get(); }
    const RECT& SkinRect() const { return m_skinRect; }
    int SkinWidth() const { return m_skinRect.right - m_skinRect.left; }
    int SkinHeight() const { return m_skinRect.bottom - m_skinRect.top; }
    bool SharesContainer() const { return m_containerShared; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CSkinLayout> m_layout;
    bool m_containerShared = false;
    RECT m_skinRect{0, 0, 0, 0};

  private:
    void TakeLayout(std::unique_ptr<CSkinLayout> layout);
};

// Whether desktop composition is on; the custom-drawn panes choose their painting path by it. There is no
// compositor interface here: it stays FALSE.
extern BOOL g_dwmCompositionEnabled;
// 0: no compositor interface (g_dwmCompositionEnabled stays FALSE).
int IsDwmCompositionEnabled();
// 0: no compositor interface; nothing changes.
int EnableDwmBlurBehind(HWND window, BOOL enable);
