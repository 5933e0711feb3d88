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

#include "cloud/account/CloudLibrarySession.h"
#include "cloud/s3/S3Status.h"
#include "cloud_ui/AccountPopupWnd.h"
#include "cloud_ui/InviteDlg.h"
#include "shell/skin/GraphStatic.h"

class MediaDb;

namespace cloud {
class CCloudWorker;
}  // namespace cloud

namespace cloud::ui {

inline constexpr const char* kTextTimeSkewed =
    "The request time-stamp is wrong. Please make sure your computer time is set correctly.";
inline constexpr const char* kTextEmptyPassword = "The password cannot be empty.";
// The window's title: the skin draws its own heading, the title names the window to the desktop.
inline constexpr const char* kLoginWindowTitle = "Sign in to Vistrelle Cloud";
inline constexpr const char* kTextAskRemember =
    "Are you sure you want to save your Password on this Computer?";

class CLoginWnd : public CAccountPopupWnd {
  public:
    static constexpr UINT kEmailBoxId = 512;
    static constexpr UINT kPasswordBoxId = 513;
    static constexpr UINT kLoginCommand = kActionCommand;
    static constexpr UINT kRegisterCommand = 103;
    static constexpr UINT kInviteCommand = 104;
    static constexpr UINT kRememberCommand = 105;

    // `library` receives the downloaded cloud library; `libraryUnsynced` tells whether the cloud library a
    // logout closes has changes not uploaded yet; the invite command's dialog opens contact pages with the
    // runner (none: its contact buttons stay disabled).
    CLoginWnd(MediaDb* library, UnsyncedQuery libraryUnsynced,
              CInviteDlg::ContactPageRunner runContactPage = {});
    ~CLoginWnd() override;

    // Modal over the owner at (x, y): 1 logged in, 2 closed, -1 when it could not be made.
    int Run(CWnd* owner, int x, int y, bool dimOwner);

    CSkinEdit& EmailBox() { return m_email; }
    CSkinEdit& PasswordBox() { return m_password; }
    bool RememberLogin() const { return m_remember; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnLogin();
    afx_msg void OnRegister();
    afx_msg void OnInvite();
    afx_msg void OnRememberClicked();
    afx_msg LRESULT OnLibraryDownloaded(WPARAM, LPARAM task);
    afx_msg LRESULT OnLinkClicked(WPARAM link, LPARAM);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CAccountTask> MakeTask() override;
    void OnTaskDone(WPARAM success, LPARAM refused) override;

  private:
    void CreateLinks();
    // Logout at the start of an attempt; false when an unsynced library could not be moved aside.
    bool LogoutForAttempt();
    bool StartLibraryDownload();
    void ShowFailure();
    void SaveLoginSettings();
    std::string TrimmedEmail();

    MediaDb* m_library;
    UnsyncedQuery m_libraryUnsynced;
    CInviteDlg::ContactPageRunner m_runContactPage;
    std::unique_ptr<CCloudWorker> m_download;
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
// (centred on it, kept on the screen). `dimOwner` lays the grey overlay over the owner while it runs. The
// login window's invite dialog opens contact pages with the runner; its logout keeps a cloud library that
// `libraryUnsynced` says has changes not uploaded yet.
int EnsureLogin(CWnd* owner, MediaDb* library, const UnsyncedQuery& libraryUnsynced, bool dimOwner,
                const CInviteDlg::ContactPageRunner& runContactPage);

// Where a popup of that size at (x, y) lies when moved left or up to stay on the screen, never above or left
// of its origin; and the same for one centred on the owner's rectangle.
CPoint KeptOnScreen(int x, int y, int width, int height);
CPoint CentredOnScreen(const CRect& owner, int width, int height);

}  // namespace cloud::ui
