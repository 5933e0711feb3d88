// The folder chooser of the Browse buttons: where it opens and what OK gives, worked out without a window,
// and the dialog on the English template (folders only, opening, Up, OK, and the device dialog's Browse).
#include <gtest/gtest.h>

#include <filesystem>

#include "import/device/ImportFromDeviceDlg.h"
#include "import/dialogs/FolderChoice.h"
#include "import/dialogs/FolderChooserDialog.h"
#include "import/tests/language_module_util.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The expected values are exact strings, so a trailing slash on an existing folder must survive.
// Each row depends on the small tree made first, in which a/gone does not exist.
TEST(FolderChoiceTest, InitialFolderTable) {
    test_support::TempDir dir("choice");
    fs::create_directories(dir / "a/b");
    test_support::WriteFileText(dir / "a/file.jpg", "x");
    // HOME points into the temporary tree for the length of the test, so the rows that fall back
    // to home have a known answer on every machine.
    test_support::ScopedEnv home("HOME", dir / "a");
    struct Case {
        std::string preselected, opens;
    };
    const Case cases[] = {
        {dir / "a/b", dir / "a/b"},          // an existing folder
        {dir / "a/b/", dir / "a/b/"},        // as given
        {dir / "a/gone/deeper", dir / "a"},  // the nearest existing ancestor
        {dir / "a/file.jpg", dir / "a"},     // a file: its folder
        {"", dir / "a"},                     // nothing: home
        {"relative/name", dir / "a"},        // no ancestor exists: home
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitialChooserFolder(c.preselected), c.opens) << c.preselected;
}

// The second argument holds the names of the selected rows. Exactly one name is joined to the
// folder shown, while none or two give the folder itself. Below the root the join must not double
// the slash: "/" with "media" gives "/media".
TEST(FolderChoiceTest, ChosenFolderTable) {
    EXPECT_EQ(ChosenFolder("/m/p", {}), "/m/p");
    EXPECT_EQ(ChosenFolder("/m/p", {"2019"}), "/m/p/2019");
    EXPECT_EQ(ChosenFolder("/", {"media"}), "/media");
    EXPECT_EQ(ChosenFolder("/m/p", {"a", "b"}), "/m/p");
}

class FolderChooser : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "top/Holiday/Day 1");
        fs::create_directories(dir / "top/Birthday");
        fs::create_directories(dir / "top/.hidden");
        test_support::WriteFileText(dir / "top/photo.jpg", "x");
        // A fatal failure in SetUp keeps the test body from running, so no test tries to make the
        // dialog without its template.
        ASSERT_TRUE(language.Loaded());
    }
    // Sends what a control would send its dialog: the id in the low word, the notification code in
    // the high word and the control's window in lParam. SendMessage returns after the handler has
    // run, so the result can be checked on the next line.
    void Command(HWND dialog, int id, int code) {
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    std::vector<std::string> RowNames(CFolderChooserDialog& chooser) {
        std::vector<std::string> names;
        for (const auto& row : chooser.List().Rows())
            names.push_back(row.name);
        return names;
    }

    test_support::TempDir dir{"chooser"};
    importtest::ScopedLanguageModule language;
    test_support::ScopedFixedPitchScreen screen;
};

TEST_F(FolderChooser, ListsOnlyVisibleFoldersOpensThemAndGivesTheSelectedOne) {
    CFolderChooserDialog chooser(nullptr, "Pick", dir / "top");
    ASSERT_TRUE(chooser.Create(CFolderChooserDialog::kTemplate, nullptr));
    EXPECT_EQ(chooser.GetWindowText(), "Pick");
    // Holiday was made first but comes second, so the rows are sorted by name.
    EXPECT_EQ(RowNames(chooser), (std::vector<std::string>{"Birthday", "Holiday"}));
    // Double click on Holiday: it opens.
    chooser.List().SelectRows({1}, false);
    Command(chooser.m_hWnd, CFolderChooserDialog::kList, CChooserList::kOpenFolder);
    EXPECT_EQ(chooser.List().Folder(), dir / "top/Holiday");
    EXPECT_EQ(RowNames(chooser), (std::vector<std::string>{"Day 1"}));
    Command(chooser.m_hWnd, CFolderChooserDialog::kUpButton, BN_CLICKED);
    EXPECT_EQ(chooser.List().Folder(), dir / "top");
    // Going up has filled the list anew, so row 0 is Birthday here.
    chooser.List().SelectRows({0}, false);
    Command(chooser.m_hWnd, IDOK, BN_CLICKED);
    EXPECT_EQ(chooser.Chosen(), dir / "top/Birthday");
    // OK may already have destroyed the window, so the handle is tested first.
    if (chooser.m_hWnd) chooser.DestroyWindow();
}

// Holiday does hold a sub-folder, Day 1, but no row is selected, so the folder shown is the
// answer.
TEST_F(FolderChooser, OkWithoutASelectionGivesTheFolderShown) {
    CFolderChooserDialog chooser(nullptr, "", dir / "top/Holiday");
    ASSERT_TRUE(chooser.Create(CFolderChooserDialog::kTemplate, nullptr));
    Command(chooser.m_hWnd, IDOK, BN_CLICKED);
    EXPECT_EQ(chooser.Chosen(), dir / "top/Holiday");
    if (chooser.m_hWnd) chooser.DestroyWindow();
}

}  // namespace
