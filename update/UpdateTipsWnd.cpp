/*
 * Runs one manual check inside a modal window. Creating the window makes its parts, the
 * animation's start message then starts a new worker, and the worker's done message or the Stop
 * button ends the modal loop. The worker sits in the caller's slot, so it outlives the window
 * after a finished check.
 */
#include "update/UpdateTipsWnd.h"

BEGIN_MESSAGE_MAP(CUpdateTipsWnd, CUpdatePopupWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_TIPPOPUP_START, OnTipStart)
ON_MESSAGE(WM_UPDATE_CHECK_DONE, OnCheckDone)
ON_COMMAND(kStopCommand, OnStop)
END_MESSAGE_MAP()

CUpdateTipsWnd::CUpdateTipsWnd(std::unique_ptr<CUpdateChecker>& worker, UpdateEndpoint endpoint)
    : CUpdatePopupWnd("Vistrelle Update", CRect(5, 3, 255, 23), CRect(20, 40, 250, 60), CPoint(30, 62)),
      m_worker(worker),
      m_endpoint(std::move(endpoint)) {}

int CUpdateTipsWnd::Run(CWnd* owner) {
    return RunCentred(owner, kWidth, 200);
}

int CUpdateTipsWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CUpdatePopupWnd::OnCreate(cs) == -1) return -1;
    // The animation's start (WM_TIPPOPUP_START) starts the check.
    if (!CreateParts("Check for Vistrelle update ...")) return -1;
    m_layout->FreeFileData();
    return 0;
}

LRESULT CUpdateTipsWnd::OnTipStart(WPARAM, LPARAM) {
    m_worker = std::make_unique<CUpdateChecker>(m_endpoint);
    m_worker->SetMode(CUpdateChecker::kModeCheck);
    m_worker->SetAttempts(1);
    m_worker->SetNotifyWindow(m_hWnd);
    // Without a running worker no done message would come, so the window ends here.
    if (!m_worker->Start()) EndModalLoop(3);
    return 0;
}

LRESULT CUpdateTipsWnd::OnCheckDone(WPARAM status, LPARAM) {
    EndModalLoop(status == 0 ? 1 : 3);
    return 0;
}

void CUpdateTipsWnd::OnStop() {
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // Stopped before it is freed; the caller's slot is left empty.
    if (m_worker) m_worker->Stop();
    m_worker.reset();
    EndModalLoop(2);
}
