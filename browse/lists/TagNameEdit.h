// The in-place edit that renames a tag or place in the navigation list: Enter or leaving it accepts the
// name, Escape abandons it, and an empty name or the name of another tag keeps it open with a balloon that
// says why. The accepted name goes back to the list; the object deletes itself when its window is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/skin/SkinEdit.h"

class CTagTree;
class INavListHost;

class CTagNameEdit : public CSkinEdit {
  public:
    static constexpr UINT kChildId = 8;
    // Answers the id of the row with that exact name (0: none).
    using IdOfName = std::function<std::int64_t(const char* name)>;
    using Accept = std::function<void(CTagTree* node, const std::string& text, int key)>;

    // The host's popup flag is set while the edit is open.
    CTagNameEdit(CTagTree* node, INavListHost& host, IdOfName idOfName, Accept accept);

    BOOL Open(CWnd* parent, const RECT& cell, int width, HFONT font);
    // The text as it would be accepted (trailing blanks cut); empty when it is refused.
    static std::string Trimmed(const std::string& text);
    // Why a name cannot be taken (null: it can).
    const char* Refusal(const std::string& name) const;

  protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg LRESULT OnGetDlgCodeMessage(WPARAM, LPARAM);
    afx_msg LRESULT OnBalloonClosed(WPARAM, LPARAM);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

  private:
    CTagTree* m_node;
    INavListHost& m_host;
    std::string m_before;
    int m_key = 0;
    bool m_done = false;
    IdOfName m_idOfName;
    Accept m_accept;
};
