// GetSaveFileName: the request made of OPENFILENAME, scripted answers, the default extension, the question
// before replacing a file, cancelling, and a buffer too small for the path.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/MessageBox.h"
#include "platform/ui/SaveFileChooser.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;
namespace fs = std::filesystem;

namespace {

// Names and patterns alternate, each ended by a NUL. The last written NUL and the literal's own
// make the empty name that ends the list. The first pattern keeps its trailing semicolon.
constexpr char kFilter[] = "JPEG pictures (*.jpg;)\0*.jpg;\0All files\0*.*\0";

// Gives each test a fresh folder and a filled-in request whose buffer holds the proposed name on
// the way in and the chosen path on the way out.
class SaveFileChooserTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The process number keeps test runs at the same time apart. The same expression sets the
        // member initial, and both must name one folder.
        folder = fs::temp_directory_path() / ("chooser-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::snprintf(buffer, sizeof buffer, "%s", "photo_new");
        ofn.lpstrFilter = kFilter;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = sizeof buffer;
        // The request only points at the string, so initial must not be changed while the request
        // is in use.
        ofn.lpstrInitialDir = initial.c_str();
        ofn.lpstrTitle = "Save as a new file";
        ofn.lpstrDefExt = "jpg";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    }
    void TearDown() override {
        // Scripted answers and the chooser outlast a test. The test without the prompt flag leaves
        // a "No" unused, which would otherwise answer a later test's question.
        platform::ClearMessageBoxScript();
        platform::ui::SetSaveFileChooser(nullptr);
        fs::remove_all(folder);
        UiTest::TearDown();
    }
    fs::path folder;
    std::string initial = (fs::temp_directory_path() / ("chooser-" + std::to_string(::getpid()))).string();
    char buffer[260] = {};
    OPENFILENAMEA ofn;
};

}  // namespace

TEST_F(SaveFileChooserTest, TheChooserIsAskedWithTheTitleFiltersFolderAndProposedName) {
    headless::QueueSaveFileAnswer("holiday");
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    const auto request = headless::LastSaveFileRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->title, "Save as a new file");
    EXPECT_EQ(request->folder, initial);
    EXPECT_EQ(request->proposedName, "photo_new");
    EXPECT_EQ(request->defaultExtension, "jpg");
    EXPECT_TRUE(request->confirmOverwrite);
    ASSERT_EQ(request->filters.size(), 2u);
    EXPECT_EQ(request->filters[0].first, "JPEG pictures (*.jpg;)");
    EXPECT_EQ(request->filters[0].second, "*.jpg;");
    EXPECT_EQ(request->filters[1].second, "*.*");
    // A name typed without an extension gets the default one, in the starting folder.
    const std::string expected = initial + "/holiday.jpg";
    EXPECT_EQ(std::string(buffer), expected);
    // Both are offsets into the returned path: the first character after the last slash, and the
    // first letter of "jpg", three from the end.
    EXPECT_EQ(ofn.nFileOffset, initial.size() + 1);
    EXPECT_EQ(ofn.nFileExtension, expected.size() - 3);
    // Filters count from 1 here, so this is the JPEG one.
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

TEST_F(SaveFileChooserTest, ACancelLeavesTheBufferAsItWas) {
    // An answer of nullopt stands for the user's cancel.
    headless::QueueSaveFileAnswer(std::nullopt);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    // Zero tells a cancel from a failure, as both make the call return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(buffer, "photo_new");
    // Without a script or a chooser nobody can answer: a cancel too.
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
}

TEST_F(SaveFileChooserTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // chooser is asked.
    std::ofstream(folder / "taken.jpg") << "x";
    // No: the chooser asks again, and the second name is free.
    platform::ScriptMessageBoxAnswers({IDNO});
    // A bare name is taken in the starting folder, where this file exists. The "No" uses up this
    // answer and the next one is tried, a full path that is kept as it is.
    headless::QueueSaveFileAnswer("taken.jpg");
    headless::QueueSaveFileAnswer((folder / "free.jpg").string());
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(fs::path(buffer).filename(), "free.jpg");
    // Yes: the existing name stands.
    platform::ScriptMessageBoxAnswers({IDYES});
    headless::QueueSaveFileAnswer("taken.jpg");
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(fs::path(buffer).filename(), "taken.jpg");
    // Without the prompt flag nobody is asked (a "No" left queued would stop it otherwise).
    ofn.Flags = 0;
    platform::ScriptMessageBoxAnswers({IDNO});
    headless::QueueSaveFileAnswer("taken.jpg");
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(fs::path(buffer).filename(), "taken.jpg");
}

TEST_F(SaveFileChooserTest, ABufferTooSmallForThePathFailsAndTellsTheSizeNeeded) {
    char small[8] = "x";
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    headless::QueueSaveFileAnswer("a-long-name");
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    WORD needed = 0;
    // On this failure the buffer holds no path; its first two bytes carry the needed size as a
    // WORD, copied out because a char array need not be aligned for one.
    std::memcpy(&needed, small, sizeof needed);
    // The size counts the added default extension and the ending NUL.
    EXPECT_EQ(needed, (initial + "/a-long-name.jpg").size() + 1);
}

TEST_F(SaveFileChooserTest, AnInstalledChooserRunsWithItsOwnerDisabled) {
    const HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ofn.hwndOwner = owner;
    bool ownerEnabled = true;
    platform::ui::SetSaveFileChooser([&](const platform::ui::SaveFileRequest& request) {
        // Noted during the call, because the owner is enabled again by the time GetSaveFileNameA
        // returns.
        ownerEnabled = IsWindowEnabled(request.owner);
        // The filter number in the answer counts from 0, so 1 comes back as nFilterIndex 2.
        return platform::ui::SaveFileAnswer{"/elsewhere/picked.jpeg", 1, false};
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_STREQ(buffer, "/elsewhere/picked.jpeg");  // an extension of its own stays
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST(FileFilters, PairsOfNamesAndPatternsEndAtAnEmptyName) {
    struct Case {
        const char* text;
        std::size_t count;
    };
    // The second case ends at the literal's own NUL, read as an empty name. In the last case the
    // name B has an empty pattern and still counts as a pair.
    const Case cases[] = {{"", 0}, {"A\0*.a\0", 1}, {kFilter, 2}, {"A\0*.a\0B\0", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::ui::ParseFileFilters(c.text).size(), c.count) << c.text;
    EXPECT_TRUE(platform::ui::ParseFileFilters(nullptr).empty());
}
