/*
 * Runs the update as a chain of window messages inside one modal loop. OnCreate starts the worker,
 * whose progress messages add up the bytes and whose final message leads to unpacking and starting
 * the updater, all on the window's thread. After that either the updater's report or the watch
 * timer ends the loop. Each ending stores its details in members before Run returns, since the
 * caller reads the status and the closing flag afterwards.
 */
#include "update/PatchWnd.h"

#include <cstdio>

#include "platform/base/Handles.h"
#include "platform/base/Sync.h"
#include "update/PatchInstaller.h"
#include "update/UpdateVersion.h"

BEGIN_MESSAGE_MAP(CPatchWnd, CUpdatePopupWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_PATCH_PROGRESS, OnProgress)
ON_MESSAGE(WM_PATCH_DOWNLOADED, OnDownloaded)
ON_MESSAGE(WM_UPDATER_NOTIFY, OnUpdaterNotify)
ON_COMMAND(kStopCommand, OnStop)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kUpdaterWatch = 1;
constexpr UINT kUpdaterWatchMs = 500;
// A report the updater sent just before it ended may still be on its way through the frame.
constexpr int kReportGraceTicks = 2;

std::string PatchTitle(const std::string& newVersion) {
    std::string title = std::string("Vistrelle Update - From V") + kOwnVersion + " To V" + newVersion;
    if (title.size() > 149) title.resize(149);
    return title;
}

// Dispatches the thread's paint messages only, so the window stays drawn while it waits.
void DispatchPaints() {
    MSG msg;
    // Timer and button messages stay in the queue, so none of their handlers can run in the middle
    // of the step that is waiting.
    while (::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        ::DispatchMessageA(&msg);
}

}  // namespace

CPatchWnd::CPatchWnd(CUpdateChecker& worker, PatchSetup setup, const std::string& newVersion)
    : CUpdatePopupWnd(PatchTitle(newVersion), CRect(5, 6, 395, 23), CRect(20, 45, 390, 65), CPoint(30, 67)),
      m_worker(worker),
      m_setup(std::move(setup)) {}

CPatchWnd::~CPatchWnd() {
    if (m_updater) CloseHandle(m_updater);
    if (m_updaterThread) CloseHandle(m_updaterThread);
}

int CPatchWnd::Run(CWnd* owner) {
    return RunCentred(owner, kWidth, 230);
}

int CPatchWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CUpdatePopupWnd::OnCreate(cs) == -1) return -1;
    // The folder must exist before the worker starts to write into it. The set-up is done here and
    // not in the constructor because the worker needs the window's handle and refuses to start a
    // download without one.
    if (!MakePrivateFolder(m_setup.downloadFolder)) return -1;
    m_worker.SetMode(CUpdateChecker::kModeDownload);
    m_worker.SetNotifyWindow(m_hWnd);
    m_worker.SetAttempts(1);
    m_worker.SetDownloadFolder(m_setup.downloadFolder);
    if (!m_worker.Start() || !CreateParts("Download Patch...")) return -1;
    m_layout->FreeFileData();
    return 0;
}

LRESULT CPatchWnd::OnProgress(WPARAM bytes, LPARAM) {
    // Each message brings the bytes since the last one, not a total. With 1572864 of 3145728 bytes
    // the text reads 1.50/3.00MB; the second number is 0.00 until the size is known.
    m_downloaded += bytes;
    char text[96];
    std::snprintf(text, sizeof text, "Download Patch: %.2f/%.2fMB.",
                  static_cast<double>(m_downloaded) / 1048576.0,
                  static_cast<double>(m_worker.PackageSize()) / 1048576.0);
    SetStatusText(text);
    return 0;
}

void CPatchWnd::Fail(int status) {
    m_status = status;
    EndModalLoop(3);
}

LRESULT CPatchWnd::OnDownloaded(WPARAM status, LPARAM) {
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (status != 0) {
        Fail(static_cast<int>(status));
        return 0;
    }
    SetStatusText("Extracting data file ...");
    // The unpacking blocks this thread and cannot be stopped halfway, so the button is disabled
    // and the new text painted before it begins.
    if (CWnd* stop = CWnd::FromHandle(::GetDlgItem(m_hWnd, kStopCommand))) stop->EnableWindow(FALSE);
    DispatchPaints();
    if (UnpackVerifiedPackage(m_setup.downloadFolder, m_setup.publicKeyPath) != PatchStep::Done) {
        Fail(kUpdateLocalFailure);
        return 0;
    }
    SetStatusText("Updating ...");
    DispatchPaints();
    platform::StartedProcess started;
    if (StartUpdater(m_setup.downloadFolder, m_setup.notifySocket, m_setup.programFolder, started) !=
        PatchStep::Done) {
        Fail(kUpdateLocalFailure);
        return 0;
    }
    // From here this window owns both handles, and its destructor closes them.
    m_updater = started.process;
    m_updaterThread = started.thread;
    SetTimer(kUpdaterWatch, kUpdaterWatchMs);
    if (m_setup.frame) ::PostMessageA(m_setup.frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return 0;
}

void CPatchWnd::WaitForUpdater() {
    // Waits in slices of half a second so that the window is repainted between them.
    while (m_updater && WaitForSingleObject(m_updater, 500) == WAIT_TIMEOUT)
        DispatchPaints();
}

LRESULT CPatchWnd::OnUpdaterNotify(WPARAM code, LPARAM) {
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (code == kUpdaterCloseProgram) {
        // The caller uses this flag to leave the frame disabled, as the program is about to end;
        // the result is 1, as for a finished update.
        m_closingForUpdate = true;
        EndModalLoop(1);
        if (m_setup.closeForUpdate) m_setup.closeForUpdate();
        return 0;
    }
    if (m_setup.frame) ::PostMessageA(m_setup.frame, WM_SYSCOMMAND, SC_RESTORE, 0);
    if (code == kUpdaterFinished) {
        // The report comes from an updater that may still be running, so its end is awaited before
        // the window closes. OnTimer cannot fail the update meanwhile, because DispatchPaints does
        // not dispatch timer messages.
        WaitForUpdater();
        EndModalLoop(1);
    } else {
        Fail(kUpdateLocalFailure);
    }
    return 0;
}

void CPatchWnd::OnTimer(UINT_PTR id) {
    if (id != kUpdaterWatch || !m_updater || WaitForSingleObject(m_updater, 0) != WAIT_OBJECT_0) return;
    // The first two ticks that find the updater ended are let pass; the third, about a second
    // after the first, fails the update. A report arriving in between ends the loop the normal
    // way.
    if (++m_updaterEndedTicks <= kReportGraceTicks) return;
    KillTimer(kUpdaterWatch);
    if (m_setup.frame) ::PostMessageA(m_setup.frame, WM_SYSCOMMAND, SC_RESTORE, 0);
    Fail(kUpdateLocalFailure);
}

void CPatchWnd::OnStop() {
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    m_worker.Stop();
    EndModalLoop(2);
}
