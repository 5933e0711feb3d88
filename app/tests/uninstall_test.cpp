// The removal deletes only what the program made, after both confirmations; every folder is checked first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/MessageBox.h"
#include "shell/app/AppFolders.h"
#include "shell/app/MyApp.h"
#include "shell/app/Uninstall.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Makes missing parent folders first, since an ofstream does not create them; an existing file is
// cut to the single "x".
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Each test gets its own temporary tree in which drive C is the user's home folder and drive D a
// separate folder, so removals run on real files without leaving it.
class UninstallTest : public ::testing::Test {
  protected:
    UninstallTest() {
        fs::create_directories(Home());
        fs::create_directories(m_dir / "drive-d");
    }
    fs::path Home() const { return m_dir / "home/home"; }

    // Must stay the first member: the two environment settings below build their values from it,
    // and members are initialised in declaration order.
    test_support::TempDir m_dir{"uninstall"};
    test_support::ScopedEnv m_vistrelleHome{"VISTRELLE_HOME", m_dir / "home"};
    test_support::ScopedEnv m_drives{"VISTRELLE_DRIVES",
                                     "C=" + (m_dir / "home/home") + ";D=" + (m_dir / "drive-d")};
};

TEST_F(UninstallTest, OnlyFoldersThatTheProgramMadeMayBeDeleted) {
    fs::create_directories(m_dir / "home/config/Vistrelle");
    fs::create_directories(m_dir / "drive-d/Vistrelle.dirs/.lib");
    fs::create_directories(m_dir / "elsewhere/Vistrelle");
    // The link and its target both bear the expected name, so a comparison of names alone would
    // let it through.
    fs::create_directory_symlink(m_dir / "elsewhere/Vistrelle", m_dir.File("Vistrelle"));
    struct Case {
        std::string path;
        // The last path component the caller expects, compared apart from the path itself.
        const char* name;
        bool deletable;
    };
    // The home folder and its parent are both called "home" and are passed with that name, so the
    // name cannot be what refuses them. The trailing slash case matters because std::filesystem
    // gives such a path an empty filename.
    const Case cases[] = {
        {m_dir / "home/config/Vistrelle", "Vistrelle", true},
        {m_dir / "drive-d/Vistrelle.dirs/.lib", ".lib", true},
        {m_dir / "home/config/Vistrelle/", "Vistrelle", true},
        {"", "Vistrelle", false},
        {"/", "Vistrelle", false},
        {"/.", "", false},
        {Home().string(), "home", false},  // the home folder itself
        {m_dir / "home", "home", false},   // a folder that holds it
        {m_dir / "home/config", "config", true},
        {m_dir / "home/config", "Vistrelle", false},  // not the name the program gives it
        {m_dir / "home/config/Missing/Vistrelle", "Vistrelle", false},
        {"relative/Vistrelle", "Vistrelle", false},
        {m_dir.File("Vistrelle"), "Vistrelle", false},  // a link to a folder elsewhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsDeletableProgramFolder(c.path, c.name), c.deletable);
    }
}

TEST_F(UninstallTest, DeletesOnlyTheProgramsFiles) {
    const fs::path common = m_dir / "home/config/Vistrelle";
    const fs::path user = m_dir / "home/data/Vistrelle";
    const fs::path drive = m_dir / "drive-d/Vistrelle.dirs";
    for (const char* name : {"Main.ini", "Option.ini", "vistrelle.key", "blank.htm", "notes.txt"})
        Touch(common / name);
    // Has a settings file's extension but sits in a subfolder, so it shows that the deletion in
    // the common folder does not reach down by extension.
    Touch(common / "keep/inner.ini");
    Touch(user / "web/webdb");
    Touch(drive / ".lib/mmdb");
    Touch(drive / ".lib/thumbdb");
    Touch(drive / ".lib/mine/photo.jpg");
    Touch(drive / ".cache/a");
    Touch(drive / ".update/p");
    Touch(drive / "other/kept");

    // The result counts refused folders: 0 here, as all four are accepted even though some of
    // their content stays.
    EXPECT_EQ(
        DeleteProgramFolders({(drive / ".lib").string(), common.string(), user.string(), drive.string()}), 0);
    EXPECT_FALSE(fs::exists(common / "Main.ini"));
    EXPECT_FALSE(fs::exists(common / "vistrelle.key"));
    EXPECT_FALSE(fs::exists(common / "blank.htm"));
    EXPECT_TRUE(fs::exists(common / "notes.txt"));
    EXPECT_TRUE(fs::exists(common / "keep/inner.ini"));
    EXPECT_FALSE(fs::exists(user));
    EXPECT_FALSE(fs::exists(drive / ".lib/mmdb"));
    EXPECT_TRUE(fs::exists(drive / ".lib/mine/photo.jpg"));  // a folder the program did not make
    EXPECT_FALSE(fs::exists(drive / ".cache"));
    EXPECT_FALSE(fs::exists(drive / ".update"));
    EXPECT_TRUE(fs::exists(drive / "other/kept"));
}

TEST_F(UninstallTest, RefusedTargetsAreLeftAlone) {
    // These files bear names the program uses, so they survive only if a refused folder is left
    // before its content is looked at.
    Touch(Home() / "Main.ini");
    Touch(Home() / "photo.jpg");
    Touch(m_dir / "drive-d/mmdb");
    EXPECT_EQ(DeleteProgramFolders({m_dir / "drive-d", Home().string(), m_dir / "home", "/"}), 4);
    EXPECT_TRUE(fs::exists(Home() / "Main.ini"));
    EXPECT_TRUE(fs::exists(Home() / "photo.jpg"));
    EXPECT_TRUE(fs::exists(m_dir / "drive-d/mmdb"));
}

// The application object's removal branch with its two questions.
class RemovalApp : public CMyApp {
  public:
    // The tests call RunUninstall directly, so the command line and both folders are set here. The
    // folders are looked up at construction, which therefore has to happen while the fixture's
    // environment is in force.
    explicit RemovalApp(int dialogAnswer) : m_dialogAnswer(dialogAnswer) {
        SetCommandLine({"Uninstall"});
        m_commonDataFolder = GetCommonDataFolder();
        m_userDataFolder = GetUserDataFolder();
    }

  protected:
    int AskToDeleteLibrary() override { return m_dialogAnswer; }

  private:
    int m_dialogAnswer;
};

TEST_F(UninstallTest, BothQuestionsMustBeAnsweredYes) {
    const fs::path common = m_dir / "home/config/Vistrelle";
    const fs::path library = m_dir / "drive-d/Vistrelle.dirs/.lib";
    struct Case {
        int dialog;
        int messageBox;
        bool deleted;
    };
    // In the first two cases one answer agrees and the other declines, so either refusal alone
    // must keep the library.
    for (const Case& c : {Case{IDCANCEL, IDYES, false}, Case{IDOK, IDNO, false}, Case{IDOK, IDYES, true}}) {
        SCOPED_TRACE(std::to_string(c.dialog) + " " + std::to_string(c.messageBox));
        Touch(library / "mmdb");
        Touch(common / "Option.ini");
        // Opening the file again replaces the "x"; Touch was needed for the folder.
        std::ofstream(common / "Option.ini") << "[Library]\nDriver=68\n";
        platform::ScriptMessageBoxAnswers({c.messageBox});
        RemovalApp app(c.dialog);
        // True means the start was a removal request, even when the user declined it.
        EXPECT_TRUE(app.RunUninstall());
        // Drops an answer that was not used, so that it cannot reach the next case.
        platform::ClearMessageBoxScript();
        EXPECT_EQ(fs::exists(library / "mmdb"), !c.deleted);
        if (!c.deleted) {
            std::ifstream main(common / "Main.ini");
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            const std::string text((std::istreambuf_iterator<char>(main)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("UpdateVersion=0"), std::string::npos) << text;
        }
    }
}

TEST_F(UninstallTest, WithoutTheWordNothingIsAsked) {
    RemovalApp app(IDOK);
    // Replaces the word set by the constructor. The dialog would answer IDOK, so the false result
    // comes from the argument: a path ending in the word is not the word.
    app.SetCommandLine({"/pictures/Uninstall"});
    EXPECT_FALSE(app.RunUninstall());
}

}  // namespace
