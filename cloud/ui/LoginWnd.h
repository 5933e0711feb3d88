// The cloud login window (skin container "login", section "main"): the e-mail and password boxes, the
// remember-password check and the links to the password dialogs. A login runs the login task under the busy
// popup, then downloads the account's cloud library database and opens it as the cloud library; the window
// ends with 1 once a user is logged in and with 2 when it is closed, which logs out.
//
// Every attempt starts with a logout; a cloud library with changes not yet uploaded is moved aside then, and
// the user is told where it went, never dropped.
#pragma once

#include <memory>
#include <string>

#include "cloud/s3/S3Status.h"
#include "shell/skin/GraphStatic.h"
#include "shell/skin/SkinEdit.h"
#include "shell/skin/SkinPopupWnd.h"

class CTipPopupWnd;
class MediaDb;

namespace cloud {
class CAccountTask;
class CCloudWorker;
}  // namespace cloud

namespace cloud::ui {

inline constexpr const char* kTextTimeSkewed =
    "The request time-stamp is wrong. Please make sure your computer time is set correctly.";
inline constexpr const char* kTextBadEmail = "The email address is not valid.";
inline constexpr const char* kTextEmptyPassword = "The password cannot be empty.";
inline constexpr const char* kTextAskRemember =
    "Are you sure you want to save your Password on this Computer?";

// A non-empty text that is one whole e-mail address: letters, digits, "_", "." and "-" before one "@";
// letters, digits and "-", a ".", then letters, digits, "-" and ".".
bool IsValidEmail(const std::string& text);

class CLoginWnd : public CSkinPopupWnd {
  public:
    static constexpr UINT kEmailBoxId = 512;
    static constexpr UINT kPasswordBoxId = 513;
    static constexpr UINT kCloseCommand = 101;
    static constexpr UINT kLoginCommand = 102;
    static constexpr UINT kRegisterCommand = 103;
    static constexpr UINT kInviteCommand = 104;
    static constexpr UINT kRememberCommand = 105;

    // `library` receives the downloaded cloud library (may be null in tests of the boxes alone).
    explicit CLoginWnd(MediaDb* library);
    ~CLoginWnd() override;

    // Modal over the owner at (x, y): 1 logged in, 2 closed, -1 when it could not be made.
    int Run(CWnd* owner, int x, int y, bool dimOwner);

    CSkinEdit& EmailBox() { return m_email; }
    CSkinEdit& PasswordBox() { return m_password; }
    bool RememberLogin() const { return m_remember; }
    // The busy popup while an attempt runs (tests end it).
    CTipPopupWnd* BusyPopup() const { return m_busy; }
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnClose();
    afx_msg void OnLogin();
    afx_msg void OnRegister() {}
    afx_msg void OnInvite() {}
    afx_msg void OnRememberClicked();
    afx_msg LRESULT OnPopupStart(WPARAM, LPARAM);
    afx_msg LRESULT OnPopupCancel(WPARAM, LPARAM);
    afx_msg LRESULT OnAccountTaskDone(WPARAM success, LPARAM);
    afx_msg LRESULT OnLibraryDownloaded(WPARAM, LPARAM task);
    afx_msg LRESULT OnLinkClicked(WPARAM link, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    bool CreateBoxes();
    void CreateLinks();
    // Logout at the start of an attempt; false when an unsynced library could not be moved aside.
    bool LogoutForAttempt();
    bool StartLibraryDownload();
    void EndBusy(int code);
    void ShowFailure();
    void SaveLoginSettings();
    std::string TrimmedEmail();
    int Message(const std::string& text, UINT type);

    MediaDb* m_library;
    CFont m_titleFont;
    std::unique_ptr<CAccountTask> m_task;
    std::unique_ptr<CCloudWorker> m_download;
    CTipPopupWnd* m_busy = nullptr;
    bool m_success = false;
    s3::S3Status m_storageStatus = s3::S3Status::OK;
    std::string m_error;
    bool m_remember = false;
    std::string m_rememberedEmail;
    std::string m_rememberedPassword;
    CSkinEdit m_email;
    CSkinEdit m_password;
    CHyperLink m_forgotLink;
    CHyperLink m_changeLink;
};

// 1 when a user is logged in afterwards: at once when one is, else after the login window ran over the owner
// (centred on it, kept on the screen). `dimOwner` lays the grey overlay over the owner while it runs.
int EnsureLogin(CWnd* owner, MediaDb* library, bool dimOwner);

}  // namespace cloud::ui
