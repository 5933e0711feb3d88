// update: the main frame's side of updating, through CUpdateController (update).
#include <ctime>

#include "frame/DragLoaderPause.h"
#include "frame/MainFrame.h"
#include "frame/WebDbReminder.h"
#include "platform/base/MessageBox.h"
#include "shell/app/AppFolders.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MyApp.h"
#include "shell/app/SingleInstance.h"
#include "update/PackageSignature.h"
#include "update/UpdateController.h"

namespace {

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

void CMyFrameWnd::StartUpdateChecks() {
    // The controller is made once; later calls reuse it and just start another automatic check.
    if (!m_update) {
        UpdateSettings settings;
        settings.endpoint = ProgramUpdateEndpoint();
        settings.mainIni = GetIniPath("Main.ini", true, true);
        settings.patch.downloadFolder = m_app.m_libraryFolder + "/.update";
        settings.patch.publicKeyPath = GetProgramFilePath(kUpdatePublicKeyName);
        settings.patch.notifySocket = GetInstancePaths().socket;
        settings.patch.programFolder = GetProgramFilePath("");
        // The window handle is copied here, so the frame's window must exist before the first
        // call.
        settings.patch.frame = m_hWnd;
        // Requesting the exit before the close makes ClosesToTray false, so the close is not taken
        // as hiding to the tray. It is posted so that the updater's call can return first.
        settings.patch.closeForUpdate = [this] {
            RequestExit();
            PostMessage(WM_SYSCOMMAND, SC_CLOSE);
        };
        settings.showTrayBalloon = [this](const std::string& text) { ShowTrayBalloon(text); };
        // The pause gets a test of the library shown as well as the worker's switch, so the
        // library is looked up when needed and not fixed at this moment.
        settings.pauseThumbnails = CloudLibraryLoaderPause(
            [] { return IsCloudLibraryShown(); }, [this](bool pause) { return PauseThumbWorker(pause); });
        m_update = std::make_unique<CUpdateController>(*this, std::move(settings));
    }
    m_update->StartAutomaticCheck(Now());
}

void CMyFrameWnd::OnCheckForUpdate() {
    // Until StartUpdateChecks has made the controller, the command does nothing.
    if (!m_update) return;
    // The controller supplies the question and the frame shows it; only Yes counts as consent, so
    // closing the box declines.
    m_update->RunManualCheck(Now(), [this](const std::string& question) {
        return MessageBoxA(m_hWnd, question.c_str(), "Vistrelle Update", MB_YESNO | MB_ICONINFORMATION) ==
               IDYES;
    });
}

LRESULT CMyFrameWnd::OnUpdateCheckDone(WPARAM status, LPARAM) {
    if (m_update) m_update->OnAutomaticCheckDone(static_cast<int>(status), Now());
    return 0;
}

// The popup's address arrives as a number and is only compared, never followed, so a popup that is
// already gone does no harm. The test for zero keeps an empty message from matching a notice that
// does not exist.
LRESULT CMyFrameWnd::OnTipPopupClicked(WPARAM, LPARAM popup) {
    if (m_update && popup && popup == reinterpret_cast<LPARAM>(m_update->Notice()))
        m_update->StartPatchDownload(Now());
    // cloud transfers: a click on the cloud library reminder uploads the library.
    if (m_webDbReminder && popup && popup == reinterpret_cast<LPARAM>(m_webDbReminder->Popup())) SyncWebDb();
    return 0;
}

LRESULT CMyFrameWnd::OnUpdaterNotify(WPARAM code, LPARAM) {
    // Updater messages that arrive without a controller are dropped.
    if (m_update) m_update->OnUpdaterNotify(code);
    return 0;
}
