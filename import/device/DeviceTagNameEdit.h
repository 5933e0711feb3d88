// The tag-name box of a device import: suggests the library's tag names as the user types, drops the
// characters a folder name cannot hold and keeps at most 200 characters. Unlike the other suggesting edits
// it keeps its text when it gets the focus, and Enter and Esc reach the dialog unless the suggestions show.
// (The navigation list has its own rename edit, CTagNameEdit.)
#pragma once

#include <string>

#include "browse/AutoCompleteEdit.h"

class CDeviceTagNameEdit : public CAutoCompleteEdit {
  public:
    static constexpr int kMaxLength = 200;

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg void OnChar(UINT character, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* old);
    DECLARE_MESSAGE_MAP()
};

// Up to ten tag names of the local or the cloud library that contain `text`; nothing while no library is
// open.
CTagTable::TagList SearchLibraryTagNames(const std::string& text, bool cloud);
