// The import-from-device dialog: which source a device event preselects, what the tag-name box refuses, and
// the dialog itself on the English template (OK, the move option, the destination it gives its caller).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/db/CppSQLite3.h"
#include "core/db/MediaDb.h"
#include "import/device/ImportFromDeviceDlg.h"
#include "import/tests/language_module_util.h"
#include "platform/base/Drives.h"
#include "platform/base/MessageBox.h"
#include "shell/app/OptionConfig.h"
#include "tests/support/Env.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// `writable` decides whether the source carries kSourceWritable, the flag that lets the dialog
// offer its move option.
DeviceSource Drive(const std::string& root, bool writable) {
    DeviceSource s;
    s.root = root;
    s.label = root + " (Removable Drive)";
    s.flags = kSourceDrive | (writable ? kSourceWritable : 0);
    return s;
}

// A camera is known by its port in `deviceId` and leaves `root` unset, so an event text is matched
// against the port instead of a path.
DeviceSource Camera(const std::string& port) {
    DeviceSource s;
    s.deviceId = port;
    s.label = "Camera at " + port;
    s.flags = kSourceCamera | kSourceWritable;
    return s;
}

}  // namespace

TEST(DeviceSourceChoiceTest, PreselectionTable) {
    // The expected values below are positions in this list: the drives are 0 and 1, the cameras 2
    // and 3.
    const std::vector<DeviceSource> sources = {Drive("/media/u/CARD", true), Drive("/media/u/STICK", false),
                                               Camera("usb:001,007"), Camera("usb:002,003")};
    struct Case {
        DeviceEventData event;
        int expected;
    };
    // An event that matches nothing falls back to 0. "/media/u/STICKER" starts with the same
    // letters as "/media/u/STICK", so a plain prefix comparison would wrongly give 1; the match
    // has to end at a path separator.
    const Case cases[] = {
        {{0, ""}, 0},                     // no event
        {{4, ""}, 0},                     // a drive: the first one
        {{1, ""}, 2},                     // a camera: the first one
        {{0, "/media/u/STICK"}, 1},       // that drive
        {{0, "/media/u/STICK/DCIM"}, 1},  // a folder on it
        {{0, "/media/u/STICKER"}, 0},     // not a folder of /media/u/STICK
        {{0, "USB:002,003"}, 3},          // that camera, case aside
        {{0, "usb:009,009"}, 0},          // a camera that is not listed
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreselectSourceIndex(sources, c.event), c.expected) << c.event.code << " " << c.event.text;
    // One source is shown whatever the event names.
    EXPECT_EQ(PreselectSourceIndex({sources[3]}, {0, "usb:001,007"}), 0);
}

TEST(DeviceSourceChoiceTest, TagNameCharacterTable) {
    for (const char c : std::string("\"*./:<>?\\|"))
        EXPECT_FALSE(IsTagNameCharacter(static_cast<unsigned char>(c))) << c;
    // Backspace reaches an edit box as a character message like the letters do, so refusing it
    // would leave the user unable to erase. 0xE9 and 0x4E2D stand for letters beyond ASCII.
    for (const unsigned c :
         {unsigned('a'), unsigned(' '), unsigned('-'), unsigned('_'), 0xE9u, 0x4E2Du, unsigned(VK_BACK)})
        EXPECT_TRUE(IsTagNameCharacter(c)) << c;
    // Blanks and tabs go from both ends, while the one inside the name stays.
    EXPECT_EQ(TrimBlanks("  Holiday 2024 \t"), "Holiday 2024");
    EXPECT_EQ(TrimBlanks("   "), "");
    // An empty tag gives the parent folder itself, with no slash at the end.
    EXPECT_EQ(DeviceDestinationPath("/home/u/Imports", "Holiday"), "/home/u/Imports/Holiday");
    EXPECT_EQ(DeviceDestinationPath("/home/u/Imports", ""), "/home/u/Imports");
}

class DeviceDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "card");
        options.m_iniPath = dir / "Option.ini";
        // Drive C is mapped to the temporary "home" folder by `drives`, which is why the default
        // destination in these tests is "home/Vistrelle Imports".
        options.m_driveLetter = 'C';
        // The options are global to the program, so the old ones are saved before they are
        // overwritten and TearDown restores them.
        previousOptions = GetAppOptionConfig();
        GetAppOptionConfig() = options;
        ASSERT_TRUE(language.Loaded()) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
    }
    void TearDown() override {
        if (dialog.m_hWnd) dialog.DestroyWindow();
        GetAppOptionConfig() = previousOptions;
        // The remembered choice outlives the dialog; without this reset the 1 set by one test
        // would reach the next.
        CIptFromDeviceDlg::RememberedMoveOption() = 0;
    }
    void Open() { ASSERT_TRUE(dialog.Create(CIptFromDeviceDlg::kTemplate, nullptr)); }
    HWND Item(int id) const { return ::GetDlgItem(dialog.m_hWnd, id); }
    // Sends one WM_CHAR per character, so the box's own filter sees them as if typed. Setting the
    // text in one go would pass the filter by.
    void Type(const std::string& text) {
        for (const char c : text)
            ::SendMessageA(Item(CIptFromDeviceDlg::kTagName), WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    std::string Text(int id) const {
        char text[300] = {};
        ::GetWindowTextA(Item(id), text, sizeof text);
        return text;
    }
    // CB_SETCURSEL does not make the combo box notify its parent, so the CBN_SELCHANGE a user's
    // choice would cause is sent by hand.
    void Choose(int index) {
        ::SendMessageA(Item(CIptFromDeviceDlg::kSourceCombo), CB_SETCURSEL, index, 0);
        ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(CIptFromDeviceDlg::kSourceCombo, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(Item(CIptFromDeviceDlg::kSourceCombo)));
    }
    bool Checked(int id) const { return ::SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

    test_support::TempDir dir{"device-dialog"};
    importtest::ScopedLanguageModule language;
    // C is an ordinary drive on "home" and E a removable one on "card"; the test of the removable
    // destination rests on that difference.
    test_support::ScopedEnv drives{"VISTRELLE_DRIVES",
                                   "C=" + (dir / "home") + ";E=" + (dir / "card") + "|removable"};
    test_support::ScopedFixedPitchScreen screen;
    COptionConfig options, previousOptions;
    // Source 0 is writable and source 1 is read-only. The empty event preselects source 0.
    CIptFromDeviceDlg dialog{nullptr, {Drive(dir / "card", true), Drive("/media/u/RO", false)}, {0, ""}};
};

TEST_F(DeviceDialog, OkWaitsForATagNameThatIsNotBlankAndRefusedCharactersNeverArrive) {
    Open();
    EXPECT_EQ(Text(CIptFromDeviceDlg::kDestination), dir / "home/Vistrelle Imports");
    EXPECT_FALSE(::IsWindowEnabled(Item(IDOK)));
    // Three blanks do arrive in the box, but the trimmed name is empty, so OK stays disabled.
    Type("   ");
    EXPECT_FALSE(::IsWindowEnabled(Item(IDOK)));
    // The filter drops '.', ':', '\', '/' and '|', which leaves "abcdef" behind the three blanks.
    // The box keeps those blanks; the destination uses the trimmed name.
    Type("a.b:c\\d/e|f");
    EXPECT_EQ(Text(CIptFromDeviceDlg::kTagName), "   abcdef");
    EXPECT_TRUE(::IsWindowEnabled(Item(IDOK)));
    EXPECT_EQ(Text(CIptFromDeviceDlg::kDestination), dir / "home/Vistrelle Imports/abcdef");
}

TEST_F(DeviceDialog, ReadOnlySourceForcesTheMoveOptionOffAndAWritableOneGetsTheRememberedChoice) {
    CIptFromDeviceDlg::RememberedMoveOption() = 1;
    Open();
    EXPECT_TRUE(::IsWindowEnabled(Item(CIptFromDeviceDlg::kMoveOption)));
    EXPECT_TRUE(Checked(CIptFromDeviceDlg::kMoveOption));
    Choose(1);
    EXPECT_EQ(dialog.m_sourceIndex, 1);
    EXPECT_FALSE(::IsWindowEnabled(Item(CIptFromDeviceDlg::kMoveOption)));
    EXPECT_FALSE(Checked(CIptFromDeviceDlg::kMoveOption));
    // The box is ticked again, which shows that clearing it for the read-only source did not
    // overwrite the remembered choice.
    Choose(0);
    EXPECT_TRUE(Checked(CIptFromDeviceDlg::kMoveOption));
}

TEST_F(DeviceDialog, OkMakesTheTagFolderAndADestinationOnARemovableDriveGivesWayToTheDefault) {
    // Stands in for the folder picker, so Browse gets its answer without a second window.
    dialog.chooseFolder = [&](const std::string&) { return dir / "card"; };
    Open();
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(CIptFromDeviceDlg::kBrowse, BN_CLICKED), 0);
    // Browse accepts the removable folder as it is; the change to the default shows in
    // `m_destinationPath` after OK.
    EXPECT_EQ(dialog.m_destinationFolder, dir / "card");
    Type(" Holiday ");
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDOK)));
    EXPECT_EQ(dialog.m_destinationPath, dir / "home/Vistrelle Imports/Holiday");
    EXPECT_TRUE(fs::is_directory(dialog.m_destinationPath));
    EXPECT_FALSE(fs::exists(dir / "card/Holiday"));
}

TEST_F(DeviceDialog, TypingATagNameSuggestsTheLibrarysTagsThatContainIt) {
    const std::string library = dir / "library";
    fs::create_directories(library);
    // Acquire is paired with the Release at the end. The library is opened and filled before the
    // dialog, which looks its suggestions up there.
    MediaDb* db = MediaDb::Acquire();
    ASSERT_EQ(db->Open(library.c_str()), TRUE);
    ASSERT_TRUE(db->GetTable("Tbl_Event", FALSE));  // made on first use
    for (const char* name : {"Holiday", "Home", "Party", "Ghost"})
        db->GetConnection(FALSE)->Execute(
            (std::string("insert into Tbl_Event(name,position,status) values('") + name + "',1,0);").c_str());
    Open();
    const auto& edit =
        dynamic_cast<CDeviceTagNameEdit&>(*CWnd::FromHandlePermanent(Item(CIptFromDeviceDlg::kTagName)));
    // The match ignores case and may lie inside the name: "ho" is found in "Holiday", "Home" and
    // "Ghost" but not in "Party".
    Type("ho");
    ASSERT_TRUE(edit.ListShown());
    std::vector<std::string> names;
    for (const auto& tag : edit.List()->Items())
        names.push_back(tag->name);
    // Sorted because the test checks which tags are offered, not their order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ghost", "Holiday", "Home"}));
    // The box keeps its text and what it refuses still never arrives.
    Type(".l");
    EXPECT_EQ(Text(CIptFromDeviceDlg::kTagName), "hol");
    EXPECT_EQ(Text(CIptFromDeviceDlg::kDestination), dir / "home/Vistrelle Imports/hol");
    // The dialog goes first, while the library it takes suggestions from is still open.
    dialog.DestroyWindow();
    db->Close();
    MediaDb::Release();
}
