// The small account dialogs: resetting a forgotten password (template 1026) and changing the password
// (template 1027), each running its account task under the busy popup for the e-mail the login window
// gives, and the account's plan and free cloud space (template 1038).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloud_ui/BusyAccountTask.h"
#include "platform/ui/Afx.h"

class MediaDb;

namespace cloud::ui {

inline constexpr const char* kTextSamePassword = "New password and old password are identical.";

// The dialogs' handling of the busy popup's and the task's messages.
class CAccountTaskDialog : public CDialog {
  public:
    CAccountTaskDialog(UINT templateId, CWnd* parent, std::string email);
    ~CAccountTaskDialog() override;

    const std::string& Email() const { return m_email; }
    bool Succeeded() const { return m_busyTask.Succeeded(); }
    CTipPopupWnd* BusyPopup() const { return m_busyTask.Popup(); }

  protected:
    afx_msg LRESULT OnPopupStart(WPARAM, LPARAM);
    afx_msg LRESULT OnPopupCancel(WPARAM, LPARAM);
    afx_msg LRESULT OnAccountTaskDone(WPARAM success, LPARAM refused);
    DECLARE_MESSAGE_MAP()

    int Message(const std::string& text);

    std::string m_email;
    BusyAccountTask m_busyTask;
};

class CForgotPWDlg : public CAccountTaskDialog {
  public:
    static constexpr UINT kTemplate = 1026;
    CForgotPWDlg(CWnd* parent, std::string email) : CAccountTaskDialog(kTemplate, parent, std::move(email)) {}

  protected:
    void OnOK() override;
};

class CChangePWDlg : public CAccountTaskDialog {
  public:
    static constexpr UINT kTemplate = 1027;
    static constexpr int kCurrentBox = 2050;
    static constexpr int kNewBox = 2051;
    static constexpr int kConfirmBox = 2052;
    static constexpr int kMinPassword = 6;

    CChangePWDlg(CWnd* parent, std::string email) : CAccountTaskDialog(kTemplate, parent, std::move(email)) {}

    // After OK: the password the account has now.
    const std::string& NewPassword() const { return m_newPassword; }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

  private:
    std::string BoxText(int id) const;
    void Balloon(const char* text, const char* title, int box);

    std::string m_newPassword;
};

// "%.1f MB" of the quota less what the cloud library holds, or "0 MB" when nothing is left.
std::string FreeCloudSpaceText(int32_t quotaMb, int64_t cloudBytes);

class CAccountDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1038;
    static constexpr int kPlanText = 2072;
    static constexpr int kFreeSpaceText = 2073;

    CAccountDlg(CWnd* parent, MediaDb* library) : CDialog(kTemplate, parent), m_library(library) {}

  protected:
    BOOL OnInitDialog() override;

  private:
    MediaDb* m_library;
};

}  // namespace cloud::ui
