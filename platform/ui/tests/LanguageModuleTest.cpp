// The language module as the build puts it into the program folder: every string, dialog (with the controls
// the windows address), accelerator and map page the program reads is there, and dialogs made from its
// templates have their controls where the templates put them.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/Resources.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "tests/support/Env.h"

namespace {

using uitest::Recorder;
using uitest::UiTest;

// String ids the program loads: frame title and button tips, import texts, options caption, display-mode
// failures, month and weekday names, player and editor tips, the texts of saving an edited picture.
std::vector<UINT> ProgramStringIds() {
    // Month and weekday names fill 11000 to 11018 without a gap: twelve months from 11000 to
    // 11011, then seven weekdays from 11012 to 11018. An id added here is checked by
    // HasEveryStringTheProgramLoads with no further change.
    std::vector<UINT> ids{100, 101, 112, 132, 133};
    // Both ends are included, so range(102, 110) adds nine ids.
    auto range = [&](UINT first, UINT last) {
        for (UINT id = first; id <= last; ++id)
            ids.push_back(id);
    };
    range(102, 110);
    range(113, 129);
    range(11000, 11018);
    range(11038, 11045);
    range(12001, 12007);
    range(12009, 12018);
    return ids;
}

// Dialog templates with the control ids their windows address.
const std::vector<std::pair<UINT, std::vector<int>>>& ProgramDialogs() {
    // Built on the first call and kept for the whole run, so callers may hold references into it.
    // An empty control list still has its dialog created and its client size compared; only the
    // per-control checks fall away. The id -1 is looked up like the others.
    static const std::vector<std::pair<UINT, std::vector<int>>> dialogs{
        {103, {1001, 1002, 1003, 1005, 1011, 1012, 1013, IDOK, IDCANCEL}},  // save edited picture
        {105, {2006, 2007, 2008, 2009}},                                    // options: import
        {107, {2007}},                                                      // options: library
        {1001, {2001, 2002, 2004, -1, IDOK, IDCANCEL}},                     // import from folders
        {1002, {2006, IDOK, IDCANCEL}},                                     // geotag name
        {1003, {}},                                                         // import-files dialog part
        {1004, {2010, 2011, 2014}},                                         // error report details
        {1005, {2014, 2015, 2016, 2017, 2018, 2019, 2022, 2023, 2027, IDOK, IDCANCEL}},  // error report
        {1007, {2029, 2031}},                                          // properties: general
        {1008, {2028, 2034}},                                          // properties: more
        {1009, {IDOK, IDCANCEL}},                                      // uninstall
        {1021, {2006, 2032, 2033, 2035, 2057, 2067, IDOK, IDCANCEL}},  // import from device
        {1022, {2006}},                                                // EXIF text
        {1023, {2006, 2033, 2036, 2037, 2040, 2041, 2042, 2043, 2045, 2046, 2048, IDOK, IDCANCEL}},  // export
        {1024, {2006, 2033, 2036, 2037, 2045, 2048, IDOK, IDCANCEL}},  // cloud export
        {1026, {IDOK, IDCANCEL}},                                      // forgotten password
        {1027, {2050, 2051, 2052, IDOK, IDCANCEL}},                    // change password
        {1029, {2056}},                                                // options: cloud
        {1030, {2058, 2059, 2060, 2061, IDCANCEL}},                    // invite
        {1031, {2062, 2066, IDOK, IDCANCEL}},                          // friend list
        {1032, {2006, 2066, IDOK, IDCANCEL}},                          // invite by e-mail
        {1037, {2071}},                                                // options: general
        {1038, {2072, 2073}},                                          // account
        {1039, {IDOK, IDCANCEL}},                                      // colour depth
    };
    return dialogs;
}

// Loads the built module for each test and makes it the MFC resource handle, which is how a
// CDialog made from a bare id finds its template. Tests that call the Win32 loaders pass the
// module handle themselves.
class LanguageModuleTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        module = LoadLibraryA("enRES");
        // A fatal failure here makes gtest skip the test body, but TearDown still runs, which is
        // why it checks the handle before freeing it.
        ASSERT_NE(module, nullptr) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
        AfxSetResourceHandle(module);
    }
    void TearDown() override {
        // The resource handle is reset before the library goes, so that it does not name an
        // unloaded module.
        AfxSetResourceHandle(nullptr);
        if (module) FreeLibrary(module);
        UiTest::TearDown();
    }

    // The rectangle of a child in its parent's client coordinates.
    static RECT ChildRect(HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        // A null source window means screen coordinates. The count of 2 converts the RECT as two
        // points, left/top and right/bottom.
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // As a member it is set before SetUp runs and lasts until the fixture is destroyed after
    // TearDown, so it covers both the loading and the freeing of the module.
    test_support::ScopedEnv programDir_{"VISTRELLE_PROGRAM_DIR", std::string(VISTRELLE_BUILT_PROGRAM_DIR)};
    HMODULE module = nullptr;
};

// LoadStringA returns the number of characters copied and 0 for a missing id, so an id whose text
// is empty fails here as well.
TEST_F(LanguageModuleTest, HasEveryStringTheProgramLoads) {
    for (UINT id : ProgramStringIds()) {
        char text[260];
        EXPECT_GT(LoadStringA(module, id, text, sizeof text), 0) << "string " << id;
    }
    // The frame title is the first line of string 100; month m is 10999 + m, weekday d is 11012 + d.
    char text[260];
    LoadStringA(module, 100, text, sizeof text);
    // If the string has no line break, find gives npos and substr returns the whole text, so a
    // title of one line passes too.
    EXPECT_EQ(std::string(text).substr(0, std::string(text).find('\n')), "Vistrelle");
    // 10999 + 3 is 11002, the third month; 11012 + 0 below is the first weekday, as days count
    // from 0 at Sunday.
    LoadStringA(module, 10999 + 3, text, sizeof text);
    EXPECT_STREQ(text, "March");
    LoadStringA(module, 11012 + 0, text, sizeof text);
    EXPECT_STREQ(text, "Sunday");
    // 109 takes the folder count, then the file count.
    LoadStringA(module, 109, text, sizeof text);
    const std::string format = text;
    // Exactly two percent signs leave room for the two counts and nothing else, not even an
    // escaped percent sign. The next check makes the first of them a %d; since the count is
    // already known to be two, it can't pass by finding neither.
    EXPECT_EQ(std::count(format.begin(), format.end(), '%'), 2);
    EXPECT_EQ(format.find("%d"), format.find('%'));
}

// Compares two views of one resource: the template as LoadDialogTemplate parses it, and the live
// windows that CDialog::Create makes from it. The id lists only say which controls must exist; the
// expected positions, classes and texts come from the template.
TEST_F(LanguageModuleTest, EveryDialogIsMadeWithItsControlsAtTheirRectangles) {
    for (const auto& [id, controls] : ProgramDialogs()) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        const std::optional<DialogTemplate> tpl = LoadDialogTemplate(module, id);
        ASSERT_TRUE(tpl);
        CDialog dialog;
        ASSERT_TRUE(dialog.Create(id));
        RECT client;
        GetClientRect(dialog.m_hWnd, &client);
        // The template's size is that of the client area, without frame or caption, and it is
        // compared with no scaling.
        EXPECT_EQ(client.right, tpl->cx);
        EXPECT_EQ(client.bottom, tpl->cy);
        for (int control : controls) {
            SCOPED_TRACE("control " + std::to_string(control));
            HWND child = GetDlgItem(dialog.m_hWnd, control);
            // A missing control ends the whole test here, since nothing after it could be
            // compared. Wrong positions or texts are only recorded, so one run reports all of
            // those it reaches.
            ASSERT_NE(child, nullptr);
            // Takes the first template entry with this id.
            const auto it = std::find_if(tpl->controls.begin(), tpl->controls.end(),
                                         [&](const DialogControl& c) { return c.id == control; });
            ASSERT_NE(it, tpl->controls.end());
            const RECT r = ChildRect(child);
            EXPECT_EQ(r.left, it->x);
            EXPECT_EQ(r.top, it->y);
            // The right and bottom edges of a RECT are exclusive, so they equal position plus size
            // with no correction by one.
            EXPECT_EQ(r.right, it->x + it->cx);
            EXPECT_EQ(r.bottom, it->y + it->cy);
            char name[64];
            GetClassNameA(child, name, sizeof name);
            EXPECT_EQ(name, it->className);
            EXPECT_EQ(dialog.GetDlgItem(control)->GetWindowText(), it->text);
        }
        // Each dialog is taken down before the next template is tried, so at most one is up at a
        // time.
        dialog.DestroyWindow();
    }
}

// Uses fixed numbers rather than the parsed template, so an error that the parser and the dialog
// code share would still show. The edit field spans 12 to 308 and 32 to 54, which is 296 wide and
// 22 high.
TEST_F(LanguageModuleTest, ADialogTakesCaptionTextsAndStylesFromItsTemplate) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(1002));
    EXPECT_EQ(dialog.GetWindowText(), "New geotag");
    HWND edit = GetDlgItem(dialog.m_hWnd, 2006);
    const RECT r = ChildRect(edit);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 32);
    EXPECT_EQ(r.right, 308);
    EXPECT_EQ(r.bottom, 54);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(edit, GWL_STYLE));
    // Masking first means other style bits on the edit control don't matter; the four named ones
    // must all be set.
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER),
              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER);
    EXPECT_EQ(CWnd::FromHandle(GetDlgItem(dialog.m_hWnd, IDOK))->GetWindowText(), "OK");
    // The first tab stop has the focus once the dialog is up.
    EXPECT_EQ(GetFocus(), edit);
    dialog.DestroyWindow();
    // A template the module lacks makes no dialog.
    CDialog missing;
    // DoModal comes back with -1 at once because there is no dialog to run, so this call doesn't
    // block the test.
    EXPECT_EQ(CDialog(9999).DoModal(), -1);
    EXPECT_FALSE(missing.Create(9999));
}

TEST_F(LanguageModuleTest, ErrorReportFieldsSitBetweenTheirLinks) {
    // Collapsing the fields moves text 2018 up by (top of 2018 - bottom of 2015 - 15): the section must
    // hold the four field controls and nothing the collapsed dialog still shows.
    const auto tpl = LoadDialogTemplate(module, 1005);
    ASSERT_TRUE(tpl);
    auto rect = [&](int id) {
        const auto it = std::find_if(tpl->controls.begin(), tpl->controls.end(),
                                     [&](const DialogControl& c) { return c.id == id; });
        return *it;
    };
    // The section starts at the lower edge of 2015 and ends 15 above 2018. If 2015 ended at 100
    // and 2018 began at 215, the section would be 100 to 200, and collapsing would move 2018 up by
    // 100 to 115, again 15 below 2015.
    const int sectionTop = rect(2015).y + rect(2015).cy;
    const int sectionBottom = rect(2018).y - 15;
    EXPECT_GT(sectionBottom, sectionTop);
    for (int id : {2022, 2016, 2023, 2017}) {
        // Touching an edge is allowed. A field that reached past either edge would no longer lie
        // within the height that the collapse removes.
        EXPECT_GE(rect(id).y, sectionTop) << id;
        EXPECT_LE(rect(id).y + rect(id).cy, sectionBottom) << id;
    }
}

TEST_F(LanguageModuleTest, AcceleratorTable100BindsTheFrameCommands) {
    HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCE(100));
    ASSERT_NE(table, nullptr);
    // Loading the same table twice must give the same handle.
    EXPECT_EQ(LoadAcceleratorsA(module, MAKEINTRESOURCE(100)), table);
    // With no destination the call only returns the number of entries, which sizes the vector for
    // the second call.
    const int count = CopyAcceleratorTableA(table, nullptr, 0);
    std::vector<ACCEL> entries(static_cast<std::size_t>(count));
    CopyAcceleratorTableA(table, entries.data(), count);
    // Tuples have an ordering and an equality that ACCEL lacks. Both lists are sorted, so the
    // order in the resource is free, while a missing, extra or doubled entry makes the comparison
    // fail.
    std::vector<std::tuple<int, WORD, WORD>> got;
    for (const ACCEL& a : entries)
        got.emplace_back(a.fVirt, a.key, a.cmd);
    std::sort(got.begin(), got.end());
    // FVIRTKEY stands in each entry, so the key is a virtual-key code rather than a character, and
    // the other flags name the modifiers that go with it.
    std::vector<std::tuple<int, WORD, WORD>> expected{
        {FVIRTKEY | FCONTROL | FSHIFT, 'L', 16100},
        {FVIRTKEY | FCONTROL | FSHIFT, 'C', 16101},
        {FVIRTKEY | FCONTROL, 'U', 16120},
        {FVIRTKEY | FALT, 'T', 16103},
        {FVIRTKEY | FALT, 'G', 16104},
        {FVIRTKEY | FALT, 'D', 16105},
        {FVIRTKEY | FCONTROL, 'D', 16110},
        {FVIRTKEY | FCONTROL, 'F', 16111},
        {FVIRTKEY | FCONTROL, 'E', 16112},
        {FVIRTKEY | FCONTROL, 'T', 16000},
        {FVIRTKEY | FCONTROL, 'G', 16001},
        {FVIRTKEY | FCONTROL, VK_RETURN, 16002},
        {FVIRTKEY | FCONTROL, 'O', 16004},
        {FVIRTKEY | FALT, VK_RETURN, 16009},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(LoadAcceleratorsA(module, MAKEINTRESOURCE(101)), nullptr);
}

// Each case sets the modifiers through simulated key presses and hands a message built here
// straight to TranslateAcceleratorA, then looks at the WM_COMMAND the frame recorded.
TEST_F(LanguageModuleTest, TranslateAcceleratorSendsTheCommandOfTheExactKeys) {
    namespace headless = platform::ui::headless;
    HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCE(100));
    HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    const struct {
        std::vector<UINT> held;
        UINT message;
        WPARAM key;
        int command;  // 0: not translated
    } cases[] = {
        {{VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'L', 16100},
        {{VK_CONTROL}, WM_KEYDOWN, 'L', 0},  // Ctrl+L alone is not Ctrl+Shift+L
        {{VK_CONTROL}, WM_KEYDOWN, 'D', 16110},
        {{VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'D', 0},
        {{VK_MENU}, WM_SYSKEYDOWN, 'D', 16105},
        {{VK_MENU}, WM_KEYDOWN, 'T', 16103},
        {{}, WM_KEYDOWN, 'E', 0},
        {{VK_CONTROL}, WM_KEYUP, 'E', 0},
        {{VK_CONTROL}, WM_CHAR, 'E', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " with " + std::to_string(c.held.size()) + " modifiers");
        for (UINT vk : c.held)
            headless::PressKey(vk);
        // The modifier presses are dealt with and the record emptied first, so that only what the
        // translation sends is counted.
        Drain();
        Recorder::Get().Clear();
        MSG msg{frame, c.message, c.key, 1, 0, {0, 0}};
        EXPECT_EQ(TranslateAcceleratorA(frame, table, &msg), c.command ? 1 : 0);
        const auto commands = Recorder::Get().Matching(WM_COMMAND);
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u);
            // The high word 1 marks the command as coming from an accelerator, where a menu would
            // give 0.
            EXPECT_EQ(commands[0].wParam, MAKEWPARAM(c.command, 1));
        } else {
            EXPECT_TRUE(commands.empty());
        }
        // Key state outlives a case; without the release the next case would start with these
        // modifiers still held.
        for (UINT vk : c.held)
            headless::ReleaseKey(vk);
        Drain();
    }
}

// The pages are looked up by numeric type and name. The program calls into them by function name,
// so a renamed function must fail here.
TEST_F(LanguageModuleTest, MapPagesAreFoundWithTheFunctionsTheyOffer) {
    const struct {
        WORD type, name;
        std::vector<std::string> functions;
    } pages[] = {
        {1011, 1018, {"ready", "makeViewMarker", "makeMarker", "getMarkerPoint", "gotoPoint", "findAddress"}},
        {1012,
         1020,
         {"ready", "initialize", "getViewBounds", "clearMarkers", "adjustMarker", "selectPlace", "gotoPlace",
          "getSelectedID", "getZoom", "refreshThumb", "findAddress"}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        HRSRC found = FindResourceA(module, MAKEINTRESOURCE(page.name), MAKEINTRESOURCE(page.type));
        ASSERT_NE(found, nullptr);
        const DWORD size = SizeofResource(module, found);
        ASSERT_GT(size, 0u);
        // Resource data has no terminating zero, so the length has to be passed. The string is a
        // copy and doesn't depend on the module's memory.
        const std::string html(static_cast<const char*>(LockResource(LoadResource(module, found))), size);
        // rfind limited to position 0 tests for a prefix; even a blank line before the doctype
        // would fail.
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
        // The search is for the literal declaration, for example "function ready(", so a function
        // assigned to a variable would not be found.
        for (const std::string& f : page.functions)
            EXPECT_NE(html.find("function " + f + "("), std::string::npos) << f;
    }
}

}  // namespace
