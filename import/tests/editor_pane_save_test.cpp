// Saving from the edit pane over a library: the title pane's save command runs the save dialog, whose OK
// saves through the view; the "_fixed" copy takes the row and keeps the photo's EXIF (exiftool), a new file
// becomes a new medium after the photo (sqlite3), and the editor shows the saved file afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "import/editor/SaveEditedDlg.h"
#include "import/tests/editor_test_util.h"
#include "import/tests/language_module_util.h"
#include "platform/ui/SaveFileChooser.h"
#include "tests/support/Commands.h"

namespace edittest {
namespace {

class SavingPane : public LibraryPane {
  public:
    using LibraryPane::LibraryPane;
    // Drives the dialog; the result the dialog ended with.
    std::function<INT_PTR(CSaveEditedDlg&)> drive;
    int dialogs = 0;

  protected:
    // The dialog modeless, driven by the test; it ended with OK when it closed itself.
    INT_PTR RunSaveDialog(CSaveEditedDlg& dialog) override {
        ++dialogs;
        if (!dialog.Create(CSaveEditedDlg::kTemplate, this)) return -1;
        const INT_PTR result = drive ? drive(dialog) : IDCANCEL;
        if (::IsWindow(dialog.m_hWnd)) dialog.DestroyWindow();
        return result;
    }
};

std::string MustRun(const std::string& command) {
    const auto result = test_support::RunCommand(command);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.errors;
    return result.output;
}

// The radio chosen and OK pressed: IDOK when the dialog closed.
INT_PTR Choose(CSaveEditedDlg& dialog, int radio) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(radio), BN_CLICKED), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDOK), BN_CLICKED), 0);
    return ::IsWindow(dialog.m_hWnd) ? IDCANCEL : IDOK;
}

class EditPaneSave : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        ASSERT_TRUE(language.Loaded());
        m_db.m_minPictureWidth = 10;  // the edit makes the picture smaller than the import's default minimum
        m_db.m_minPictureHeight = 10;
        ASSERT_TRUE(m_db.GetTable("Tbl_Event", FALSE));  // the tag tables, as the browser makes them
        photo = AddPicture("photo.jpg", 320, 200, "gradient:red-blue");
        ASSERT_GT(photo, 0);
        MustRun("exiftool -q -overwrite_original -DateTimeOriginal=" + Quote("2021:05:06 07:08:09") + " " +
                Quote(PathOf("photo.jpg")));
        pane = std::make_unique<SavingPane>(m_db, m_host);
        ASSERT_TRUE(pane->Create(&m_parent, CRect(0, 0, 640, 480)));
        ASSERT_TRUE(pane->OpenMedia(photo, 0));
        // The edit: a resize to 160 x 100.
        ASSERT_EQ(pane->View().ApplyCropOrResize(160, 100, false), 1);
    }
    void TearDown() override {
        pane.reset();
        EditorFixture::TearDown();
    }
    std::string Sql(const std::string& query) {
        return MustRun("sqlite3 " + Quote(PathOf("library/mmdb")) + " " + Quote(query));
    }

    importtest::ScopedLanguageModule language;
    std::int64_t photo = 0;
    std::unique_ptr<SavingPane> pane;
};

TEST_F(EditPaneSave, TheFixedCopyTakesTheRowKeepsTheExifAndTheEditorShowsIt) {
    const std::string before =
        test_support::MagickOutput("identify", "-format %wx%h " + Quote(PathOf("photo.jpg")));
    pane->drive = [](CSaveEditedDlg& dialog) { return Choose(dialog, CSaveEditedDlg::kFixedCopy); };
    ASSERT_TRUE(pane->SaveEditedPhoto());
    const std::string copy = PathOf("photo_fixed.jpg");
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(copy)), "160x100");
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(PathOf("photo.jpg"))), before);
    EXPECT_EQ(MustRun("exiftool -s3 -DateTimeOriginal " + Quote(copy)), "2021:05:06 07:08:09\n");
    EXPECT_EQ(Sql("select file_name||' '||width||'x'||height from Tbl_Attrib where media_id=" +
                  std::to_string(photo)),
              "photo_fixed.jpg 160x100\n");
    // The editor reopened the medium: the copy, unedited.
    ASSERT_TRUE(pane->View().Media());
    EXPECT_EQ(pane->View().Media()->path, copy);
    EXPECT_EQ(pane->View().ImageWidth(), 160);
}

TEST_F(EditPaneSave, ANewFileBecomesANewMediumRightAfterThePhoto) {
    platform::ui::headless::QueueSaveFileAnswer("photo_new");
    pane->drive = [](CSaveEditedDlg& dialog) { return Choose(dialog, CSaveEditedDlg::kNewFile); };
    ASSERT_TRUE(pane->SaveEditedPhoto());
    const std::string id = Sql("select media_id from Tbl_Attrib where file_name='photo_new.jpg'");
    ASSERT_FALSE(id.empty());
    const std::string newId = id.substr(0, id.size() - 1);
    EXPECT_NE(newId, std::to_string(photo));
    EXPECT_EQ(Sql("select importtime from Tbl_Attrib where media_id=" + newId),
              Sql("select importtime from Tbl_Attrib where media_id=" + std::to_string(photo)));
    EXPECT_EQ(MustRun("exiftool -s3 -DateTimeOriginal " + Quote(PathOf("photo_new.jpg"))),
              "2021:05:06 07:08:09\n");
    ASSERT_TRUE(pane->View().Media());
    EXPECT_EQ(std::to_string(pane->View().MediaId()), newId);
    // The photo itself is untouched.
    EXPECT_EQ(test_support::MagickOutput("identify", "-format %wx%h " + Quote(PathOf("photo.jpg"))),
              "320x200");
}

TEST_F(EditPaneSave, ACancelledDialogWritesNothingAndKeepsTheEdit) {
    pane->drive = [](CSaveEditedDlg& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), 0);
        return INT_PTR(IDCANCEL);
    };
    EXPECT_FALSE(pane->SaveEditedPhoto());
    EXPECT_EQ(pane->dialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(PathOf("photo_fixed.jpg")));
    EXPECT_EQ(pane->View().ImageWidth(), 160);
    EXPECT_EQ(Sql("select count(*) from Tbl_Media"), "1\n");
}

}  // namespace
}  // namespace edittest
