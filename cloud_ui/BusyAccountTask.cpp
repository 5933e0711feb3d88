/*
 * Runs one account task while a modal popup holds the user. Run shows the popup and returns its
 * end code; in between, OnPopupStart makes and starts the task, and OnTaskDone or a cancel ends
 * the popup through End. After a run that was not cancelled the task stays, so the caller can
 * still read it through Task.
 */
#include "cloud_ui/BusyAccountTask.h"

#include "cloud/account/AccountTask.h"
#include "shell/popups/TipPopupWnd.h"

namespace cloud::ui {
namespace {

constexpr const char* kBusyAnimation = "zemhouse";

// Keyboard and mouse input queued while the popup ran is not meant for the window.
void DropQueuedInput() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (::PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

}  // namespace

// The constructor and destructor are defined here because the header only declares CAccountTask,
// and unique_ptr needs the full type to delete it.
BusyAccountTask::BusyAccountTask() = default;

BusyAccountTask::~BusyAccountTask() = default;

void BusyAccountTask::DropTask() {
    m_task.reset();
}

int BusyAccountTask::Run(CWnd& window, TaskMaker make) {
    m_success = false;
    m_refused = false;
    m_task.reset();
    m_make = std::move(make);
    CTipPopupWnd popup;
    // If the popup's image cannot be loaded this stays -1, which Cancelled treats as a cancelled
    // run.
    int result = -1;
    if (popup.LoadImage(kBusyAnimation)) {
        // Set only while the modal loop runs, so End does nothing outside it. The popup is a
        // local, and the pointer must not outlive it.
        m_popup = &popup;
        result = popup.DoModal(&window, window.m_hWnd, FALSE);
        m_popup = nullptr;
    }
    // Drops whatever the maker captured, such as the window's pointer.
    m_make = nullptr;
    if (Cancelled(result)) {
        m_task.reset();
        DropQueuedInput();
    }
    return result;
}

void BusyAccountTask::OnPopupStart() {
    m_task = m_make ? m_make() : nullptr;
    // Without a started task no result would ever come, so the popup is ended here as a failure.
    if (!m_task || !m_task->Start()) End(2);
}

void BusyAccountTask::OnTaskDone(WPARAM success, LPARAM refused) {
    m_success = success != 0;
    m_refused = refused != 0;
    End(m_success ? 1 : 2);
}

void BusyAccountTask::End(int code) {
    if (m_popup) m_popup->EndModalLoop(code);
}

}  // namespace cloud::ui
