// The editor's save dialog on the English template: its first choice and controls by file type and library,
// the quality slider with the estimate recomputed when it is let go (and growing with the quality), and OK
// saving through the view for each choice, with the questions and failures that keep it open.
#include "import/editor/SaveEditedDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "import/tests/editor_test_util.h"
#include "import/tests/language_module_util.h"
#include "media/files/Factory.h"
#include "media/files/jpeg/FileJPEG.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Headless.h"
#include "platform/ui/SaveFileChooser.h"
#include "platform/ui/Trackbar.h"
#include "shell/app/LibraryMode.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
namespace headless = platform::ui::headless;
using test_support::Quote;

namespace {

// One recorded SaveEdited call. FakeSaver fills it by position, so the fields must keep the order
// of that method's parameters; swapping the two bools would still compile.
struct SaveCall {
    std::string target;
    bool newMedium;
    bool replace;
    int quality;
};

// Takes the view's place: it lends the dialog an image it goes on owning, notes what it is asked
// to save and writes no file. A call is recorded before the result is given, so a save told to
// fail counts in calls too.
class FakeSaver : public IEditedPhotoSaver {
  public:
    std::unique_ptr<CImgBlock> image;
    std::vector<SaveCall> calls;
    bool succeed = true;
    CImgBlock* EditedImage() override { return image.get(); }
    bool SaveEdited(const std::string& target, bool newMedium, bool replace, int quality) override {
        calls.push_back({target, newMedium, replace, quality});
        return succeed;
    }
};

// Gives each test the same picture as photo.jpg and photo.png in a folder of its own, and a saver
// holding it decoded. Tests open the dialog with Open, act on it through Press or the headless
// input, and then read the controls, saver.calls and messages.
class SaveEditedDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(language.Loaded()) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
        if (!test_support::HaveMagick("convert")) VISTRELLE_FAIL_MISSING("ImageMagick is needed");
        // The library mode outlives a single test, so it is set here and put back in TearDown; a
        // test that turns the cloud library on would otherwise change the controls the next one
        // sees.
        SetCloudLibraryShown(false);
        jpeg = dir.File("photo.jpg");
        // The fixed seed repeats the same plasma on each run. Its fine detail makes the encoded
        // size depend clearly on the quality, which the estimate test needs.
        ASSERT_TRUE(
            test_support::Magick("convert", "-seed 7 -size 240x180 plasma: -quality 90 " + Quote(jpeg)));
        png = dir.File("photo.png");
        ASSERT_TRUE(test_support::Magick("convert", Quote(jpeg) + " " + Quote(png)));
        saver.image = LoadStillImageFitted(jpeg.c_str(), nullptr, -1, -1, kMediaTypeJpeg);
        ASSERT_TRUE(saver.image);
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "editor", WS_POPUP | WS_VISIBLE,
                                    CRect(0, 0, 800, 600), nullptr, 0));
    }
    void TearDown() override {
        // The dialog goes first, because it was created with the parent window as its owner and
        // holds a pointer to it.
        dialog.reset();
        parent.DestroyWindow();
        SetCloudLibraryShown(false);
    }
    // Creates the dialog modeless, so the test keeps control instead of waiting in a modal loop.
    // The object stays in the fixture after its window closes, which is why Choice() and Quality()
    // can still be read after OK. A failed Create is only an EXPECT, since ASSERT cannot be used
    // in a function that returns a value.
    CSaveEditedDlg& Open(const std::string& path, MediaFileType type, int defaultChoice) {
        dialog = std::make_unique<CSaveEditedDlg>(&parent, saver, path, type, defaultChoice);
        EXPECT_TRUE(dialog->Create(CSaveEditedDlg::kTemplate, &parent));
        dialog->ShowWindow(SW_SHOW);
        return *dialog;
    }
    HWND Item(int id) const { return ::GetDlgItem(dialog->m_hWnd, id); }
    std::string Text(int id) const { return CWnd::FromHandle(Item(id))->GetWindowText(); }
    bool Checked(int id) const { return ::IsDlgButtonChecked(dialog->m_hWnd, id) == BST_CHECKED; }
    // Sends the click notification straight to the dialog and does not touch the button. A check
    // mark seen afterwards was therefore set by the dialog, and the notification arrives even for
    // a disabled button.
    void Press(int id) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(Item(id)));
    }
    // OK pressed: true when the dialog closed.
    bool PressOk() {
        // SendMessage returns only after the handler has run, questions included, so the window
        // test below already sees the outcome.
        Press(IDOK);
        return !::IsWindow(dialog->m_hWnd);
    }
    // Handles what is queued and returns once the queue is empty; it does not wait for later
    // messages.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    importtest::ScopedLanguageModule language;
    test_support::ScopedFixedPitchScreen screen{1024, 768};
    test_support::TempDir dir{"save-dialog"};
    std::string jpeg, png;
    FakeSaver saver;
    CWnd parent;
    std::unique_ptr<CSaveEditedDlg> dialog;
    edittest::MessageBoxRecorder boxes;
    std::vector<std::string>& messages = boxes.texts;
    std::vector<int>& answers = boxes.answers;
};

}  // namespace

TEST_F(SaveEditedDialog, TheFirstChoiceAndTheControlsFollowTheFileTypeAndTheLibrary) {
    struct Case {
        bool cloud;
        bool isPng;
        int defaultChoice;
        int checked;
        bool overEnabled;
        bool copyShown;
        const char* okText;
    };
    // In the third row a PNG is opened with "over the photo" as the default: that button is
    // disabled, so the new file is checked instead and OK is renamed to match. The last row makes
    // the same switch in the cloud library, but there OK keeps the text "Save" and the fixed copy
    // is hidden.
    const Case cases[] = {
        {false, false, kSaveNewFile, CSaveEditedDlg::kNewFile, true, true, "Save as a new file"},
        {false, false, kSaveOverPhoto, CSaveEditedDlg::kOverPhoto, true, true, "Save"},
        {false, true, kSaveOverPhoto, CSaveEditedDlg::kNewFile, false, true, "Save as a new file"},
        {true, false, kSaveOverPhoto, CSaveEditedDlg::kOverPhoto, true, false, "Save"},
        {true, true, kSaveOverPhoto, CSaveEditedDlg::kNewFile, false, false, "Save"},
    };
    for (const Case& c : cases) {
        // The distance from the start of the array is the row number, printed with each failure
        // inside the loop.
        SCOPED_TRACE(std::to_string(&c - cases));
        SetCloudLibraryShown(c.cloud);
        // The type is given as unknown even for the PNG rows, which expect other controls than the
        // JPEG rows, so the dialog has to work it out from the path it gets.
        CSaveEditedDlg& d = Open(c.isPng ? png : jpeg, kMediaTypeUnknown, c.defaultChoice);
        // The loop depends on the radio buttons having consecutive ids from kOverPhoto to
        // kNewFile.
        for (int id = CSaveEditedDlg::kOverPhoto; id <= CSaveEditedDlg::kNewFile; ++id)
            EXPECT_EQ(Checked(id), id == c.checked) << id;
        EXPECT_EQ(::IsWindowEnabled(Item(CSaveEditedDlg::kOverPhoto)) != FALSE, c.overEnabled);
        EXPECT_EQ(::IsWindowVisible(Item(CSaveEditedDlg::kFixedCopy)) != FALSE, c.copyShown);
        EXPECT_EQ(Text(IDOK), c.okText);
        const HWND slider = Item(CSaveEditedDlg::kQualitySlider);
        EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 60);
        EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 95);
        EXPECT_EQ(::SendMessageA(slider, TBM_GETPOS, 0, 0), 90);
        EXPECT_EQ(::SendMessageA(slider, TBM_GETLINESIZE, 0, 0), 5);
        EXPECT_EQ(Text(CSaveEditedDlg::kQualityText), "90");
        const auto bytes = std::int64_t(fs::file_size(c.isPng ? png : jpeg));
        // Must round as the dialog does: 500 is added before dividing by 1024, so 1547 bytes give
        // 1 KB (2047 / 1024) and 1548 bytes give 2 KB.
        EXPECT_EQ(Text(CSaveEditedDlg::kFileSizeText), std::to_string((bytes + 500) / 1024) + " KB");
        // The copy is named .jpg for the PNG as well.
        EXPECT_EQ(d.CopyPath(), dir.File("photo_fixed.jpg"));
        d.DestroyWindow();
    }
}

TEST_F(SaveEditedDialog, ThePhotoThatCannotBeSavedOverLeavesNoRadioCheckedWhenTheFirstIsChosen) {
    Open(png, kMediaTypePng, kSaveOverPhoto);
    // The button is disabled for a PNG, so a user could not click it; Press delivers the
    // notification anyway and the dialog must cope with it.
    Press(CSaveEditedDlg::kOverPhoto);
    for (int id = CSaveEditedDlg::kOverPhoto; id <= CSaveEditedDlg::kNewFile; ++id)
        EXPECT_FALSE(Checked(id)) << id;
    // OK with nothing chosen saves nothing and stays.
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(saver.calls.empty());
}

TEST_F(SaveEditedDialog, DraggingTheQualityShowsEveryStepAndTheEstimateFollowsOnRelease) {
    Open(jpeg, kMediaTypeJpeg, kSaveNewFile);
    const std::string at90 = Text(CSaveEditedDlg::kEstimateText);
    EXPECT_NE(at90.find(" KB"), std::string::npos);
    const HWND slider = Item(CSaveEditedDlg::kQualitySlider);
    RECT thumb{};
    ::SendMessageA(slider, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
    // The trackbar gives its rectangles in client coordinates, while the headless mouse works in
    // screen coordinates, hence the conversions.
    POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ::ClientToScreen(slider, &grip);
    RECT channel{};
    ::SendMessageA(slider, TBM_GETCHANNELRECT, 0, LPARAM(&channel));
    // Only the x of this point is used below; the drag stays at the height of the grip.
    POINT start{channel.left, grip.y};
    ::ClientToScreen(slider, &start);
    headless::PressButton(WM_LBUTTONDOWN, grip.x, grip.y);
    Pump();
    headless::MoveMouse(start.x - 20, grip.y);  // past the channel's start: the minimum
    Pump();
    EXPECT_EQ(Text(CSaveEditedDlg::kQualityText), "60");
    EXPECT_EQ(Text(CSaveEditedDlg::kEstimateText), at90);  // not yet
    // Released where the drag ended, so the quality stays at 60 and only the end of the drag can
    // change the estimate.
    headless::ReleaseButton(WM_LBUTTONUP, start.x - 20, grip.y);
    Pump();
    const std::string at60 = Text(CSaveEditedDlg::kEstimateText);
    EXPECT_EQ(dialog->Quality(), 60);
    // Keys: End goes to 95; each estimate is larger than the one of a lower quality.
    ::SetFocus(slider);
    headless::PressKey(VK_END);
    // The key has to be let go as well: a trackbar reports the end of tracking on key-up, and that
    // is when the estimate is renewed.
    headless::ReleaseKey(VK_END);
    Pump();
    EXPECT_EQ(Text(CSaveEditedDlg::kQualityText), "95");
    const std::string at95 = Text(CSaveEditedDlg::kEstimateText);
    // stoi reads the leading number and stops at " KB". The comparisons are strict, so the sizes
    // must differ after rounding to whole kilobytes.
    EXPECT_LT(std::stoi(at60), std::stoi(at90));
    EXPECT_LT(std::stoi(at90), std::stoi(at95));
    // The estimate is what the encoder writes at that quality, in kilobytes rounded.
    EXPECT_EQ(at95, std::to_string((GetJpegEncodedSize(saver.image.get(), 95) + 500) / 1024) + " KB");
}

// Each paint of the quality slider is announced to the dialog, which leaves the drawing to the slider.
TEST_F(SaveEditedDialog, TheQualitySliderDrawsItselfAfterAskingTheDialog) {
    // Passes each message to the real dialog first and then notes the answer it gave, so the test
    // sees the dialog's own reply without changing it.
    struct Watched : CSaveEditedDlg {
        using CSaveEditedDlg::CSaveEditedDlg;
        std::vector<std::pair<DWORD, LRESULT>> notices;  // stage and the dialog's answer
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            const LRESULT answer = CSaveEditedDlg::WindowProc(message, wParam, lParam);
            const auto* notice = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
            // The message is tested first because lParam points to a notification only for
            // WM_NOTIFY; reading it for another message could follow a number as if it were an
            // address.
            if (message == WM_NOTIFY && notice->hdr.code == NM_CUSTOMDRAW &&
                notice->hdr.idFrom == UINT_PTR{kQualitySlider})
                notices.emplace_back(notice->dwDrawStage, answer);
            return answer;
        }
    };
    Watched watched(&parent, saver, jpeg, kMediaTypeJpeg, kSaveNewFile);
    ASSERT_TRUE(watched.Create(CSaveEditedDlg::kTemplate, &parent));
    watched.ShowWindow(SW_SHOW);
    const HWND slider = ::GetDlgItem(watched.m_hWnd, CSaveEditedDlg::kQualitySlider);
    Pump();
    // Drops the notices of the first paint, so that what follows belongs to the one repaint forced
    // below.
    watched.notices.clear();
    ::InvalidateRect(slider, nullptr, FALSE);
    ::UpdateWindow(slider);
    // CDRF_DODEFAULT asks for no notices about the slider's parts, so one paint gives exactly one
    // entry.
    EXPECT_EQ(watched.notices, (std::vector<std::pair<DWORD, LRESULT>>{{CDDS_PREPAINT, CDRF_DODEFAULT}}));
    // The window goes while the Watched object is still whole, so the messages of its destruction
    // still pass through the override.
    watched.DestroyWindow();
}

TEST_F(SaveEditedDialog, OverThePhotoSavesThroughTheViewAndAFailureKeepsTheDialogOpen) {
    Open(jpeg, kMediaTypeJpeg, kSaveOverPhoto);
    saver.succeed = false;
    EXPECT_FALSE(PressOk());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The picture could not be saved.");
    saver.succeed = true;
    EXPECT_TRUE(PressOk());
    // The failed attempt is calls[0] and the successful one calls[1]; the same dialog is used for
    // both.
    ASSERT_EQ(saver.calls.size(), 2u);
    EXPECT_EQ(saver.calls[1].target, "");
    EXPECT_FALSE(saver.calls[1].newMedium);
    EXPECT_FALSE(saver.calls[1].replace);
    EXPECT_EQ(saver.calls[1].quality, 90);
    EXPECT_EQ(dialog->Choice(), kSaveOverPhoto);
}

TEST_F(SaveEditedDialog, AnExistingCopyIsReplacedOnlyAfterYes) {
    test_support::WriteFileText(dir.File("photo_fixed.jpg"), "older copy");
    Open(jpeg, kMediaTypeJpeg, kSaveOverPhoto);
    Press(CSaveEditedDlg::kFixedCopy);
    EXPECT_EQ(Text(IDOK), "Save");
    // Set before OK is pressed, because the question is asked and answered within that press.
    answers = {IDNO};
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(saver.calls.empty());
    answers = {IDYES};
    EXPECT_TRUE(PressOk());
    ASSERT_EQ(saver.calls.size(), 1u);
    EXPECT_EQ(saver.calls[0].target, dir.File("photo_fixed.jpg"));
    // Replacing the copy sets replace but not newMedium; that flag is kept for the new-file
    // choice.
    EXPECT_TRUE(saver.calls[0].replace);
    EXPECT_FALSE(saver.calls[0].newMedium);
    EXPECT_EQ(dialog->Choice(), kSaveFixedCopy);
    // Two entries, one for each press: a No is not remembered, and the next OK asks again.
    EXPECT_EQ(messages, (std::vector<std::string>{"The file already exists. Do you want to replace it?",
                                                  "The file already exists. Do you want to replace it?"}));
}

TEST_F(SaveEditedDialog, ANewFileIsAskedForWithTheChooserAndACancelWritesNothing) {
    Open(jpeg, kMediaTypeJpeg, kSaveNewFile);
    // No value stands for a cancelled chooser. An empty string is a different case: a name was
    // confirmed but is blank, which brings up a message.
    headless::QueueSaveFileAnswer(std::nullopt);
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(saver.calls.empty());
    const auto request = headless::LastSaveFileRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->proposedName, "photo_new");
    EXPECT_EQ(request->folder, dir.Path());
    EXPECT_EQ(request->title, "Save as a new file");
    EXPECT_EQ(request->defaultExtension, "jpg");
    ASSERT_EQ(request->filters.size(), 1u);
    EXPECT_EQ(request->filters[0].first, "JPEG pictures (*.jpg;)");
    EXPECT_EQ(request->filters[0].second, "*.jpg;");
    EXPECT_EQ(request->owner, dialog->m_hWnd);
    // Nothing was written beside the photo.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before the whole listing is
    // compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"photo.jpg", "photo.png"}));

    headless::QueueSaveFileAnswer("holiday");
    EXPECT_TRUE(PressOk());
    ASSERT_EQ(saver.calls.size(), 1u);
    // The typed "holiday" has no extension; the target ends up in the photo's folder with .jpg
    // added.
    EXPECT_EQ(saver.calls[0].target, dir.File("holiday.jpg"));
    EXPECT_TRUE(saver.calls[0].newMedium);
    EXPECT_FALSE(saver.calls[0].replace);
    EXPECT_EQ(dialog->Choice(), kSaveNewFile);
}

TEST_F(SaveEditedDialog, AnEmptyNameOrAnExistingFileRefusedKeepsTheDialogOpen) {
    test_support::WriteFileText(dir.File("taken.jpg"), "x");
    Open(jpeg, kMediaTypeJpeg, kSaveNewFile);
    headless::QueueSaveFileAnswer("");
    EXPECT_FALSE(PressOk());
    answers = {IDNO};
    headless::QueueSaveFileAnswer("taken.jpg");
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(saver.calls.empty());
    // Checked before the third press, which would ask the question once more. The blank name gives
    // only a message, the taken one only the question.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please type a file name.",
                                                  "The file already exists. Do you want to replace it?"}));
    answers = {IDYES};
    headless::QueueSaveFileAnswer("taken.jpg");
    EXPECT_TRUE(PressOk());
    ASSERT_EQ(saver.calls.size(), 1u);
    EXPECT_TRUE(saver.calls[0].replace);
}

TEST_F(SaveEditedDialog, InTheCloudLibraryOkOnlyRecordsTheChoice) {
    SetCloudLibraryShown(true);
    Open(jpeg, kMediaTypeJpeg, kSaveOverPhoto);
    ::SendMessageA(Item(CSaveEditedDlg::kQualitySlider), TBM_SETPOS, TRUE, 70);
    // TBM_SETPOS moves the thumb without notifying the parent, so the end of tracking is sent by
    // hand to make the dialog take over the 70.
    dialog->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(Item(CSaveEditedDlg::kQualitySlider)));
    Press(CSaveEditedDlg::kNewFile);
    // No chooser answer is queued: in this mode the new-file choice closes the dialog directly,
    // and the choice and quality are left in it to be read.
    EXPECT_TRUE(PressOk());
    EXPECT_TRUE(saver.calls.empty());
    EXPECT_EQ(dialog->Choice(), kSaveNewFile);
    EXPECT_EQ(dialog->Quality(), 70);
}

TEST_F(SaveEditedDialog, CancelSavesNothing) {
    // Starts from a choice that OK would save without a question, so the empty call list is due to
    // Cancel alone.
    Open(jpeg, kMediaTypeJpeg, kSaveOverPhoto);
    Press(IDCANCEL);
    EXPECT_FALSE(::IsWindow(dialog->m_hWnd));
    EXPECT_TRUE(saver.calls.empty());
    EXPECT_TRUE(messages.empty());
}
