// The manual update check's window: "Check for Vistrelle update ..." with the busy animation while a new
// check-mode worker (one attempt, reporting to this window) asks the update service; Stop ends the check.
// Ends with 1 when the check succeeded, 3 when it failed (the worker's status tells why), 2 when stopped.
#pragma once

#include <memory>

#include "update/UpdateChecker.h"
#include "update/UpdatePopupWnd.h"

class CUpdateTipsWnd : public CUpdatePopupWnd {
  public:
    static constexpr int kWidth = 260;

    // The worker slot it fills (the frame's: the worker stays after the check for the download).
    CUpdateTipsWnd(std::unique_ptr<CUpdateChecker>& worker, UpdateEndpoint endpoint);

    int Run(CWnd* owner);

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg LRESULT OnTipStart(WPARAM, LPARAM);
    afx_msg LRESULT OnCheckDone(WPARAM status, LPARAM);
    afx_msg void OnStop();
    DECLARE_MESSAGE_MAP()

  private:
    std::unique_ptr<CUpdateChecker>& m_worker;
    UpdateEndpoint m_endpoint;
};
