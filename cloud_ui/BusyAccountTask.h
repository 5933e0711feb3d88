// One account task run under the busy popup "zemhouse" over an account window or dialog: the popup's start
// message starts the task, the task's result ends the popup with 1 (success) or 2, and Escape in the popup
// (its cancel message) ends it with 3, after which the task is stopped and deleted and the input queued
// meanwhile is dropped. The window forwards the three messages here.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Afx.h"

class CTipPopupWnd;

namespace cloud {
class CAccountTask;
}  // namespace cloud

namespace cloud::ui {

class BusyAccountTask {
  public:
    static constexpr int kCancelled = 3;
    using TaskMaker = std::function<std::unique_ptr<CAccountTask>()>;

    BusyAccountTask();
    ~BusyAccountTask();
    BusyAccountTask(const BusyAccountTask&) = delete;
    BusyAccountTask& operator=(const BusyAccountTask&) = delete;

    // Runs the popup over the window until it ends: its end code (3 or negative when cancelled).
    int Run(CWnd& window, TaskMaker make);
    static bool Cancelled(int code) { return code == kCancelled || code < 0; }

    // The window's handlers of WM_TIPPOPUP_START, WM_TIPPOPUP_CANCEL and WM_ACCOUNT_TASK_DONE (the last
    // keeps the flags and ends the popup with 1 or 2).
    void OnPopupStart();
    void OnPopupCancel() { End(kCancelled); }
    void OnTaskDone(WPARAM success, LPARAM refused);
    void End(int code);

    CTipPopupWnd* Popup() const { return m_popup; }
    CAccountTask* Task() const { return m_task.get(); }
    void DropTask();
    bool Succeeded() const { return m_success; }
    bool Refused() const { return m_refused; }
    void SetSucceeded(bool success) { m_success = success; }

  private:
    TaskMaker m_make;
    std::unique_ptr<CAccountTask> m_task;
    CTipPopupWnd* m_popup = nullptr;
    bool m_success = false;
    bool m_refused = false;
};

}  // namespace cloud::ui
