// The export dialogs' sub-folder name box: refuses the characters a folder name cannot hold (the key is
// swallowed) and tells its owner after every other character (kCharacter), key-down (kKeyDown) and when it
// loses the focus (kFocusLost).
#pragma once

#include <functional>

#include "shell/skin/SkinEdit.h"

class CExportNameEdit : public CSkinEdit {
  public:
    static constexpr int kFocusLost = 1;
    static constexpr int kCharacter = 2;
    static constexpr int kKeyDown = 3;

    std::function<void(int code)> onChange;

  protected:
    afx_msg void OnChar(UINT character, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

  private:
    void Tell(int code) {
        if (onChange) onChange(code);
    }
};
