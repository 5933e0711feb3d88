// The register window (skin container "register", section "main"): e-mail, nickname, password and its
// confirmation, a help link and a privacy link. Registering runs the register task (address check, then
// registration) under the busy popup; the window ends with 1 after a registration, whose e-mail and password
// the login window takes over, and with 2 when closed.
//
// The confirmation box has an id of its own (515): the password and its confirmation are two controls.
#pragma once

#include <memory>
#include <string>

#include "cloud_ui/AccountPopupWnd.h"
#include "shell/skin/GraphStatic.h"

namespace cloud::ui {

inline constexpr const char* kTextShortNickname = "Nickname should be more than 3 characters.";
inline constexpr const char* kTextShortPassword = "Password should be more than 6 characters.";
inline constexpr const char* kTextPasswordMismatch = "Password entries mismatch.";

class CRegisterWnd : public CAccountPopupWnd {
  public:
    static constexpr UINT kEmailBoxId = 512;
    static constexpr UINT kPasswordBoxId = 513;
    static constexpr UINT kNicknameBoxId = 514;
    static constexpr UINT kConfirmBoxId = 515;
    static constexpr UINT kRegisterCommand = kActionCommand;
    static constexpr int kMinNickname = 3;
    static constexpr int kMinPassword = 6;

    explicit CRegisterWnd(std::string email);
    ~CRegisterWnd() override;

    // After 1: what was registered.
    const std::string& Email() const { return m_emailText; }
    const std::string& Password() const { return m_passwordText; }

    CSkinEdit& EmailBox() { return m_email; }
    CSkinEdit& NicknameBox() { return m_nickname; }
    CSkinEdit& PasswordBox() { return m_password; }
    CSkinEdit& ConfirmBox() { return m_confirm; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnRegister();
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CAccountTask> MakeTask() override;

  private:
    void CreateLinks();

    std::string m_emailText;
    std::string m_passwordText;
    std::string m_nicknameText;
    CSkinEdit m_email;
    CSkinEdit m_nickname;
    CSkinEdit m_password;
    CSkinEdit m_confirm;
    CHyperLink m_help;
    CHyperLink m_privacy;
};

}  // namespace cloud::ui
