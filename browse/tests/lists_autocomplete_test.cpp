// The autocomplete edit on a fake clock: when typing runs lookups, the case-blind repeat check, walking the
// suggestions with Down and Up, Enter to the parent, and the cue text when the edit loses and regains the
// focus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browse/AutoCompleteEdit.h"
#include "platform/base/Clock.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Pump.h"

namespace {

namespace headless = platform::ui::headless;

class Parent : public CWnd {
  public:
    int enters = 0;

  protected:
    afx_msg LRESULT OnEnter(WPARAM, LPARAM) {
        ++enters;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Parent, CWnd)
ON_MESSAGE(kAutoCompleteEnter, OnEnter)
END_MESSAGE_MAP()

class AutoCompleteEdit : public ::testing::Test {
  protected:
    // The fake clock goes in before any window exists, so the edit does not start on real time.
    // The parent is activated before the edit takes the focus, because typed keys go to the focus
    // window.
    AutoCompleteEdit() {
        platform::SetClock(clock);
        parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(20, 20, 420, 220),
                        nullptr, 0);
        other.Create(WS_VISIBLE, CRect(10, 60, 200, 80), &parent, 2);
        edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 30), &parent, 1);
        edit.SetLookup([this](const std::string& text) {
            looked.push_back(text);
            CTagTable::TagList found;
            for (const char* name : {"Beach", "Beach party", "Bear"}) {
                // A prefix match with exact case: "B", "Be" and "Bea" find all three names, "x"
                // finds none.
                if (std::string(name).find(text) != 0) continue;
                auto tag = std::make_unique<CTag>();
                tag->SetName(name);
                found.push_back(std::move(tag));
            }
            return found;
        });
        SetActiveWindow(parent.m_hWnd);
        edit.SetFocus();
        Pump();
    }
    // The children go before their parent, and the fake clock stays in place until these windows
    // are gone.
    ~AutoCompleteEdit() override {
        edit.DestroyWindow();
        other.DestroyWindow();
        parent.DestroyWindow();
        platform::SetClock(nullptr);
    }

    // The tests call this after advancing the clock, since a timer that has come due takes effect
    // when the queue is dispatched.
    static void Pump() { test_support::DispatchQueued(); }
    void Type(char ch) {
        headless::TypeChar(ch);
        Pump();
    }
    void Key(UINT vk) {
        headless::PressKey(vk);
        headless::ReleaseKey(vk);
        Pump();
    }

    // Starts far enough from zero that the first character counts as long after the last lookup
    // and is looked up at once.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(50000);
    test_support::ScopedFixedPitchScreen screen{800, 600};
    Parent parent;
    CEdit other;
    CAutoCompleteEdit edit;
    std::vector<std::string> looked;
};

TEST_F(AutoCompleteEdit, ThreeQuickCharactersRunOneLookupAtOnceAndOneWhenTheTimerFires) {
    Type('B');
    EXPECT_EQ(looked, std::vector<std::string>{"B"});  // the previous lookup was long ago
    // The clock starts at 50000: 'e' comes at 50030 and sets the timer for 50130, 'a' at 50060
    // does not move it, 50129 is still too early and 50130 fires. The lookup takes the text of
    // that moment, "Bea", so "Be" is never looked up.
    clock->Advance(30);
    Type('e');  // within 100 ms: timer 101 starts
    clock->Advance(30);
    Type('a');  // the timer is already pending
    EXPECT_EQ(looked.size(), 1u);
    clock->Advance(69);
    Pump();
    EXPECT_EQ(looked.size(), 1u);
    clock->Advance(1);  // 100 ms after the second character
    Pump();
    EXPECT_EQ(looked, (std::vector<std::string>{"B", "Bea"}));
    clock->Advance(1000);
    Pump();
    EXPECT_EQ(looked.size(), 2u);  // the timer ran once
    ASSERT_TRUE(edit.ListShown());
    EXPECT_EQ(edit.List()->Count(), 3);
}

TEST_F(AutoCompleteEdit, ADifferenceOnlyInLetterCaseRunsNoNewLookup) {
    Type('B');
    edit.SetWindowText("b");
    // Well past the 100 ms limit, so a lookup would run at once if the text counted as new.
    clock->Advance(500);
    Type(' ');  // trimmed: "b", equal to "B" without regard to case
    EXPECT_EQ(looked, std::vector<std::string>{"B"});
}

TEST_F(AutoCompleteEdit, DownShowsTheFirstSuggestionAndUpPutsTheTypedTextBack) {
    Type('B');
    clock->Advance(500);
    Type('e');
    ASSERT_TRUE(edit.ListShown());
    Key(VK_DOWN);
    EXPECT_EQ(edit.GetWindowText(), "Beach");
    Key(VK_DOWN);
    EXPECT_EQ(edit.GetWindowText(), "Beach party");
    // From "Beach party" the first Up returns to "Beach" and the second leaves the suggestions for
    // the text that was typed.
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(edit.GetWindowText(), "Be");
    // Enter hides the list and tells the parent.
    Key(VK_RETURN);
    EXPECT_FALSE(edit.ListShown());
    EXPECT_EQ(parent.enters, 1);
}

TEST_F(AutoCompleteEdit, AClickOnASuggestionTakesItAndLeavesTheFocusInTheEdit) {
    edit.SetCueText("Search tags, media");
    Type('B');
    ASSERT_TRUE(edit.ListShown());
    CRect list;
    edit.List()->GetWindowRect(&list);
    headless::Click(list.left + 10, list.top + 1 + 8);  // the first row
    Pump();
    // A click on the list must take neither the focus nor the activation, or the user could not go
    // on typing. Picking a row also counts as Enter, so the parent is told once.
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    EXPECT_EQ(::GetActiveWindow(), parent.m_hWnd);
    EXPECT_FALSE(edit.ListShown());
    EXPECT_EQ(edit.GetWindowText(), "Beach");
    EXPECT_EQ(edit.TypedText(), "Beach");
    EXPECT_EQ(parent.enters, 1);
}

TEST_F(AutoCompleteEdit, LeavingShowsTheCueAndComingBackEmptiesTheEdit) {
    edit.SetTextColor(RGB(10, 20, 30));
    edit.SetCueText("Search tags, media");
    EXPECT_EQ(edit.GetWindowText(), "");  // it has the focus
    Type('x');
    other.SetFocus();
    Pump();
    EXPECT_EQ(edit.GetWindowText(), "Search tags, media");
    EXPECT_EQ(edit.TextColour(), CAutoCompleteEdit::kCueColour);
    // The window text is now the cue, so code that wants the user's input has to ask TypedText
    // instead. The 'x' is dropped on leaving and does not come back with the focus.
    EXPECT_EQ(edit.TypedText(), "");
    edit.SetFocus();
    Pump();
    EXPECT_EQ(edit.GetWindowText(), "");
    EXPECT_EQ(edit.TextColour(), RGB(10, 20, 30));
}

TEST(AutoCompleteText, TrimAndCaseBlindComparison) {
    EXPECT_EQ(TrimmedText("  a b \t\n"), "a b");
    EXPECT_EQ(TrimmedText(" \t "), "");
    // Case has to be folded by character, not by ASCII byte: the two accented letters differ in
    // their second UTF-8 byte, 89 against A9.
    EXPECT_TRUE(SameTextIgnoringCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));  // accented letters too
    EXPECT_FALSE(SameTextIgnoringCase("abc", "abd"));
}

}  // namespace
