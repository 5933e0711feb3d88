/*
 * Takes the process from start to end: data folders, the one-instance lock, the language module
 * and skin folder, the removal branch, settings, the main frame, and a single teardown.
 * InitInstance runs these steps in that order; a step that ends the start returns FALSE and leaves
 * the reason in m_exitCode. It does not open the library itself: StartLibrary does, by starting
 * the crash handler, reading the options that decide the library folder and then opening the
 * databases there. Shutdown releases only what was reached, so it also fits a start that stopped
 * halfway.
 */
#include "shell/app/MyApp.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "core/db/BlackList.h"
#include "core/db/CppSQLite3.h"
#include "core/db/MediaDb.h"
#include "core/services/MyError.h"
#include "media/image/ImgBlock.h"
#include "platform/base/Files.h"
#include "platform/base/Folders.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/base/Resources.h"
#include "platform/base/StartupTrace.h"
#include "platform/ui/Messaging.h"
#include "shell/app/AppFolders.h"
#include "shell/app/ExitSignals.h"
#include "shell/app/LibraryFolder.h"
#include "shell/app/SamplePictures.h"
#include "shell/app/SiteSettings.h"
#include "shell/app/SystemUtilities.h"
#include "shell/app/UIConfig.h"
#include "shell/app/Uninstall.h"
#include "shell/crash/CrashCallback.h"
#include "shell/crash/CrashHandler.h"
#include "shell/crash/RawBlackList.h"
#include "shell/popups/PreDispatch.h"
#include "shell/skin/SkinImage.h"
#include "shell/skin/SkinStrings.h"

namespace {

constexpr const char* kAppTitle = "Vistrelle";

constexpr const char* kLanguageCodes[] = {"en", "chs", "cht", "jpn"};
constexpr std::size_t kResStringSize = 260;
constexpr UINT kUninstallDialog = 1009;

constexpr const char* kInstanceSilentText =
    "Vistrelle is already running but does not answer. Wait a moment and try again, or end the running "
    "Vistrelle and start it anew.";
constexpr const char* kInstanceStaysOpenText =
    "Vistrelle is still running and could not be closed. Close it, then remove Vistrelle again.";
constexpr const char* kDeleteLibraryQuestion =
    "Are you sure you want to delete the Vistrelle library which stores the imported media's metadata and "
    "tag organization?";

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

bool IsFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace

// Null both when there is no application object and when it is of another class, so callers must
// test the result.
CMyApp* GetMyApp() {
    return dynamic_cast<CMyApp*>(AfxGetApp());
}

CMyApp::CMyApp() : CMyApp(ImportServices{}, MediaObjectMaker::WithoutVideo()) {}

CMyApp::CMyApp(ImportServices import, MediaObjectMaker mediaObjects)
    : CWinApp(kAppTitle), m_import(import), m_mediaObjects(std::move(mediaObjects)) {}

CMyApp::~CMyApp() {
    Shutdown();
}

void CMyApp::SetCommandLine(const std::vector<std::string>& arguments) {
    m_commandLine = ParseCommandLine(arguments);
}

// When the common folder cannot be made, both members name the per-user folder. The fallback
// copies only the path, so the per-user folder has to be created after it.
void CMyApp::MakeDataFolders() {
    m_commonDataFolder = GetCommonDataFolder();
    m_userDataFolder = GetUserDataFolder();
    if (!platform::CreateFolderChain(m_commonDataFolder)) m_commonDataFolder = m_userDataFolder;
    platform::CreateFolderChain(m_userDataFolder);
}

BOOL CMyApp::InitInstance() {
    MakeDataFolders();
    // The lock comes before the language module, the removal and the settings, so a second
    // instance ends without touching them.
    if (CheckSingleInstance()) return FALSE;
    if (!LoadLanguageModule()) {
        std::fprintf(stderr,
                     "vistrelle: the language module or the skin folder is missing beside the program\n");
        m_exitCode = kExitStartFailed;
        return FALSE;
    }
    // Needs the lock, because it deletes folders a running instance would be using, and the
    // language module, because its first question is a resource dialog.
    if (RunUninstall()) return FALSE;
    m_trayStart = m_commandLine.tray ? 1 : 0;
    LoadUIConfig();
    startup_trace::Mark("settings-loaded");
    // A frame that reports false and one that throws end the same way. m_pMainWnd is cleared in
    // both cases, because creation may have set it before failing, and the test below relies on
    // it.
    try {
        if (!CreateMainFrame()) m_pMainWnd = nullptr;
    } catch (const EMyError& error) {
        error.ShowMessage(nullptr, "Warning");
        m_pMainWnd = nullptr;
    }
    if (!m_pMainWnd) {
        m_exitCode = kExitStartFailed;
        return FALSE;
    }
    // The listener thread has been running since the lock was taken. A request that came in
    // meanwhile waits for this window, so it is set as soon as the frame exists.
    m_instance->SetTargetWindow(m_pMainWnd->GetSafeHwnd());
    if (m_exitSignals) m_exitSignals->SetTargetWindow(m_pMainWnd->GetSafeHwnd());
    // Only posts a message, so the frame acts on it once the message loop runs.
    ForwardCommandLine();
    return TRUE;
}

// TRUE from an observer ends the message here: neither the base class translation nor the normal
// dispatch sees it.
BOOL CMyApp::PreTranslateMessage(MSG* msg) {
    if (msg && RunPreDispatchObservers(*msg)) return TRUE;
    return CWinApp::PreTranslateMessage(msg);
}

// The base class result is dropped in favour of m_exitCode, which carries the code set while
// starting.
int CMyApp::ExitInstance() {
    Shutdown();
    CWinApp::ExitInstance();
    return m_exitCode;
}

// Returns 0 only with the lock held, so m_instance is then listening for later starts. NotRunning
// leads to a second try; if that also finds nobody yet cannot take the lock, the loop runs out and
// the start ends with the message below.
BOOL CMyApp::CheckSingleInstance() {
    const InstancePaths paths = GetInstancePaths();
    m_instance = std::make_unique<SingleInstance>(paths);
    // A running instance that ends while this one asks frees the lock: try once more then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_instance->TryAcquire()) return 0;
        const bool removal = m_commandLine.uninstall;
        const ForwardResult result =
            ForwardToRunningInstance(paths, m_commandLine, removal, m_forwardPatience);
        if (result == ForwardResult::NotRunning) continue;
        if (removal) {
            // The running instance was asked to close for exit; the removal goes on once it has.
            if (result == ForwardResult::Delivered && m_instance->AcquireWithin(m_closePatience)) return 0;
            // Reached when the running instance gave no answer and also when it answered but kept
            // the lock for m_closePatience. Nothing has been deleted yet.
            MessageBoxA(nullptr, kInstanceStaysOpenText, kAppTitle, MB_OK | MB_ICONWARNING);
            m_exitCode = kExitOtherInstanceStaysOpen;
            return 1;
        }
        // The other instance has taken over the command line, so this start counts as a success.
        if (result == ForwardResult::Delivered) {
            m_exitCode = 0;
            return 1;
        }
        break;
    }
    // Never ended from here: it may hold unsaved work or be stopped by a debugger.
    MessageBoxA(nullptr, kInstanceSilentText, kAppTitle, MB_OK | MB_ICONWARNING);
    m_exitCode = kExitOtherInstanceSilent;
    return 1;
}

// Posts the same message and ForwardedCommand that SingleInstance::Serve posts for a later start,
// so the frame handles both alike. PostOwned is given the ownership; for any other kind nothing is
// posted and the command is freed on return.
int CMyApp::ForwardCommandLine() {
    CWnd* frame = m_pMainWnd;
    if (!frame || !::IsWindow(frame->GetSafeHwnd())) return -1;
    const HWND window = frame->GetSafeHwnd();
    auto command = std::make_unique<ForwardedCommand>(
        ForwardedCommand{m_commandLine.path, m_commandLine.device, m_commandLine.event});
    switch (m_commandLine.kind) {
        case CommandLine::Kind::ImportPath:
            return platform::ui::PostOwned(window, WM_FORWARD_COMMANDLINE, kForwardedPath, std::move(command))
                       ? 1
                       : 0;
        case CommandLine::Kind::DeviceEvent:
            return platform::ui::PostOwned(window, WM_FORWARD_COMMANDLINE, kForwardedDevice,
                                           std::move(command))
                       ? 1
                       : 0;
        default:
            return 0;
    }
}

// The language code prefixes both names: index 0 loads "enRES" and looks for the folder "enUI"
// beside the program. Both must be there. Without the folder the module is freed again, so a
// non-null m_resourceModule means that both were found.
BOOL CMyApp::LoadLanguageModule() {
    const std::string code = kLanguageCodes[m_languageIndex];
    m_resourceModule = LoadLibraryA((code + "RES").c_str());
    if (!m_resourceModule) return 0;
    m_skinFolder = GetProgramFilePath((code + "UI").c_str());
    if (!IsFolder(m_skinFolder)) {
        FreeLibrary(m_resourceModule);
        m_resourceModule = nullptr;
        return 0;
    }
    AfxSetResourceHandle(m_resourceModule);
    return 1;
}

int CMyApp::AskToDeleteLibrary() {
    CDialog dialog(kUninstallDialog);
    return static_cast<int>(dialog.DoModal());
}

// Returns 1 after a refusal too, so a start for removal never goes on to the main frame. The
// second question appears only after IDOK in the dialog, and its default button is No, so pressing
// Enter there keeps the library.
BOOL CMyApp::RunUninstall() {
    if (!m_commandLine.uninstall) return 0;
    const bool confirmed =
        AskToDeleteLibrary() == IDOK && MessageBoxA(nullptr, kDeleteLibraryQuestion, kAppTitle,
                                                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    if (!confirmed) {
        WritePrivateProfileStringA("Main", "UpdateVersion", "0", GetIniPath("Main.ini", 1, 1).c_str());
        return 1;
    }
    // StartLibrary has not run in this branch and m_optionConfig is still empty, so the drive is
    // read straight from Option.ini.
    const int drive = GetPrivateProfileIntA("Library", "Driver", 0, GetIniPath("Option.ini", 1, 1).c_str());
    UninstallTargets targets;
    targets.libraryFolder = DriveDataDir(kLibraryFolderName, drive);
    targets.commonDataFolder = m_commonDataFolder;
    targets.userDataFolder = m_userDataFolder;
    targets.driveDataFolder = DriveDataDir(nullptr, drive);
    DeleteProgramFolders(targets);
    return 1;
}

bool CMyApp::CreateMainFrame() {
    return false;  // the program's application object (app/) makes the main frame, which hosts the panes
}

BOOL CMyApp::StartServices() {
    if (m_uiConfig) m_uiConfig->LoadStartupSettings();
    const std::string support =
        m_uiConfig ? m_uiConfig->m_supportEmail : ReadSiteText("supportemail", kDefaultSupportEmail);
    // crash: the reporter program beside this one; the black list is added once the library start-up made it.
    crash::PrepareCrashCallback("", GetProgramFilePath(crash::kReporterProgramName),
                                m_import.findCrashingFile);
    // Made after the callback has been prepared, so the handler never runs without the reporter's
    // path.
    m_crashHandler = std::make_unique<CrashHandler>(support, crash::ProgramCrashCallback);
    return 1;
}

// A step that fails returns 0 at once and undoes nothing. Shutdown later releases the import and
// the library according to m_importAcquired and m_library.
BOOL CMyApp::StartLibrary() {
    if (!StartServices()) return 0;
    if (!CheckColorDepth()) return 0;
    m_library = MediaDb::Acquire();
    m_library->SetBlackList(std::make_unique<CBlackList>(m_commonDataFolder + "/BlackList.ini"));
    crash::PrepareCrashCallback(m_library->GetBlackList()->IniPath(),
                                GetProgramFilePath(crash::kReporterProgramName), m_import.findCrashingFile);
    crash::BlackListUnreadableRawFiles(m_library->GetBlackList()->IniPath());
    if (m_import.acquire) m_import.acquire();
    // Set even when there is no acquire function; Shutdown tests the release function separately.
    m_importAcquired = true;
    if (!m_optionConfig.Load(*m_library)) return 0;
    // The drive is kept as a character code, so 'D' is 68 and 0 means none chosen. A stored drive
    // on which the folder cannot be made falls back to the same choice as no drive at all.
    if (m_optionConfig.m_driveLetter >= 1) {
        if (!CreateDriveDataDir(kLibraryFolderName, m_libraryFolder, m_optionConfig.m_driveLetter))
            ChooseLibraryDrive(m_libraryFolder);
    } else {
        ChooseLibraryDrive(m_libraryFolder);
    }
    startup_trace::Mark("library-chosen");
    const BOOL opened = OpenLibraryDatabases();
    startup_trace::Mark("library-open");
    return opened;
}

BOOL CMyApp::OpenLibraryDatabases() {
    const std::string mmdb = m_libraryFolder + "/mmdb";
    const std::string sampleFolder = GetProgramFilePath("sample");
    bool sample = false;
    // Only a folder without an mmdb is filled from the sample. The TRUE makes CopyFileA fail
    // rather than overwrite, so an existing library stays as it is. The files must be in place
    // before Open below.
    if (!IsFile(mmdb) && IsFile(GetProgramFilePath("mmdb.ori")) && IsFolder(sampleFolder) &&
        CopyFileA(GetProgramFilePath("mmdb.ori").c_str(), mmdb.c_str(), TRUE)) {
        CopyFileA(GetProgramFilePath("thumbdb.ori").c_str(), (m_libraryFolder + "/thumbdb").c_str(), TRUE);
        // Tests for the file rather than the copy's result, so a thumbdb that was already there
        // counts as well.
        sample = IsFile(m_libraryFolder + "/thumbdb");
    }
    if (!m_library || !m_library->Open(m_libraryFolder.c_str())) return 0;
    ShowLostThumbnails(m_library->LostThumbnails().size());
    if (sample) {
        // The library names the user's copy of the pictures, never the program folder.
        const std::string pictures = CopySamplePictures(sampleFolder, SamplePicturesFolder());
        // Points path row 1 of the sample database at the folder returned above. %Q adds the
        // quotes and doubles any inside, so a folder named it's becomes 'it''s' and does not end
        // the SQL text early. With "or ignore", a row that would break a unique constraint is left
        // unchanged.
        try {
            CppSQLite3Format sql;
            m_library->GetConnection(FALSE)->Execute(
                sql.Format("update or ignore Tbl_Path set path_name=%Q where path_id=1;", pictures.c_str()));
        } catch (const CppSQLite3Exception&) {
            // The sample pictures are then shown as missing; the library itself is sound.
        }
    }
    return 1;
}

void CMyApp::ShowLostThumbnails(std::size_t count) {
    if (count == 0) return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "The thumbnail file of the library was missing or damaged and has been made anew. The "
                  "thumbnails of %zu media are made again when they are shown.",
                  count);
    MessageBoxA(nullptr, text, kAppTitle, MB_OK | MB_ICONINFORMATION);
}

void CMyApp::LoadUIConfig() {
    m_uiConfig = std::make_unique<CUIConfig>(m_skinFolder);
}

// Closes the databases before working out the folder again, so m_libraryFolder can follow a
// changed drive letter. Whether the web database had a connection is noted first, and it is
// reopened only in that case. A failure in between returns 0 without bringing the databases back.
BOOL CMyApp::ReopenLibrary() {
    if (!m_library) return 0;
    m_library->Close();
    const bool web = m_library->GetConnection(TRUE) != nullptr;
    if (web) m_library->CloseWebDatabase();
    if (!CreateDriveDataDir(kLibraryFolderName, m_libraryFolder, m_optionConfig.m_driveLetter)) return 0;
    if (!m_library->Open(m_libraryFolder.c_str())) return 0;
    return web ? m_library->OpenWebDatabase() : 1;
}

std::string CMyApp::GetIniPath(const char* fileName, BOOL common, BOOL inFolder) const {
    return ::GetIniPath(fileName, common != 0, inFolder != 0);
}

const char* CMyApp::LoadResString(UINT id, char* buffer) const {
    // Holds one text at a time: the next call without a buffer overwrites it, so copy the result
    // before loading another string.
    static char shared[kResStringSize];
    char* target = buffer ? buffer : shared;
    // Emptied first, so a missing module or string yields "" and not the previous text.
    target[0] = '\0';
    if (m_resourceModule) LoadStringA(m_resourceModule, id, target, static_cast<int>(kResStringSize));
    return target;
}

std::unique_ptr<CDIB> CMyApp::LoadSkinImage(const char* name) const {
    return LoadSkinImageFrom(m_skinFolder, name);
}

// The order matters: the import stops before the library it writes to closes, and the library
// closes before the instance lock is given up.
void CMyApp::Shutdown() {
    if (m_shutDown) return;
    // Set before the work starts, so a second call returns at once.
    m_shutDown = true;
    DestroySharedToolTip();
    if (m_exitSignals) m_exitSignals->SetTargetWindow(nullptr);
    if (m_importAcquired) {
        m_importAcquired = false;
        if (m_import.release) m_import.release();  // stops a running import before the library closes
    }
    // Non-null only after StartLibrary acquired it, which keeps Acquire and Release balanced.
    if (m_library) {
        m_library = nullptr;
        MediaDb::Release();  // closes the databases at the count of 0
    }
    // Gives up the lock. A waiting instance can start only from here on, when this one has
    // released the databases.
    m_instance.reset();
    if (m_resourceModule) {
        // The handle is withdrawn before the module is freed, or later resource lookups would use
        // an unloaded module. A handle that someone else has set is left alone.
        if (AfxGetResourceHandle() == m_resourceModule) AfxSetResourceHandle(nullptr);
        FreeLibrary(m_resourceModule);
        m_resourceModule = nullptr;
    }
    // Null when the start ended before LoadUIConfig, as for a second instance or a removal, so
    // those save no settings.
    if (m_uiConfig) {
        m_uiConfig->Save();
        m_uiConfig.reset();
    }
    // Goes last, so the handler stays in place during the steps above.
    m_crashHandler.reset();
}

// An earlier tip is destroyed first, and the new one is stored and shared only after Create has
// succeeded. On failure there is therefore no shared tip, not a half-made one.
CToolTipCtrl* CMyApp::CreateSharedToolTip(CWnd* owner) {
    constexpr int kAutomaticDelay = 700;
    constexpr int kMaxTipWidth = 32000;
    DestroySharedToolTip();
    auto tip = std::make_unique<CToolTipCtrl>();
    // The window layer's tips neither slide nor fade in.
    if (!tip->Create(owner, TTS_ALWAYSTIP | TTS_NOPREFIX)) return nullptr;
    tip->SendMessage(TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    tip->SetDelayTime(TTDT_AUTOMATIC, kAutomaticDelay);
    m_toolTip = std::move(tip);
    SetSharedToolTip(m_toolTip.get());
    return m_toolTip.get();
}

void CMyApp::DestroySharedToolTip() {
    if (!m_toolTip) return;
    // The skin library must lose the pointer before the window and the object behind it go away.
    SetSharedToolTip(nullptr);
    m_toolTip->DestroyWindow();
    m_toolTip.reset();
}
