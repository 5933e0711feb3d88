/*
 * Collects and checks the data for a new account, then registers it under the busy popup.
 * OnRegister stores the checked texts in members, MakeTask builds the task from those members, and
 * after a result of 1 the caller reads the e-mail and password from the same place. While the
 * popup is up, both the close and the register command are ignored, so the window cannot end or
 * start a second task under a running one.
 */
#include "cloud_ui/RegisterWnd.h"

#include "cloud/account/AccountTask.h"
#include "cloud/client/S3Storage.h"
#include "shell/app/SiteSettings.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"

namespace cloud::ui {
namespace {

constexpr int kMaxEmail = 127;
constexpr int kMaxNickname = 96;
// Matches the limit of the change password dialog, so a password entered here also fits there.
constexpr int kMaxPassword = 100;

}  // namespace

BEGIN_MESSAGE_MAP(CRegisterWnd, CAccountPopupWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_COMMAND(CRegisterWnd::kCloseCommand, OnClose)
ON_COMMAND(CRegisterWnd::kRegisterCommand, OnRegister)
END_MESSAGE_MAP()

CRegisterWnd::CRegisterWnd(std::string email)
    : CAccountPopupWnd("register", kRegisterClasses), m_emailText(std::move(email)) {}

CRegisterWnd::~CRegisterWnd() {
    m_busyTask.DropTask();
}

// All four boxes are required: if one cannot be made, -1 makes the creation of the window fail.
// The links are optional and do not affect the result.
int CRegisterWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    SetRoundedRegion(4, SkinWidth(), m_hWnd, SkinHeight(), FALSE);
    if (!CreateBox("Rect_Email", m_email, kEmailBoxId, 0, kMaxEmail) ||
        !CreateBox("Rect_Name", m_nickname, kNicknameBoxId, 0, kMaxNickname) ||
        !CreateBox("Rect_Password", m_password, kPasswordBoxId, ES_PASSWORD, kMaxPassword) ||
        !CreateBox("Rect_Password2", m_confirm, kConfirmBoxId, ES_PASSWORD, kMaxPassword))
        return -1;
    m_email.SetWindowText(m_emailText.c_str());
    CreateLinks();
    m_email.SetFocus();
    return 0;
}

void CRegisterWnd::CreateLinks() {
    const LOGFONTA font = VerdanaFont(-10, FW_NORMAL);
    for (auto [link, rectName, text, key] :
         {std::tuple{&m_help, "Rect_Help", "? Help Center", "HelpRegister"},
          std::tuple{&m_privacy, "Rect_Privacy", "Privacy Policy", "PrivacyPolicy"}}) {
        // A skin without this rectangle simply gets no such link.
        const CRect rect = ItemRect(rectName);
        if (rect.IsRectEmpty()) continue;
        link->m_format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        if (!link->Create(text, this, rect)) continue;
        link->SetLogFont(font);
        link->SetUrl(ReadSiteText(key, "").c_str());
    }
}

// The base class paints the skin first, so the controls are invalidated afterwards to be drawn on
// top. The handle test covers links that were not created.
void CRegisterWnd::OnPaint() {
    CSkinPopupWnd::OnPaint();
    for (CWnd* control :
         std::initializer_list<CWnd*>{&m_email, &m_nickname, &m_password, &m_confirm, &m_help, &m_privacy})
        if (control->m_hWnd) control->Invalidate();
}

void CRegisterWnd::OnClose() {
    if (BusyPopup()) return;
    // Leaving without an account drops the storage's own credentials; a successful registration
    // ends in OnRegister and keeps them.
    if (CS3Storage* storage = CS3Storage::Current()) storage->ClearOwnCredentials();
    EndModalLoop(2);
}

// Checks run from the top box down and stop at the first failure, with a balloon at the box
// concerned. E-mail and nickname lose their surrounding blanks before the check, but the password
// is taken exactly as typed, since blanks may belong to it.
void CRegisterWnd::OnRegister() {
    if (BusyPopup()) return;
    m_emailText = TrimBlanks(m_email.GetWindowText());
    if (!IsValidEmail(m_emailText)) {
        Balloon(kTextBadEmail, "Email error", m_email);
        return;
    }
    m_nicknameText = TrimBlanks(m_nickname.GetWindowText());
    if (m_nicknameText.size() < kMinNickname) {
        Balloon(kTextShortNickname, "Nickname error", m_nickname);
        return;
    }
    // Shows the user the trimmed nickname that will be registered.
    m_nickname.SetWindowText(m_nicknameText.c_str());
    m_passwordText = m_password.GetWindowText();
    if (m_passwordText.size() < kMinPassword) {
        Balloon(kTextShortPassword, "Password error", m_password);
        return;
    }
    if (m_confirm.GetWindowText() != m_passwordText) {
        Balloon(kTextPasswordMismatch, "Password error", m_confirm);
        return;
    }
    if (!StartStorage()) return;
    if (BusyAccountTask::Cancelled(RunBusyTask())) return;
    if (m_busyTask.Succeeded()) {
        EndModalLoop(1);
        return;
    }
    const std::string text = m_busyTask.Task() ? m_busyTask.Task()->ErrorText() : std::string();
    // A refusal concerns the address, so its text appears at the e-mail box; other errors get a
    // message box. The window stays open in both cases, with the entries kept.
    if (m_busyTask.Refused()) {
        Balloon(text.c_str(), "Email error", m_email);
    } else if (!text.empty()) {
        Message(text, MB_OK | MB_ICONERROR);
    }
}

std::unique_ptr<CAccountTask> CRegisterWnd::MakeTask() {
    auto task = std::make_unique<CAccountTask>(CAccountTask::kRegister);
    task->email = m_emailText;
    task->password = m_passwordText;
    task->nickname = m_nicknameText;
    task->resultWindow = m_hWnd;
    return task;
}

}  // namespace cloud::ui
