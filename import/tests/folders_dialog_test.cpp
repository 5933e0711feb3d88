// The import-from-folders dialog on the English template: the tree's rows, clicks on a folder's state image
// and on its name, Clear all, and OK saving the choice to the store file.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/folders/FolderSet.h"
#include "import/folders/ImportFoldersDlg.h"
#include "import/tests/language_module_util.h"
#include "media/items/MediaObjectMaker.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

class FoldersDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder :
             {"home/Pictures/Trip", "home/Pictures/Party", "home/Music", "vh/home/Desktop"})
            fs::create_directories(dir / folder);
        // The folder's first picture shows in the dialog's preview: a real one.
        test_support::CheckedMagick(
            "convert", "-size 16x12 xc:red " + test_support::Quote(dir / "home/Pictures/Trip/a.jpg"));
        ASSERT_TRUE(language.Loaded()) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
    }
    void TearDown() override {
        if (dialog.m_hWnd) dialog.DestroyWindow();
    }
    FolderTreeItem* Item(const std::string& relative) { return dialog.Tree().Model().Find(dir / relative); }
    // A press on the item's state image (onState) or on its name.
    void ClickItem(const std::string& relative, bool onState) {
        FolderTreeItem* item = Item(relative);
        ASSERT_TRUE(item) << relative;
        const RECT state = dialog.Tree().StateRect(item);
        const int x = onState ? state.left + 4 : state.right + 10;
        ::SendMessageA(dialog.Tree().m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, state.top + 5));
    }
    bool OkEnabled() const { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDOK)); }

    test_support::TempDir dir{"folders-dialog"};
    importtest::ScopedLanguageModule language;
    test_support::ScopedEnv home{"VISTRELLE_HOME", dir / "vh"};
    test_support::ScopedEnv drives{"VISTRELLE_DRIVES",
                                   "C=" + (dir / "home") + ";E=" + (dir / "card") + "|removable"};
    test_support::ScopedFixedPitchScreen screen;
    CImportHDDlg dialog{nullptr, MediaObjectMaker::WithoutVideo(), dir / "DudozIdovuz.ini"};
};

TEST_F(FoldersDialog, StateClicksSelectFoldersTextClicksOnlySelectAndOkSavesTheChoice) {
    ASSERT_TRUE(dialog.Create(CImportHDDlg::kTemplate, nullptr));
    EXPECT_FALSE(OkEnabled());
    // The fixed drive is a root; the removable one is not.
    ASSERT_TRUE(Item("home"));
    EXPECT_FALSE(dialog.Tree().Model().Find(dir / "card"));
    ASSERT_TRUE(dialog.Tree().SelectPath(dir / "home/Pictures"));
    ASSERT_TRUE(Item("home/Pictures/Trip"));

    ClickItem("home/Pictures/Trip", /*onState=*/false);
    EXPECT_EQ(Item("home/Pictures/Trip")->state, kFolderNotImported);
    EXPECT_EQ(dialog.Tree().GetSelectedPath(), dir / "home/Pictures/Trip");
    EXPECT_EQ(dialog.ShownPath(), dir / "home/Pictures/Trip");
    EXPECT_EQ(dialog.Preview().Path(), dir / "home/Pictures/Trip/a.jpg");
    EXPECT_FALSE(OkEnabled());

    ClickItem("home/Pictures/Trip", /*onState=*/true);
    EXPECT_EQ(Item("home/Pictures/Trip")->state, kFolderImported);
    EXPECT_EQ(Item("home/Pictures")->state, kFolderPartialNotImported);
    EXPECT_EQ(Item("home")->state, kFolderPartialNotImported);
    EXPECT_TRUE(OkEnabled());

    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    CFolderSelectionStore saved(dir / "DudozIdovuz.ini");
    saved.Load();
    EXPECT_EQ(saved.TreeSelPath(), dir / "home/Pictures/Trip");
    EXPECT_EQ(saved.CountSelected(), 1);
    const auto set = BuildFolderSet(saved);
    ASSERT_EQ(std::distance(set->begin(), set->end()), 1);
    EXPECT_EQ(set->begin()->path, dir / "home/Pictures/Trip");
}

TEST_F(FoldersDialog, ClearAllUnticksEverythingAndASavedSelectionIsShownAgain) {
    {
        CFolderSelectionStore store(dir / "DudozIdovuz.ini");
        store.SetNode(dir / "home/Music", kFolderImported);
        store.SetTreeSelPath(dir / "home/Music");
        ASSERT_TRUE(store.Save());
    }
    ASSERT_TRUE(dialog.Create(CImportHDDlg::kTemplate, nullptr));
    EXPECT_TRUE(OkEnabled());
    EXPECT_EQ(dialog.Tree().GetSelectedPath(), dir / "home/Music");
    EXPECT_EQ(Item("home/Music")->state, kFolderImported);
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(CImportHDDlg::kClearAll, BN_CLICKED), 0);
    EXPECT_EQ(Item("home/Music")->state, kFolderNotImported);
    EXPECT_TRUE(dialog.Store().Nodes().empty());
}

// With the home folder as the only drive, the root of the file system is a root of its own: a folder outside
// the home folder can be reached, selected and ticked.
TEST_F(FoldersDialog, FoldersOutsideTheHomeFolderCanBeReached) {
    fs::create_directories(dir / "elsewhere/Scans");
    ASSERT_TRUE(dialog.Create(CImportHDDlg::kTemplate, nullptr));
    ASSERT_TRUE(dialog.Tree().Model().Find("/")) << "the root of the file system is an entry";
    ASSERT_TRUE(dialog.Tree().SelectPath(dir / "elsewhere/Scans"));
    EXPECT_EQ(dialog.Tree().GetSelectedPath(), dir / "elsewhere/Scans");
    ClickItem("elsewhere/Scans", /*onState=*/true);
    EXPECT_EQ(Item("elsewhere/Scans")->state, kFolderImported);
    EXPECT_TRUE(OkEnabled());
    // The system's own file systems are no folders to import from.
    ASSERT_TRUE(dialog.Tree().SelectPath("/"));
    EXPECT_FALSE(dialog.Tree().Model().Find("/proc"));
    EXPECT_FALSE(dialog.Tree().Model().Find("/sys"));
}
