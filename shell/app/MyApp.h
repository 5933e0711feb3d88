// The application object: the process-wide state of the program (data folders, skin folder, library folder,
// language module, settings records, library totals, the main frame), its start-up, the one-instance rule,
// the removal branch, and the teardown in a fixed order. Exactly one exists while the program runs; main()
// makes it and runs AfxWinMain.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/items/MediaObjectMaker.h"
#include "platform/base/Types.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"
#include "shell/app/CommandLine.h"
#include "shell/app/ImportService.h"
#include "shell/app/OptionConfig.h"
#include "shell/app/SingleInstance.h"

class CDIB;
class ExitSignals;
class CUIConfig;
class CrashHandler;
class MediaDb;

// Exit codes of a start that ends before the message loop.
inline constexpr int kExitStartFailed = 1;
inline constexpr int kExitOtherInstanceSilent = 1;
inline constexpr int kExitOtherInstanceStaysOpen = 100;

class CMyApp : public CWinApp {
  public:
    // Without the import's services (tests of the shell): the library start-up and the crash callback do
    // without them, and deliberately no media object is a video (the players are above the shell).
    CMyApp();
    // The media object maker is the one the program made at start; the frame hands it to the panes.
    CMyApp(ImportServices import, MediaObjectMaker mediaObjects);
    ~CMyApp() override;
    CMyApp(const CMyApp&) = delete;
    CMyApp& operator=(const CMyApp&) = delete;

    // The program's arguments (argv without the program name); set before AfxWinMain.
    void SetCommandLine(const std::vector<std::string>& arguments);
    const CommandLine& GetCommandLine() const { return m_commandLine; }
    // The watcher of the exit signals, told the main window once it exists.
    void SetExitSignals(ExitSignals* signals) { m_exitSignals = signals; }

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The pre-dispatch observers (balloon tips) see the message first.
    BOOL PreTranslateMessage(MSG* msg) override;

    // 1 when another instance runs and this one must end (after handing over its command line), else 0.
    BOOL CheckSingleInstance();
    // Hands this instance's own command line to its own frame: -1 without a main window, 1 when posted, else
    // 0.
    int ForwardCommandLine();
    BOOL LoadLanguageModule();
    // 1 when the command line asked for the removal (done or refused): the process ends.
    BOOL RunUninstall();
    BOOL StartLibrary();
    BOOL StartServices();
    BOOL OpenLibraryDatabases();
    BOOL ReopenLibrary();
    // Reads Main.ini into the settings record the program keeps until its end.
    void LoadUIConfig();

    // The common (1) or per-user (0) data folder joined with the name, or the bare name without inFolder.
    std::string GetIniPath(const char* fileName, BOOL common, BOOL inFolder) const;
    // String `id` of the language module into `buffer` (260 bytes) or, when null, into one shared buffer;
    // empty when missing. Returns the buffer.
    const char* LoadResString(UINT id, char* buffer = nullptr) const;
    // "<skin folder>/<name>.bi" as a picture; null when missing.
    std::unique_ptr<CDIB> LoadSkinImage(const char* name) const;

    // Ends the services in the teardown order. Runs once (ExitInstance, or the destructor when start-up
    // failed).
    void Shutdown();

    // The main frame's window once it exists (the frame is Part of frame).
    CWnd* MainFrame() const { return m_pMainWnd; }
    // The one tooltip control of the program (always tip, no prefix, automatic delay 700 ms, tips up to 32000
    // pixels wide), made over the owner and handed to the skin library for the tips of all skinned controls.
    // Null when it could not be made.
    CToolTipCtrl* CreateSharedToolTip(CWnd* owner);
    // Takes the tooltip back from the skin library and destroys it.
    void DestroySharedToolTip();
    CToolTipCtrl* SharedToolTip() const { return m_toolTip.get(); }
    CUIConfig* UIConfig() const { return m_uiConfig.get(); }
    COptionConfig& OptionConfig() { return m_optionConfig; }
    const MediaObjectMaker& MediaObjects() const { return m_mediaObjects; }
    int ExitCode() const { return m_exitCode; }

    std::string m_commonDataFolder;
    std::string m_userDataFolder;
    std::string m_skinFolder;
    std::string m_libraryFolder;
    HINSTANCE m_resourceModule = nullptr;
    int m_languageIndex = 0;  // 0 "en"; nothing changes it
    // Library totals of the status line.
    int m_photoCount = 0;
    int m_videoCount = 0;
    std::int64_t m_totalFileSize = 0;
    BOOL m_trayStart = 0;
    BOOL m_initialViewPending = 1;

    // How long a second instance waits for the running one to answer, and for it to close for the removal.
    std::chrono::milliseconds m_forwardPatience{5000};
    std::chrono::milliseconds m_closePatience{2000};

  protected:
    // Creates the main frame, makes it m_pMainWnd and shows it; false when its creation failed. The program's
    // own application object (app/) makes the frame of frame; tests make theirs.
    virtual bool CreateMainFrame();
    // The removal's first question (dialog 1009): IDOK to delete the library.
    virtual int AskToDeleteLibrary();

  private:
    void MakeDataFolders();
    void ShowLostThumbnails(std::size_t count);

    CommandLine m_commandLine;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<CUIConfig> m_uiConfig;
    COptionConfig m_optionConfig;
    std::unique_ptr<CrashHandler> m_crashHandler;
    std::unique_ptr<CToolTipCtrl> m_toolTip;
    MediaDb* m_library = nullptr;
    const ImportServices m_import;
    const MediaObjectMaker m_mediaObjects;
    bool m_importAcquired = false;  // the import manager was acquired at library start-up
    ExitSignals* m_exitSignals = nullptr;
    bool m_shutDown = false;
    int m_exitCode = 0;
};

// The running application object, or null.
CMyApp* GetMyApp();
