/*
 * Logs the user into the cloud account and fetches the cloud library, which together count as one
 * login. OnLogin logs out the old session, checks the boxes and runs the account task under a busy
 * popup; OnTaskDone then starts the library download, and OnLibraryDownloaded opens the result and
 * ends the popup. Only then is m_busyTask marked as succeeded, and OnLogin saves the settings or
 * shows the failure left in m_storageStatus and m_error. The window ends with 1 when logged in and
 * 2 when closed. Registering, inviting and the password dialogs run modally from here and may fill
 * the boxes.
 */
#include "cloud_ui/LoginWnd.h"

#include <algorithm>

#include "cloud/account/AccountTask.h"
#include "cloud/account/CloudLibrarySession.h"
#include "cloud/account/LoginProfile.h"
#include "cloud/account/SavedPassword.h"
#include "cloud/client/AccountInfo.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "cloud_ui/InviteDlg.h"
#include "cloud_ui/PasswordDialogs.h"
#include "cloud_ui/RegisterWnd.h"
#include "platform/ui/Messaging.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"

namespace cloud::ui {
namespace {

constexpr int kMaxEmail = 127;
constexpr int kMaxPassword = 100;
constexpr int kLinkGap = 20;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes must be compared first: this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Limits the position so that the window fits the primary screen: x 1800 with width 300 on a 1920
// wide screen becomes 1620. The 0 is applied last, so a window larger than the screen still shows
// its top left corner.
CPoint KeptOnScreen(int x, int y, int width, int height) {
    return CPoint(std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width)),
                  std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height)));
}

// Works from the owner's rectangle: left 100, width 800 and a window 300 wide give 100 + 250 =
// 350. An owner partly off the screen does not take the window with it.
CPoint CentredOnScreen(const CRect& owner, int width, int height) {
    return KeptOnScreen(owner.left + (owner.Width() - width) / 2, owner.top + (owner.Height() - height) / 2,
                        width, height);
}

BEGIN_MESSAGE_MAP(CLoginWnd, CAccountPopupWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_COMMAND(CLoginWnd::kCloseCommand, OnClose)
ON_COMMAND(CLoginWnd::kLoginCommand, OnLogin)
ON_COMMAND(CLoginWnd::kRegisterCommand, OnRegister)
ON_COMMAND(CLoginWnd::kInviteCommand, OnInvite)
ON_COMMAND(CLoginWnd::kRememberCommand, OnRememberClicked)
ON_MESSAGE(WM_TRANSFER_ITEM_DONE, OnLibraryDownloaded)
ON_MESSAGE(WM_SKIN_NOTIFY, OnLinkClicked)
END_MESSAGE_MAP()

CLoginWnd::CLoginWnd(MediaDb* library, UnsyncedQuery libraryUnsynced,
                     CInviteDlg::ContactPageRunner runContactPage)
    : CAccountPopupWnd("login", kLoginClasses),
      m_library(library),
      m_libraryUnsynced(std::move(libraryUnsynced)),
      m_runContactPage(std::move(runContactPage)),
      m_remember(ReadRememberLogin()) {}

// The account task is dropped before the download worker is destroyed.
CLoginWnd::~CLoginWnd() {
    m_busyTask.DropTask();
    m_download.reset();
}

int CLoginWnd::Run(CWnd* owner, int x, int y, bool dimOwner) {
    return DoModal(owner, x, y, -1, -1, dimOwner ? TRUE : FALSE);
}

int CLoginWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    SetRoundedRegion(4, SkinWidth(), m_hWnd, SkinHeight(), FALSE);
    SetWindowText(kLoginWindowTitle);
    // Without both boxes there is nothing to log in with, so -1 makes the creation of the window
    // fail.
    if (!CreateBox("Rect_Email", m_email, kEmailBoxId, 0, kMaxEmail) ||
        !CreateBox("Rect_Password", m_password, kPasswordBoxId, ES_PASSWORD, kMaxPassword))
        return -1;
    CreateLinks();
    if (m_remember) {
        m_rememberedEmail = ReadLoginEmail();
        // An address without a saved password leaves the password box empty. Both texts are
        // remembered so that SaveLoginSettings can tell later what has changed.
        m_rememberedPassword = ReadSavedPassword(m_rememberedEmail).value_or("");
        m_email.SetWindowText(m_rememberedEmail.c_str());
        m_password.SetWindowText(m_rememberedPassword.c_str());
        const int end = static_cast<int>(m_rememberedEmail.size());
        // Puts the caret behind the address and scrolls to it, so a long address shows its end.
        m_email.SetSel(end, end);
        ::SendMessageA(m_email.m_hWnd, EM_SCROLLCARET, 0, 0);
    }
    if (auto* check = dynamic_cast<CGraphButton*>(m_layout->GetControl(kRememberCommand)))
        check->SetCheck(m_remember ? TRUE : FALSE);
    m_email.SetFocus();
    return 0;
}

// The skin places only the first link; the second follows it at the first one's real width plus
// kLinkGap. A first link 120 wide moves the left edge by 140. A skin without "Rect_First" gets no
// links, which is why OnPaint tests each window handle.
void CLoginWnd::CreateLinks() {
    CRect rect = ItemRect("Rect_First");
    if (rect.IsRectEmpty()) return;
    const LOGFONTA font = VerdanaFont(-10, FW_NORMAL);
    for (auto [link, text] : {std::pair{&m_forgotLink, "Forgot your password?"},
                              std::pair{&m_changeLink, "Change your password"}}) {
        link->m_format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        link->m_notify = TRUE;
        if (!link->Create(text, this, rect)) return;
        link->SetLogFont(font);
        CRect made;
        link->GetWindowRect(&made);
        rect.left += made.Width() + kLinkGap;
        rect.right = rect.left + made.Width();
    }
}

// The boxes and links are invalidated after the skin is drawn, so that they are painted again on
// top of it.
void CLoginWnd::OnPaint() {
    CSkinPopupWnd::OnPaint();
    for (CWnd* control : std::initializer_list<CWnd*>{&m_email, &m_password, &m_forgotLink, &m_changeLink})
        if (control->m_hWnd) control->Invalidate();
}

std::string CLoginWnd::TrimmedEmail() {
    return TrimBlanks(m_email.GetWindowText());
}

// Closing is ignored while a task runs. It also logs out, so leaving this window never keeps an
// earlier session; a library set aside by the logout is reported with its path.
void CLoginWnd::OnClose() {
    if (BusyPopup()) return;
    const LogoutResult logout = Logout(m_library, m_libraryUnsynced);
    if (!logout.keptPath.empty()) Message(KeptLibraryText(logout.keptPath), MB_OK | MB_ICONINFORMATION);
    EndModalLoop(2);
}

// Ends the old session before a new attempt. False means that unsynced changes are still in the
// library's place, and the login must stop there, before a downloaded library is opened over them.
bool CLoginWnd::LogoutForAttempt() {
    const LogoutResult logout = Logout(m_library, m_libraryUnsynced);
    if (!logout.keptPath.empty()) Message(KeptLibraryText(logout.keptPath), MB_OK | MB_ICONINFORMATION);
    if (!logout.keptInPlace) return true;
    Message(
        "Your cloud library has changes that were not uploaded to the cloud yet, and it could not be set "
        "aside. Log in again once it has been uploaded or moved.",
        MB_OK | MB_ICONWARNING);
    return false;
}

void CLoginWnd::OnLogin() {
    if (BusyPopup()) return;
    // Clears what an earlier attempt left; ShowFailure would otherwise show its old error.
    m_storageStatus = s3::S3Status::OK;
    m_error.clear();
    if (!LogoutForAttempt()) return;

    const std::string email = TrimmedEmail();
    if (!IsValidEmail(email)) {
        Balloon(kTextBadEmail, "Email error", m_email);
        return;
    }
    // The trimmed address goes back into the box because SaveLoginSettings reads the box without
    // trimming.
    m_email.SetWindowText(email.c_str());
    if (m_password.GetWindowText().empty()) {
        Balloon(kTextEmptyPassword, "Password error", m_password);
        return;
    }
    if (!StartStorage()) return;
    m_download.reset();
    const int result = RunBusyTask();
    // Dropping the worker after a cancel also makes OnLibraryDownloaded ignore a late result,
    // since it requires m_download.
    if (BusyAccountTask::Cancelled(result)) {
        m_download.reset();
        return;
    }
    if (m_busyTask.Succeeded()) {
        SaveLoginSettings();
        EndModalLoop(1);
        return;
    }
    ShowFailure();
}

// Reads the boxes at the time the task is made; OnLogin has checked them just before. The result
// comes back to this window.
std::unique_ptr<CAccountTask> CLoginWnd::MakeTask() {
    auto task = std::make_unique<CAccountTask>(CAccountTask::kLogin);
    task->email = TrimmedEmail();
    task->password = m_password.GetWindowText();
    task->resultWindow = m_hWnd;
    return task;
}

void CLoginWnd::OnTaskDone(WPARAM success, LPARAM) {
    // An accepted password is not yet a login. The mark stays false until the library is open, so
    // a failed download cannot pass for success in OnLogin.
    m_busyTask.SetSucceeded(false);
    if (!success) {
        m_storageStatus = m_busyTask.Task()->StorageStatus();
        EndBusy(2);
        return;
    }
    // The library download decides.
    m_storageStatus = s3::S3Status::OK;
    // When the download starts, the busy popup stays up and OnLibraryDownloaded ends it; otherwise
    // it must be ended here.
    if (!StartLibraryDownload()) EndBusy(2);
}

void CLoginWnd::ShowFailure() {
    EnableWindow(FALSE);
    // S3 refuses requests when the computer's clock is too far off, so this case gets its own text
    // instead of a general error.
    if (m_storageStatus == s3::S3Status::ErrorRequestTimeTooSkewed) {
        Message(kTextTimeSkewed, MB_OK | MB_ICONWARNING);
    } else {
        std::string text = m_error;
        // The library's error comes first, then the account task's, then a general text, so the
        // box is never empty.
        if (text.empty() && m_busyTask.Task()) text = m_busyTask.Task()->ErrorText();
        if (text.empty()) text = "Server encountered an internal error.";
        Message(text, MB_OK | MB_ICONERROR);
    }
    EnableWindow(TRUE);
    SetFocus();
}

bool CLoginWnd::StartLibraryDownload() {
    m_download.reset();
    CS3Storage* storage = CS3Storage::Current();
    const std::string key = CloudLibraryKey();
    if (!storage || !storage->InitLibrary() || !m_library || key.empty()) {
        m_error = kTextServerInternal;
        return false;
    }
    // The worker moves into m_download only after the task is queued. Each failure before that
    // leaves m_download null, with the reason in m_error.
    auto worker = std::make_unique<CCloudWorker>(kDownloadQueue, false);
    if (!worker->Start()) {
        m_error = worker->ErrorText();
        return false;
    }
    auto task = std::make_unique<CTransferTask>();
    task->objectKey = key;
    task->localPath = PackedLibraryPath(*m_library);
    task->window = m_hWnd;
    // Starts as a failure, so a task that comes back with its status untouched does not read as a
    // finished download.
    task->status = s3::S3Status::InternalError;
    task->wantMetadata = true;  // the digest stored beside the library
    worker->QueueDownload(std::move(task), true);
    m_download = std::move(worker);
    return true;
}

LRESULT CLoginWnd::OnLibraryDownloaded(WPARAM, LPARAM lParam) {
    // The payload is adopted before any test, so the task is freed even when the message is
    // ignored, as after a cancel.
    const std::unique_ptr<CTransferTask> task = platform::ui::AdoptPayload<CTransferTask>(lParam);
    if (!task || !m_download || !m_library || !BusyPopup()) return 0;
    m_storageStatus = task->status;
    m_error = OpenDownloadedLibrary(*m_library, *task);
    // A library that could not be read refuses the login: nobody stays logged in over it.
    if (!m_error.empty()) Logout(m_library, m_libraryUnsynced);
    m_busyTask.SetSucceeded(m_error.empty());
    EndBusy(m_error.empty() ? 1 : 2);
    return 0;
}

// Writes only what changed, and only while remembering is on. An address that differs just in case
// counts as the same one and is not rewritten. m_rememberedPassword changes only when the store
// succeeded, so it does not claim a password that was not saved.
void CLoginWnd::SaveLoginSettings() {
    if (!m_remember) return;
    const std::string email = m_email.GetWindowText();
    const std::string password = m_password.GetWindowText();
    if (!SameIgnoringCase(email, m_rememberedEmail)) {
        WriteLoginEmail(email);
        m_rememberedEmail = email;
        if (StoreSavedPassword(password, email)) m_rememberedPassword = password;
    } else if (password != m_rememberedPassword) {
        // Passwords differ by case too: the exact text decides.
        if (StoreSavedPassword(password, email)) m_rememberedPassword = password;
    }
}

// m_remember decides, and the check box is set to match it at the end. Turning it on asks first,
// and a refusal takes the tick back. Turning it on saves no password yet; SaveLoginSettings does
// that after a login.
void CLoginWnd::OnRememberClicked() {
    auto* check = dynamic_cast<CGraphButton*>(m_layout->GetControl(kRememberCommand));
    if (!m_remember && Message(kTextAskRemember, MB_YESNO | MB_ICONWARNING) != IDYES) {
        if (check) check->SetCheck(FALSE);
        return;
    }
    m_remember = !m_remember;
    WriteRememberLogin(m_remember);
    if (!m_remember) {
        const std::string email = TrimmedEmail();
        m_password.SetWindowText("");
        if (!email.empty()) DeleteSavedPassword(email);
        // With the remembered texts empty, turning the option on again makes the next save write
        // both the address and the password.
        m_rememberedEmail.clear();
        m_rememberedPassword.clear();
    }
    if (check) check->SetCheck(m_remember ? TRUE : FALSE);
}

void CLoginWnd::OnRegister() {
    if (BusyPopup()) return;
    // An invalid address is not carried over; the register window then starts without one.
    std::string email = TrimmedEmail();
    if (!IsValidEmail(email)) email.clear();
    CRegisterWnd registerWnd(email);
    CRect here;
    GetWindowRect(&here);
    const CPoint at = KeptOnScreen(here.left, here.top, registerWnd.SkinWidth(), registerWnd.SkinHeight());
    ShowWindow(SW_HIDE);
    // After a registration the new address and password are only filled in; the user still has to
    // press login.
    if (registerWnd.DoModal(this, at.x, at.y, -1, -1, FALSE) == 1) {
        m_email.SetWindowText(registerWnd.Email().c_str());
        m_password.SetWindowText(registerWnd.Password().c_str());
        SaveLoginSettings();
    }
    ShowWindow(SW_SHOW);
    SetFocus();
}

void CLoginWnd::OnInvite() {
    if (BusyPopup()) return;
    // The invite dialog runs over this window; the frame under it stays disabled.
    EnableWindow(FALSE);
    RunInviteDialog(this, m_runContactPage);
    EnableWindow(TRUE);
    SetFocus();
}

// Both links send the same message, and the link's own address in WPARAM tells them apart. Each
// needs a valid email address, so that is checked before either dialog opens.
LRESULT CLoginWnd::OnLinkClicked(WPARAM link, LPARAM) {
    const std::string email = TrimmedEmail();
    if (!IsValidEmail(email)) {
        Balloon("The Email address is invalid.", "Email error", m_email);
        return 0;
    }
    EnableWindow(FALSE);
    if (link == reinterpret_cast<WPARAM>(&m_forgotLink)) {
        CForgotPWDlg(this, email).DoModal();
    } else if (link == reinterpret_cast<WPARAM>(&m_changeLink)) {
        CChangePWDlg change(this, email);
        // The new password replaces the one in the box, and the saved one if remembering is on, so
        // the next login does not use the old password.
        if (change.DoModal() == IDOK && change.Succeeded() && !change.NewPassword().empty()) {
            m_password.SetWindowText(change.NewPassword().c_str());
            SaveLoginSettings();
        }
    }
    EnableWindow(TRUE);
    SetFocus();
    return 0;
}

// Returns 1 at once when an account is logged in, without showing a window. Otherwise the login
// window decides; 0 means that the user closed it or that there is no owner window to run it over.
int EnsureLogin(CWnd* owner, MediaDb* library, const UnsyncedQuery& libraryUnsynced, bool dimOwner,
                const CInviteDlg::ContactPageRunner& runContactPage) {
    if (const CAccountInfo* account = CAccountInfo::Current(); account && account->IsLoggedIn()) return 1;
    if (!owner || !owner->m_hWnd) return 0;
    CLoginWnd login(library, libraryUnsynced, runContactPage);
    CRect frame;
    owner->GetWindowRect(&frame);
    const CPoint at = CentredOnScreen(frame, login.SkinWidth(), login.SkinHeight());
    if (login.Run(owner, at.x, at.y, dimOwner) == 1) return 1;
    // The owner must be usable again after an unfinished login, so it is enabled here if it is
    // still disabled.
    if (!owner->IsWindowEnabled()) owner->EnableWindow(TRUE);
    return 0;
}

}  // namespace cloud::ui
