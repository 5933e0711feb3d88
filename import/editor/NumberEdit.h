// The resize panel's number box: a skinned edit that takes only digits and backspace, tells its owner after
// each of them, and holds its value within its limits once it loses the focus.
#pragma once

#include <functional>

#include "shell/skin/SkinEdit.h"

class CNumberEdit : public CSkinEdit {
  public:
    // Runs after a digit or backspace changed the text, with the edit's control id.
    using TypedHandler = std::function<void(int controlId)>;

    void SetLimits(int minimum, int maximum);
    void SetTypedHandler(TypedHandler handler) { m_onTyped = std::move(handler); }
    // The value limited to the limits; the text becomes its decimal form.
    void SetValue(int value);
    // The text read as a decimal number (0 for no digits).
    int GetValue() const;

    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }

  protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

  private:
    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 0;
    TypedHandler m_onTyped;
};
