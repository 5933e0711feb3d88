// The options sheet over the language module's templates: import sizes reach the library object and
// Option.ini's [FileType] (read back by Python's configparser), the log-in entry is written and removed, the
// storage page writes Main.ini's S3HTTPS and tells the transfer workers, the library page offers the fixed
// drives with room that are not USB devices, and choosing another drive moves the library there behind the
// busy popup.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/base/Autostart.h"
#include "platform/base/Resources.h"
#include "platform/ui/AfxControls.h"
#include "shell/app/OptionConfig.h"
#include "shell/app/UIConfig.h"
#include "shell/sheets/OptionSheet.h"
#include "shell/skin/SkinContainer.h"
#include "shell/tests/library_move_test_util.h"
#include "shell/tests/settings_test_util.h"

namespace {

namespace fs = std::filesystem;
using library_move_test::RunSqlite;
using library_move_test::TestLibraryHost;

// What the test does once the sheet is up (from a timer of its modal loop).
std::function<void(COptionPropertySheet&)> gWhileUp;
// Set only while Run is inside DoModal; the timer callback finds the sheet through it and does
// nothing when it is null.
COptionPropertySheet* gSheet = nullptr;

// Kills its timer before acting, so the action runs once per Run. Run passes no window to
// SetTimer, so the system picks the id, and it is known only from this argument.
void CALLBACK ActWhileUp(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (gSheet && gSheet->GetSafeHwnd()) gWhileUp(*gSheet);
}

// The page must already have its window, so a test activates the page before it fills in the
// page's controls.
void SetText(CPropertyPage& page, int id, const char* text) {
    ::SetWindowTextA(::GetDlgItem(page.m_hWnd, id), text);
}

// Posted, not sent: the sheet handles the button after the timer callback has returned, so it does
// not close while the test's action is still using it.
void Press(CWnd& sheet, int id) {
    sheet.PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

class OptionSheetTest : public settings_test::SettingsSandbox {
  protected:
    // The order matters. The environment is set by the member initializers, then the folders for E
    // and F are made, and only then are the drives read again. OpenLibraryOn needs that fresh list
    // to turn the letter C into a folder.
    OptionSheetTest()
        : m_builtProgram("VISTRELLE_PROGRAM_DIR", std::string(VISTRELLE_BUILT_PROGRAM_DIR)),
          m_fixedDrives("VISTRELLE_DRIVES", "C=" + m_temp / "c" + ";D=" + m_temp / "d" +
                                                ";E=" + m_temp / "e" + ";F=" + m_temp / "f") {
        fs::create_directories(m_temp / "e");
        fs::create_directories(m_temp / "f");
        platform::ReloadDrives();
        // The sheet's templates come from this module. If it fails to load the handle is null,
        // which each test checks first with ASSERT_TRUE.
        m_module = LoadLibraryA("enRES");
        AfxSetResourceHandle(m_module);
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        m_options.Load(m_host.db);
        m_host.OpenLibraryOn('C');
        // The context holds plain pointers to fixture members, which outlive the sheets because
        // those are locals of the tests.
        m_context.library = &m_host.db;
        m_context.options = &m_options;
        m_context.uiConfig = &m_ui;
        m_context.libraryHost = &m_host;
        m_context.startupCommand = "/opt/vistrelle/vistrelle /tray";
        m_context.isUsbDrive = [this](const std::string& root) { return root == m_temp / "e"; };
        // 20 GB free on every drive but F, which has 1 GB exactly.
        m_context.freeSpace = [this](const std::string& root, std::uint64_t& bytes) {
            // F sits exactly on the limit, 1 << 30 bytes, so the drive list test also proves that
            // 1 GB itself is not enough.
            bytes = root == m_temp / "f" ? 1ull << 30 : 20ull << 30;
            return true;
        };
        m_context.secureTransferChanged = [this](bool secure) { m_toldSecure = secure; };
    }
    ~OptionSheetTest() override {
        // The resource handle is reset before the module is freed, so no later lookup goes to an
        // unloaded module.
        AfxSetResourceHandle(nullptr);
        if (m_module) FreeLibrary(m_module);
        SetSkinFolder("");
    }

    // Blocks until the sheet closes and returns the id that closed it, IDOK or IDCANCEL. Actions
    // may therefore capture the test's locals by reference.
    INT_PTR Run(COptionPropertySheet& sheet, std::function<void(COptionPropertySheet&)> whileUp) {
        gSheet = &sheet;
        gWhileUp = std::move(whileUp);
        SetTimer(nullptr, 0, 10, ActWhileUp);
        const INT_PTR result = sheet.DoModal();
        gSheet = nullptr;
        return result;
    }

    test_support::ScopedEnv m_builtProgram;
    test_support::ScopedEnv m_fixedDrives;
    HMODULE m_module = nullptr;
    COptionConfig m_options;
    CUIConfig m_ui;
    TestLibraryHost m_host{'C'};
    OptionSheetContext m_context;
    // Empty until the callback runs, which keeps "never told" apart from "told false".
    std::optional<bool> m_toldSecure;
};

TEST_F(OptionSheetTest, ImportSizesAreReadAsDecimalsAndOnlyChangedOnesAreWritten) {
    ASSERT_TRUE(m_module) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
    // Set on the library object alone, not in Option.ini. The edit must show it, and its absence
    // from the file at the end proves that an untouched size is skipped.
    m_host.db.m_minVideoHeight = 20;
    COptionPropertySheet sheet(m_context, nullptr);
    EXPECT_EQ(Run(sheet,
                  [](COptionPropertySheet& s) {
                      ASSERT_TRUE(s.SetActivePage(1));
                      CImportOptionPage& page = s.ImportPage();
                      char shown[16] = {};
                      ::GetWindowTextA(::GetDlgItem(page.m_hWnd, 2009), shown, sizeof(shown));
                      EXPECT_STREQ(shown, "20") << "the edits show the current minimums";
                      // One edit for each kind of input: a negative number and a word both end as
                      // 0, and a plain number is kept. Edit 2009 is left alone as the unchanged
                      // case.
                      SetText(page, 2006, "-5");
                      SetText(page, 2007, "abc");
                      SetText(page, 2008, "33");
                      Press(s, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(m_host.db.m_minPictureWidth, 0) << "-5 is stored as 0";
    EXPECT_EQ(m_host.db.m_minPictureHeight, 0) << "what is not a number reads 0";
    EXPECT_EQ(m_host.db.m_minVideoWidth, 33);
    EXPECT_EQ(m_host.db.m_minVideoHeight, 20);
    // The map's keys are section|option, with the option in lower case because configparser folds
    // option names.
    const auto ini = settings_test::ReadWithConfigParser(m_options.m_iniPath);
    EXPECT_EQ(ini.at("FileType|minwidth"), "0");
    EXPECT_EQ(ini.at("FileType|minheight"), "0");
    EXPECT_EQ(ini.at("FileType|minvideowidth"), "33");
    EXPECT_EQ(ini.count("FileType|minvideoheight"), 0u) << "an unchanged size is not written";
}

// Three sheets run in turn and share only the log-in entry: checked with OK writes it, unchecked
// with Cancel leaves it, unchecked with OK removes it.
TEST_F(OptionSheetTest, TheLogInEntryIsWrittenWhenCheckedAndRemovedWhenUnchecked) {
    ASSERT_TRUE(m_module);
    auto setBox = [](UINT state) {
        // The state is captured by value because the returned action outlives the call to setBox.
        return [state](COptionPropertySheet& s) {
            ::CheckDlgButton(s.GeneralPage().m_hWnd, CGeneralOptionPage::kRunAtStartBox, state);
            Press(s, IDOK);
        };
    };
    {
        COptionPropertySheet sheet(m_context, nullptr);
        EXPECT_EQ(Run(sheet, setBox(BST_CHECKED)), IDOK);
    }
    ASSERT_TRUE(platform::ReadAutostartEntry().has_value());
    EXPECT_EQ(*platform::ReadAutostartEntry(), m_context.startupCommand);
    EXPECT_EQ(platform::AutostartEntryPath(), m_temp / "config/autostart/vistrelle.desktop")
        << "the entry is the user's own";
    {
        COptionPropertySheet sheet(m_context, nullptr);
        EXPECT_EQ(Run(sheet,
                      [](COptionPropertySheet& s) {
                          // This is a new sheet, so the tick can only come from the entry the
                          // first sheet wrote.
                          EXPECT_EQ(::IsDlgButtonChecked(s.GeneralPage().m_hWnd, 2071), BST_CHECKED);
                          ::CheckDlgButton(s.GeneralPage().m_hWnd, 2071, BST_UNCHECKED);
                          Press(s, IDCANCEL);
                      }),
                  IDCANCEL);
    }
    EXPECT_TRUE(platform::ReadAutostartEntry().has_value()) << "Cancel changes nothing";
    {
        COptionPropertySheet sheet(m_context, nullptr);
        EXPECT_EQ(Run(sheet, setBox(BST_UNCHECKED)), IDOK);
    }
    EXPECT_FALSE(fs::exists(platform::AutostartEntryPath()));
}

TEST_F(OptionSheetTest, TheCloudLibraryHasTheStoragePageWhichWritesS3Https) {
    ASSERT_TRUE(m_module);
    // Must come before the sheet is constructed: the page set is already fixed when the checks
    // below run, ahead of DoModal. The storage page then takes index 2, where the local library
    // has its library page.
    m_context.cloudMode = true;
    COptionPropertySheet sheet(m_context, nullptr);
    EXPECT_EQ(sheet.GetPageCount(), 3);
    EXPECT_EQ(sheet.LibraryPage(), nullptr);
    ASSERT_NE(sheet.StoragePage(), nullptr);
    EXPECT_EQ(Run(sheet,
                  [](COptionPropertySheet& s) {
                      ASSERT_TRUE(s.SetActivePage(2));
                      EXPECT_EQ(::IsDlgButtonChecked(s.StoragePage()->m_hWnd, 2056), BST_CHECKED);
                      ::CheckDlgButton(s.StoragePage()->m_hWnd, 2056, BST_UNCHECKED);
                      Press(s, IDOK);
                  }),
              IDOK);
    // Unchecking the box has to arrive in three places: the config object, the callback to the
    // workers, and the file on disk.
    EXPECT_EQ(m_ui.m_s3Https, 0);
    EXPECT_EQ(m_toldSecure, std::optional<bool>(false)) << "the transfer workers are told";
    const auto ini = settings_test::ReadWithConfigParser(m_ui.IniPath());
    EXPECT_EQ(ini.at("Main|s3https"), "0");
}

// Drives: C (the library's), D, E on a USB device, F with 1 GB free.
TEST_F(OptionSheetTest, TheLibraryPageOffersFixedDrivesWithRoomThatAreNotUsb) {
    ASSERT_TRUE(m_module);
    std::vector<std::string> offered;
    std::string selected;
    COptionPropertySheet sheet(m_context, nullptr);
    Run(sheet, [&](COptionPropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(2));
        CComboBox combo;
        combo.Attach(::GetDlgItem(s.LibraryPage()->m_hWnd, CLibraryOptionPage::kDriveCombo));
        // The texts are copied out while the sheet is up, since the combo box is destroyed with
        // it.
        for (int i = 0; i < combo.GetCount(); ++i)
            offered.push_back(combo.GetLBText(i));
        selected = combo.GetLBText(combo.GetCurSel());
        // Without Detach, the destructor of the local CComboBox would destroy the sheet's own
        // control.
        combo.Detach();
        Press(s, IDOK);
    });
    // Stops the test before the indexing below if the list is too short.
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(offered[0].substr(0, 4), "C: (");
    EXPECT_EQ(offered[1].substr(0, 4), "D: (");
    EXPECT_EQ(offered[0], "C: (20.00 GB Free)");
    for (const std::string& text : offered) {
        EXPECT_NE(text[0], 'E') << "a USB drive is not offered";
        EXPECT_NE(text[0], 'F') << "a drive with 1 GB or less free is not offered";
    }
    EXPECT_EQ(selected, offered[0]) << "the library's drive is selected";
    // A move begins by closing the library, so a count of 0 shows that none was started.
    EXPECT_EQ(m_host.closes, 0) << "OK on the current drive moves nothing";
}

TEST_F(OptionSheetTest, ChoosingAnotherDriveMovesTheLibraryBehindTheBusyPopup) {
    ASSERT_TRUE(m_module);
    // The row marks this database, so finding 7 on D later proves that the data moved and not just
    // that a new library was created. RunSqlite also captures error output, so an empty result
    // means both statements worked.
    ASSERT_EQ(RunSqlite(m_host.openedAt + "/mmdb", "CREATE TABLE moved(x); INSERT INTO moved VALUES(7);"),
              "");
    COptionPropertySheet sheet(m_context, nullptr);
    Run(sheet, [](COptionPropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(2));
        // Index 1 is D, the entry after the library's own drive. CB_SETCURSEL does not notify the
        // parent, so the test sends CBN_SELCHANGE itself; sending makes ChosenDrive current on the
        // next line.
        HWND combo = ::GetDlgItem(s.LibraryPage()->m_hWnd, CLibraryOptionPage::kDriveCombo);
        ::SendMessageA(combo, CB_SETCURSEL, 1, 0);
        ::SendMessageA(s.LibraryPage()->m_hWnd, WM_COMMAND,
                       MAKEWPARAM(CLibraryOptionPage::kDriveCombo, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(combo));
        EXPECT_EQ(s.LibraryPage()->ChosenDrive(), 'D');
        Press(s, IDOK);
    });
    // DoModal has returned, so the move is complete: the host names D, the row is readable there,
    // and the folder on C is gone.
    EXPECT_EQ(m_host.LibraryDrive(), 'D');
    EXPECT_EQ(RunSqlite(m_temp / "d/Vistrelle.dirs/.lib/mmdb", "SELECT x FROM moved;"), "7\n");
    EXPECT_FALSE(fs::exists(m_temp / "c/Vistrelle.dirs"));
}

}  // namespace
