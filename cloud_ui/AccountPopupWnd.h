// The common part of the skinned account windows (login and register): boxes placed on skin rectangles,
// Enter and Esc as the window's action and close commands, a drag by the background, and one account task
// run under the busy popup (BusyAccountTask).
#pragma once

#include <memory>
#include <string>

#include "cloud_ui/BusyAccountTask.h"
#include "shell/skin/SkinEdit.h"
#include "shell/skin/SkinPopupWnd.h"

namespace cloud {
class CAccountTask;
}  // namespace cloud

namespace cloud::ui {

inline constexpr const char* kTextBadEmail = "The email address is not valid.";

// A non-empty text that is one whole e-mail address: letters, digits, "_", "." and "-" before one "@";
// letters, digits and "-", a ".", then letters, digits, "-" and ".".
bool IsValidEmail(const std::string& text);
// The text without blanks at either end.
std::string TrimBlanks(const std::string& text);
// Verdana at the height and weight.
LOGFONTA VerdanaFont(int height, int weight);

class CAccountPopupWnd : public CSkinPopupWnd {
  public:
    static constexpr UINT kCloseCommand = 101;
    static constexpr UINT kActionCommand = 102;
    static constexpr int kBusyCancelled = BusyAccountTask::kCancelled;

    CAccountPopupWnd(const char* container, const SkinElementClass* classes);
    ~CAccountPopupWnd() override;

    // The busy popup while a task runs (tests end it).
    CTipPopupWnd* BusyPopup() const { return m_busyTask.Popup(); }
    // Enter runs the action command and Esc the close command.
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    // Runs the task MakeTask gives under the busy popup: the popup's end code. A cancelled run (3 or
    // negative) has stopped and deleted the task and dropped the input queued meanwhile.
    int RunBusyTask();
    virtual std::unique_ptr<CAccountTask> MakeTask() = 0;
    // The task's result: by default the flags are kept and the popup ends with 1 or 2.
    virtual void OnTaskDone(WPARAM success, LPARAM refused);
    void EndBusy(int code) { m_busyTask.End(code); }

    // An edit on the named skin rectangle, with the boxes' font; false when it cannot be made.
    bool CreateBox(const char* rectName, CSkinEdit& edit, UINT id, DWORD style, int limit);
    // The named skin rectangle in client coordinates; empty when the skin has none.
    CRect ItemRect(const char* name) const;
    // Starts the storage client under the wait cursor; tells the user and returns false when it cannot.
    bool StartStorage();
    int Message(const std::string& text, UINT type);
    void Balloon(const char* text, const char* title, CWnd& box);

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnPopupStart(WPARAM, LPARAM);
    afx_msg LRESULT OnPopupCancel(WPARAM, LPARAM);
    afx_msg LRESULT OnAccountTaskDone(WPARAM success, LPARAM refused);
    DECLARE_MESSAGE_MAP()

    BusyAccountTask m_busyTask;
    CFont m_titleFont;
};

}  // namespace cloud::ui
