// The import-files chooser: its selection worked out without a window (folders, quoted names, the 10,000
// limit, the preview), its count texts, and the dialog itself on the headless screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/dialogs/ImportFileDialog.h"
#include "import/dialogs/ImportFileSelection.h"
#include "import/tests/import_test_util.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/Folders.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "platform/base/Resources.h"
#include "shell/app/AppFolders.h"
#include "tests/support/Env.h"

namespace importtest {
namespace {

// Gives both the window-free tests and the dialog tests below the same folder: two empty
// sub-folders and three files. The files hold a single letter, because their names alone decide
// what is selected and no picture has to be decoded.
class ImportFileSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"A", "B"})
            std::filesystem::create_directories(dir / folder);
        for (const char* file : {"x.jpg", "y.jpg", "z.png"})
            WriteBytes(dir / file, "x");
    }
    std::string Path(const std::string& name) const { return dir / name; }
    test_support::TempDir dir{"file-selection"};
};

TEST_F(ImportFileSelectionTest, SelectionTable) {
    // The names in a case are relative to the temporary folder. The field selected stands for the
    // marked rows, box for the text of the file-name box and previous for the picture previewed
    // before.
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::string box, previous;
        int folders, files;
        std::vector<std::string> collectedFiles, collectedFolders;
        std::string preview;
        bool clearBox;
    };
    // Folders are counted from the marked rows, files from the names in the box. In the third case
    // A is not in the box and still gives one folder, while the two quoted names give two files.
    // In the last case two rows are marked, but the second name lacks its closing quote, so only
    // x.jpg counts.
    const std::vector<Case> cases = {
        {"folders only: imported with their sub-folders, the box is emptied",
         {"A", "B"},
         "",
         "",
         2,
         0,
         {},
         {"A", "B"},
         "",
         true},
        {"one file named in the box", {"x.jpg"}, "x.jpg", "", 0, 1, {"x.jpg"}, {}, "x.jpg", false},
        {"quoted names, each from the folder",
         {"x.jpg", "y.jpg", "A"},
         "\"x.jpg\" \"y.jpg\"",
         "",
         1,
         2,
         {"x.jpg", "y.jpg"},
         {"A"},
         "x.jpg",
         false},
        {"the preview stays on a file still named (without case)",
         {"x.jpg", "y.jpg"},
         "\"x.jpg\" \"y.jpg\"",
         "Y.JPG",
         0,
         2,
         {"x.jpg", "y.jpg"},
         {},
         "y.jpg",
         false},
        {"an unpaired quote ends the names",
         {"x.jpg", "y.jpg"},
         "\"x.jpg\" \"y.jpg",
         "",
         0,
         1,
         {"x.jpg"},
         {},
         "x.jpg",
         false},
    };
    for (const auto& c : cases) {
        // An empty previous stays empty, meaning that nothing was previewed. Joining it to the
        // folder would name the folder itself.
        ImportFileSelectionInput input{dir.Path(), c.selected, c.box,
                                       c.previous.empty() ? "" : Path(c.previous)};
        // The same input goes through both modes. With false only the counts and the box flag are
        // worked out and the file list stays null; with true the lists are filled as well, so they
        // may be dereferenced below.
        const auto counted = CollectSelection(input, false);
        EXPECT_EQ(counted.folderCount, c.folders) << c.name;
        EXPECT_EQ(counted.fileCount, c.files) << c.name;
        EXPECT_EQ(counted.clearFileNameBox, c.clearBox) << c.name;
        EXPECT_FALSE(counted.files) << "counting collects nothing";
        const auto collected = CollectSelection(input, true);
        std::vector<std::string> files, folders;
        for (const auto& file : *collected.files)
            files.push_back(file);
        for (const auto& folder : *collected.folders) {
            folders.push_back(folder.path);
            EXPECT_EQ(folder.includeSubfolders, 1);
        }
        std::vector<std::string> expectedFiles, expectedFolders;
        for (const auto& f : c.collectedFiles)
            expectedFiles.push_back(Path(f));
        for (const auto& f : c.collectedFolders)
            expectedFolders.push_back(Path(f));
        EXPECT_EQ(files, expectedFiles) << c.name;
        EXPECT_EQ(folders, expectedFolders) << c.name;
        // When the earlier preview is kept, the path takes the spelling in the box: Y.JPG before
        // becomes y.jpg, although x.jpg is named first.
        EXPECT_EQ(collected.previewPath, c.preview.empty() ? "" : Path(c.preview)) << c.name;
    }
    EXPECT_EQ(CollectSelection({"", {"x.jpg"}, "x.jpg", ""}, true).fileCount, 0) << "no folder: nothing";
}

// The walk of the selected items stops after 10,000 files; the count is then the box's names.
TEST_F(ImportFileSelectionTest, WalkStopsAfterTenThousandFiles) {
    // One name repeated 10,005 times passes the limit without thousands of files on disk. The
    // folder A, added as item 10,006, would make the folder count 1 if the walk went on. The box
    // names x.jpg once, hence a file count of 1.
    ImportFileSelectionInput input{dir.Path(), std::vector<std::string>(10005, "x.jpg"), "x.jpg", ""};
    input.selectedItems.push_back("A");  // after the limit: not reached
    const auto selection = CollectSelection(input, true);
    EXPECT_EQ(selection.folderCount, 0);
    EXPECT_EQ(selection.fileCount, 1);
}

// The counts are set by hand, so only the text is tested. The wording changes between 999 and 1000
// files, and from 1000 on the folders are no longer mentioned, although folderCount is still 2.
TEST_F(ImportFileSelectionTest, CountTexts) {
    HMODULE module = LoadLibraryA(VISTRELLE_SOURCE_DIR "/resources/lang/en");
    ASSERT_NE(module, nullptr);
    AfxSetResourceHandle(module);
    ImportFileSelection selection;
    selection.folderCount = 2;
    selection.fileCount = 999;
    EXPECT_EQ(SelectionCountText(selection), "2 folder(s) and 999 file(s) selected");
    selection.fileCount = 1000;
    EXPECT_EQ(SelectionCountText(selection), "1000 files or more selected");
    // The resource handle is cleared before the module is freed, so that no later text is looked
    // up in an unloaded module.
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

// The dialog on the headless screen: folders first, then the media files; hidden entries and other files
// are not listed. Folders alone are imported whole and FileSelPath stays; files are imported and their
// folder becomes FileSelPath.
class ImportFileDialogTest : public ImportFileSelectionTest {
  protected:
    // The base class makes the common files first; notes.txt and .hidden.jpg are added as entries
    // the list must leave out. FileSelPath is written before a dialog exists, because the dialog
    // takes its first folder from it.
    void SetUp() override {
        ImportFileSelectionTest::SetUp();
        WriteBytes(dir / "notes.txt", "x");
        WriteBytes(dir / ".hidden.jpg", "x");
        module = LoadLibraryA(VISTRELLE_SOURCE_DIR "/resources/lang/en");
        ASSERT_NE(module, nullptr);
        AfxSetResourceHandle(module);
        owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                       nullptr, 0);
        WritePrivateProfileStringA("Import", "FileSelPath", dir.Path().c_str(), OptionIni().c_str());
    }
    // Takes things down in the reverse order of SetUp: the window first, then the resource handle,
    // and the module that handle refers to last.
    void TearDown() override {
        owner.DestroyWindow();
        AfxSetResourceHandle(nullptr);
        FreeLibrary(module);
    }
    static std::string OptionIni() { return GetIniPath("Option.ini", true, true); }
    // Reads the value back from the file, not from the dialog, so a test sees what was really
    // stored. A missing key gives an empty string.
    static std::string FileSelPath() {
        char value[4096] = {};
        GetPrivateProfileStringA("Import", "FileSelPath", "", value, sizeof(value), OptionIni().c_str());
        return value;
    }

    // The order of these members matters: env reads the path of home, so home must be constructed
    // first, and the variable is restored before the folder is removed. Both exist before SetUp
    // writes the option file.
    test_support::TempDir home{"file-dialog-home"};
    test_support::ScopedEnv env{"VISTRELLE_HOME", home.Path()};
    test_support::ScopedFixedPitchScreen screen{1024, 768};
    HMODULE module = nullptr;
    CWnd owner;
};

// Two dialogs run one after the other on the same option file. The value the first one leaves
// behind decides where the second one opens.
TEST_F(ImportFileDialogTest, FoldersAloneAndFiles) {
    {
        CImportFileDialog dialog(&owner, MediaObjectMaker::WithoutVideo());
        ASSERT_TRUE(dialog.Create(CImportFileDialog::kTemplate, &owner));
        std::vector<std::string> rows;
        for (const auto& row : dialog.List().Rows())
            rows.push_back(row.name);
        EXPECT_EQ(rows, (std::vector<std::string>{"A", "B", "x.jpg", "y.jpg", "z.png"}));
        EXPECT_FALSE(dialog.ImportEnabled()) << "nothing selected";
        dialog.List().SelectRows({0}, false);
        EXPECT_TRUE(dialog.ImportEnabled());
        EXPECT_EQ(dialog.CountText(), "1 folder(s) and 0 file(s) selected");
        // The stored folder is changed while the dialog is open on another one. If the import of a
        // folder saved the folder shown, this value would be overwritten and the check below would
        // notice.
        WritePrivateProfileStringA("Import", "FileSelPath", "/elsewhere", OptionIni().c_str());
        dialog.OnImportButton();
        auto folders = dialog.TakeFolders();
        ASSERT_TRUE(folders);
        ASSERT_EQ(folders->Size(), 1u);
        EXPECT_EQ(folders->begin()->path, Path("A"));
        EXPECT_EQ(folders->begin()->includeSubfolders, 1);
        // With folders alone the file list is still there, but empty.
        EXPECT_TRUE(dialog.TakeFiles()->empty());
        EXPECT_EQ(FileSelPath(), "/elsewhere") << "folders alone leave FileSelPath";
        dialog.DestroyWindow();
    }
    {
        CImportFileDialog dialog(&owner, MediaObjectMaker::WithoutVideo());
        ASSERT_TRUE(dialog.Create(CImportFileDialog::kTemplate, &owner));
        EXPECT_EQ(dialog.List().Folder(), platform::HomeFolder())
            << "FileSelPath and the documents folder gone: the home folder";
        dialog.OpenFolder(dir.Path());
        // A and B take rows 0 and 1, so rows 2 and 3 are x.jpg and y.jpg. Marking them writes
        // their quoted names into the box, the form CollectSelection reads.
        dialog.List().SelectRows({2, 3}, false);
        EXPECT_EQ(dialog.GetDlgItem(CImportFileDialog::kFileNameBox)->GetWindowText(), "\"x.jpg\" \"y.jpg\"");
        EXPECT_EQ(dialog.CountText(), "0 folder(s) and 2 file(s) selected");
        EXPECT_EQ(dialog.PreviewPath(), Path("x.jpg"));
        dialog.OnImportButton();
        const auto files = dialog.TakeFiles();
        EXPECT_EQ(*files, (ImportFileList{Path("x.jpg"), Path("y.jpg")}));
        EXPECT_EQ(FileSelPath(), dir.Path());
        dialog.DestroyWindow();
    }
}

// A path typed into the file-name box: Open enters a folder (also one outside the folder shown, or named
// relative to it), imports a file, and says when nothing is there.
TEST_F(ImportFileDialogTest, TypedPathsAreFollowed) {
    std::vector<std::string> boxes;
    // The handler records each message and answers at once, so the test does not wait for a user.
    // It refers to boxes, which must outlive it; the previous handler is put back at the end.
    const auto previous = platform::SetMessageBoxHandler([&](HWND, const char* text, const char*, UINT) {
        boxes.emplace_back(text);
        return IDOK;
    });
    test_support::TempDir other{"file-dialog-other"};
    WriteBytes(other / "far.jpg", "x");
    CImportFileDialog dialog(&owner, MediaObjectMaker::WithoutVideo());
    ASSERT_TRUE(dialog.Create(CImportFileDialog::kTemplate, &owner));
    CWnd* box = dialog.GetDlgItem(CImportFileDialog::kFileNameBox);
    CWnd* open = dialog.GetDlgItem(IDOK);
    ASSERT_TRUE(box && open);
    // Sets the text and then sends the box's EN_CHANGE, so that the dialog takes the text as typed
    // by the user.
    const auto type = [&](const std::string& text) {
        box->SetWindowText(text.c_str());
        ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(CImportFileDialog::kFileNameBox, EN_CHANGE),
                       reinterpret_cast<LPARAM>(box->m_hWnd));
    };
    type(other.Path());
    EXPECT_TRUE(open->IsWindowEnabled()) << "a typed path can be opened";
    dialog.OnOK();
    EXPECT_EQ(dialog.List().Folder(), other.Path());
    // The trailing slash is accepted but not kept: the list then reports the folder without it.
    type(dir.Path() + "/");
    dialog.OnOK();
    EXPECT_EQ(dialog.List().Folder(), dir.Path());
    type("A");
    dialog.OnOK();
    EXPECT_EQ(dialog.List().Folder(), Path("A")) << "a name is taken from the folder shown";
    // A path that leads nowhere gives one message and leaves the dialog open for the next attempt.
    type(other.Path() + "/missing.jpg");
    dialog.OnOK();
    // This must be a fatal check, because the next line reads the first element.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("missing.jpg"), std::string::npos) << boxes[0];
    type(other.Path() + "/far.jpg");
    dialog.OnOK();
    const auto files = dialog.TakeFiles();
    ASSERT_TRUE(files);
    EXPECT_EQ(*files, (ImportFileList{other.Path() + "/far.jpg"}));
    // The list still shows A, so the stored folder comes from the path of the imported file and
    // not from the list.
    EXPECT_EQ(FileSelPath(), other.Path());
    platform::SetMessageBoxHandler(previous);
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace importtest
