/*
 * Ties the update steps to the main frame: a quiet scheduled check, a check the user asks for, and
 * the download that may follow. One worker serves them all; it is kept after a check because the
 * download needs its result, and is dropped when the download ends. While a modal window runs the
 * frame is disabled, and the entry points use that to refuse a second run. Thumbnail work is
 * paused around the windows and resumed by whoever paused it.
 */
#include "update/UpdateController.h"

#include "core/services/IniSettings.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "shell/popups/TipPopupWnd.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateTipsWnd.h"

namespace {

constexpr const char* kCaption = "Vistrelle Update";
constexpr const char* kNoConnection = "Could not connect to server, please check your internet connection.";

}  // namespace

CUpdateController::CUpdateController(CWnd& frame, UpdateSettings settings)
    : m_frame(frame), m_settings(std::move(settings)) {}

CUpdateController::~CUpdateController() {
    Stop();
    RemoveNotice();
}

std::int64_t CUpdateController::LastCheck() const {
    return ReadIniInt64("LastCheckUpdate", m_settings.mainIni.c_str());
}

void CUpdateController::SetLastCheck(std::int64_t value) {
    WriteIniInt64(m_settings.mainIni.c_str(), "LastCheckUpdate", value);
}

bool CUpdateController::StartAutomaticCheck(std::int64_t now) {
    int days =
        static_cast<int>(GetPrivateProfileIntA("Main", "UpdateCheckDays", 3, m_settings.mainIni.c_str()));
    // Zero or a negative number in the settings would make no sensible interval, so it counts as
    // the default of 3 days.
    if (days <= 0) days = 3;
    // A worker left from an earlier check also blocks a new automatic one, as its result may still
    // be wanted for the download.
    if (m_worker || !IsUpdateCheckDue(now, LastCheck(), days)) return false;
    m_worker = std::make_unique<CUpdateChecker>(m_settings.endpoint);
    m_worker->SetMode(CUpdateChecker::kModeCheck);
    m_worker->SetAttempts(2);
    m_worker->SetNotifyWindow(m_frame.GetSafeHwnd());
    if (m_worker->Start()) return true;
    // Dropped so that a later call can try again instead of finding a worker that never ran.
    m_worker.reset();
    return false;
}

void CUpdateController::OnAutomaticCheckDone(int status, std::int64_t now) {
    // RunManualCheck may have dropped the worker while its message was still in the queue.
    if (!m_worker) return;
    const UpdateCheckResult& result = m_worker->Result();
    const AutomaticCheckOutcome outcome = DecideAutomaticCheck(status, result, now);
    if (outcome.lastCheck) SetLastCheck(*outcome.lastCheck);
    if (outcome.offer) ShowNotice(result);
}

void CUpdateController::ShowNotice(const UpdateCheckResult& result) {
    // Built at the first offer and reused after that. It is stored in the member last, so a failed
    // creation leaves no half-made notice and the next offer tries again.
    if (!m_notice) {
        auto notice = std::make_unique<CTipPopupWnd>();
        notice->m_clickable = TRUE;
        if (!notice->LoadImage("zemnewarrival") ||
            !notice->Create(0, 0, &m_frame, m_frame.GetSafeHwnd(), WS_EX_LAYERED, WS_POPUP | WS_CHILD, FALSE))
            return;
        notice->SetTipText(UpdateNoticeText(result, true).c_str());
        CRect frame;
        m_frame.GetWindowRect(&frame);
        CRect own;
        notice->GetWindowRect(&own);
        // Puts the notice in the frame's lower right corner: with a right edge at 1000 and a width
        // of 200 it starts at 798.
        notice->SetWindowPos(nullptr, frame.right - own.Width() - 2, frame.bottom - own.Height(), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_notice = std::move(notice);
    }
    // A balloon beside a hidden frame would hang in empty space, so the tray shows the text
    // instead.
    if (m_frame.IsWindowVisible()) {
        m_notice->ShowBalloon();
    } else {
        m_notice->ShowWindow(SW_HIDE);
        if (m_settings.showTrayBalloon) m_settings.showTrayBalloon(UpdateNoticeText(result, false));
    }
}

void CUpdateController::RemoveNotice() {
    if (m_notice && m_notice->GetSafeHwnd()) m_notice->DestroyWindow();
    m_notice.reset();
}

bool CUpdateController::PauseThumbnails() {
    // True just when a callback exists and reports the pause as made. ResumeThumbnails relies on
    // this: it calls the callback without testing it, and does not undo a pause that was not this
    // caller's.
    return m_settings.pauseThumbnails && m_settings.pauseThumbnails(true);
}

void CUpdateController::ResumeThumbnails(bool paused) {
    if (paused) m_settings.pauseThumbnails(false);
}

void CUpdateController::Tell(const char* text, UINT icon) {
    MessageBoxA(m_frame.GetSafeHwnd(), text, kCaption, MB_OK | icon);
}

void CUpdateController::RunManualCheck(std::int64_t now, const std::function<bool(const std::string&)>& ask) {
    if (!m_frame.IsWindowEnabled()) return;
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (m_worker) m_worker->Stop();
    m_worker.reset();
    RemoveNotice();
    const bool paused = PauseThumbnails();
    int windowResult;
    {
        // The worker pointer is empty here and is handed over for the window to fill. If it is
        // still empty after Run, the check counts as a local failure.
        CUpdateTipsWnd tips(m_worker, m_settings.endpoint);
        windowResult = tips.Run(&m_frame);
    }
    if (!m_frame.IsWindowEnabled()) m_frame.EnableWindow(TRUE);
    ::BringWindowToTop(m_frame.GetSafeHwnd());
    const int status = m_worker ? m_worker->Status() : kUpdateLocalFailure;
    // A copy, because StartPatchDownload below replaces the worker's job and then destroys the
    // worker.
    const UpdateCheckResult result = m_worker ? m_worker->Result() : UpdateCheckResult{};
    const ManualCheckOutcome outcome = DecideManualCheck(windowResult, status, result, now);
    if (outcome.lastCheck) SetLastCheck(*outcome.lastCheck);
    switch (outcome.step) {
        case ManualCheckStep::AskToUpdate:
            // Without an `ask` function nobody can agree, so nothing is downloaded.
            if (ask && ask(UpdateQuestionText(result))) StartPatchDownload(now);
            break;
        case ManualCheckStep::UpdateWithoutAsking:
            StartPatchDownload(now);
            break;
        case ManualCheckStep::NoUpdate:
            Tell("No software updates available now.", MB_ICONINFORMATION);
            break;
        case ManualCheckStep::NoConnection:
            Tell(kNoConnection, MB_ICONERROR);
            break;
        case ManualCheckStep::NoNewVersion:
            Tell("No new version is detected.", MB_ICONINFORMATION);
            break;
        case ManualCheckStep::Nothing:
            break;
    }
    ResumeThumbnails(paused);
}

int CUpdateController::StartPatchDownload(std::int64_t now) {
    if (!m_worker || !m_frame.IsWindowEnabled()) return -1;
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (!m_worker->Stop()) return -1;  // a stop already under way
    RemoveNotice();
    const bool paused = PauseThumbnails();
    // Read before the window opens: its OnCreate starts the worker again, which replaces the job
    // holding the version.
    const std::string version = m_worker->Result().version.value_or("");
    int result;
    int status;
    bool closing;
    {
        CPatchWnd patch(*m_worker, m_settings.patch, version);
        // Points at a local object, so it is set just for the length of Run; OnUpdaterNotify uses
        // it to reach the window while the modal loop is running.
        m_patch = &patch;
        result = patch.Run(&m_frame);
        m_patch = nullptr;
        status = patch.Status();
        closing = patch.ClosingForUpdate();
    }
    // A stopped download, result 2, gets neither a message nor a new check time, so the next
    // automatic check comes no later than before.
    if (result == 3 && status != 0) {
        MessageBoxA(nullptr,
                    IsNoNetworkStatus(status)
                        ? kNoConnection
                        : "The update could not be installed. Please restart Vistrelle to try again.",
                    kCaption, MB_OK);
    } else if (result == 1) {
        SetLastCheck(now);
    }
    // When the program closes for the update, the frame stays disabled and this pause is not
    // lifted, so no new work begins on the way out.
    if (!closing) {
        if (!m_frame.IsWindowEnabled()) m_frame.EnableWindow(TRUE);
        ::BringWindowToTop(m_frame.GetSafeHwnd());
        ResumeThumbnails(paused);
    }
    m_worker->Stop();
    // The patch window held a reference to the worker, so it had to be gone first. Another
    // download needs a new check.
    m_worker.reset();
    return result;
}

void CUpdateController::OnUpdaterNotify(WPARAM code) {
    // A report that arrives while no patch window is open is dropped. SendMessage returns after
    // the window has handled the report.
    if (m_patch && m_patch->GetSafeHwnd()) m_patch->SendMessage(WM_UPDATER_NOTIFY, code, 0);
}

void CUpdateController::Stop() {
    // The worker object stays, so its result can still be read after the stop.
    if (m_worker) m_worker->Stop();
}
