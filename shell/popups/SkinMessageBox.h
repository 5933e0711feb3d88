// The skinned question box of the delete and detach confirmations: a title line, one line of message and two
// buttons, sized to its text and centred on its owner (container "messagebox"). Every other message of the
// program goes through the system message box.
#pragma once

#include <string>

#include "shell/skin/SkinPopupWnd.h"

class CSkinMessageBox : public CSkinPopupWnd {
  public:
    enum ButtonSet { kYesNo = 1, kOkCancel = 2, kLogin = 4 };
    static constexpr int kHeight = 110;

    CSkinMessageBox();

    // 1 for Yes, OK or Login (Enter), 2 for No, Cancel or the close button (Escape); -1 for an empty
    // message or no owner.
    int DoModal(CWnd* owner);

    std::string m_message;
    std::string m_title;
    int m_buttonSet = kYesNo;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg void OnAccept();
    afx_msg void OnRefuse();
    BOOL PreTranslateMessage(MSG* msg) override;
    DECLARE_MESSAGE_MAP()

  private:
    // The box's width for its texts: the longer text measured with the message font, plus 80, at least the
    // skin's width.
    int MeasureWidth() const;

    CFont m_titleFont;
    CFont m_messageFont;
    CRect m_designTextRect;
    CRect m_textRect;
    COLORREF m_textBackColour = RGB(255, 255, 255);
};
