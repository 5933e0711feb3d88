// The frame's reminder that the cloud library database has changed and must be uploaded: a flag kept only
// while the cloud library is shown, and while it is set a small animated popup docked over the status line
// with its balloon "Cloud Media Library has been updated, update it now.". A click on the popup (or closing
// the frame) runs the library update window.
#pragma once

#include <memory>

#include "platform/ui/Afx.h"

class CTipPopupWnd;

class CWebDbReminder {
  public:
    static constexpr const char* kText = "Cloud Media Library has been updated, update it now.";

    // `frame` owns the popup and receives its click.
    explicit CWebDbReminder(CWnd& frame);
    ~CWebDbReminder();
    CWebDbReminder(const CWebDbReminder&) = delete;
    CWebDbReminder& operator=(const CWebDbReminder&) = delete;

    // Set: the popup (made once) shows at `anchor` (its bottom-left corner, screen coordinates) with its
    // balloon; setting it again only shows the balloon again. Cleared: the popup goes. Outside the cloud
    // library nothing changes.
    void SetDirty(bool dirty, bool cloudShown, POINT anchor);
    // Hides the popup or shows it again at the anchor with its balloon; nothing without a popup.
    void Show(bool show, POINT anchor);
    bool Dirty() const { return m_dirty; }
    CTipPopupWnd* Popup() const { return m_popup.get(); }

  private:
    void Place(POINT anchor);

    CWnd& m_frame;
    bool m_dirty = false;
    std::unique_ptr<CTipPopupWnd> m_popup;
};
