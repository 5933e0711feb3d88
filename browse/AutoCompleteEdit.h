// The edit with suggestions used wherever a tag or place name is typed: after a short pause in typing it
// asks its lookup for entries matching the text and shows them in a list under itself; Up and Down walk the
// list, Enter (or a click on a suggestion) reports the text to the parent with kAutoCompleteEnter. Without
// the focus it shows a grey cue text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browse/SuggestionList.h"
#include "shell/skin/SkinEdit.h"

inline constexpr UINT kAutoCompleteEnter = WM_USER + 608;

class CAutoCompleteEdit : public CSkinEdit {
  public:
    static constexpr UINT_PTR kLookupTimer = 101;
    static constexpr std::uint64_t kLookupDelayMs = 100;
    static constexpr COLORREF kCueColour = RGB(127, 127, 127);
    static constexpr BYTE kListAlpha = 240;

    // The entries whose names match the text, or nothing.
    using Lookup = std::function<CTagTable::TagList(const std::string& text)>;

    CAutoCompleteEdit();
    ~CAutoCompleteEdit() override;

    void SetLookup(Lookup lookup) { m_lookup = std::move(lookup); }
    bool HasLookup() const { return static_cast<bool>(m_lookup); }
    // Shows the cue at once while the edit has no focus.
    void SetCueText(const std::string& cue);
    const std::string& CueText() const { return m_cue; }
    void SetTextColor(COLORREF colour) override;

    // The text the user typed (empty while the cue shows), trimmed at both ends.
    std::string TypedText() const;
    // The list's selected entry, else its first, else null.
    CTag* GetSelectedSuggestion() const;
    CTagSuggestList* List() const { return m_list.get(); }
    bool ListShown() const;
    const std::string& LastLookup() const { return m_lastLookup; }
    int LookupCount() const { return m_lookupCount; }

    // Enter, Esc, Up and Down (key-down) go to the list; true when the key was taken.
    bool HandleKey(UINT key);
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg LRESULT OnSuggestionMoved(WPARAM row, LPARAM);
    afx_msg LRESULT OnSuggestionClicked(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    void RunLookup();
    void HideList();
    void ShowCue();
    void PutText(const char* text);
    void NotifyParent();

    std::unique_ptr<CTagSuggestList> m_list;
    Lookup m_lookup;
    std::string m_lastLookup;
    std::string m_cue;
    COLORREF m_normalColour = 0;
    std::uint64_t m_lastTick = 0;
    bool m_everTyped = false;  // m_lastTick is meaningful
    UINT_PTR m_timer = 0;
    bool m_typed = false;
    int m_lookupCount = 0;
};

// Text trimmed of spaces, tabs and line ends at both ends.
std::string TrimmedText(const std::string& text);
// Whether two UTF-8 texts are equal without regard to letter case.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);
