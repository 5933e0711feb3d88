/*
 * Runs the password reset and password change tasks from modal dialogs, and shows the account's
 * free space. Each OnOK gives BusyAccountTask a lambda that builds the task; while Run is active,
 * the popup's and the task's messages reach the dialog and are forwarded to m_busyTask by the
 * shared base class. Once Run returns, the handlers first rule out a cancel, then look at success,
 * and then read the error text and the refusal from the task.
 */
#include "cloud_ui/PasswordDialogs.h"

#include <cstdio>

#include "cloud/account/AccountTask.h"
#include "cloud/client/AccountInfo.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "platform/ui/AfxControls.h"
#include "shell/popups/BalloonMsg.h"
#include "shell/popups/TipPopupWnd.h"

namespace cloud::ui {
namespace {

constexpr const char* kCaption = "Vistrelle";
// Serves as both the edit boxes' limit and the size of BoxText's buffer, which adds one for the
// terminator. Raising one without the other would cut passwords short.
constexpr int kMaxPassword = 100;

}  // namespace

BEGIN_MESSAGE_MAP(CAccountTaskDialog, CDialog)
ON_MESSAGE(WM_TIPPOPUP_START, OnPopupStart)
ON_MESSAGE(WM_TIPPOPUP_CANCEL, OnPopupCancel)
ON_MESSAGE(WM_ACCOUNT_TASK_DONE, OnAccountTaskDone)
END_MESSAGE_MAP()

CAccountTaskDialog::CAccountTaskDialog(UINT templateId, CWnd* parent, std::string email)
    : CDialog(templateId, parent), m_email(std::move(email)) {}

// The task posts to this dialog's window, so it is dropped before the dialog's members go.
CAccountTaskDialog::~CAccountTaskDialog() {
    m_busyTask.DropTask();
}

LRESULT CAccountTaskDialog::OnPopupStart(WPARAM, LPARAM) {
    m_busyTask.OnPopupStart();
    return 0;
}

LRESULT CAccountTaskDialog::OnPopupCancel(WPARAM, LPARAM) {
    m_busyTask.OnPopupCancel();
    return 0;
}

// A result counts while both the task and its popup exist; one that comes later, for instance
// after a cancel, is swallowed.
LRESULT CAccountTaskDialog::OnAccountTaskDone(WPARAM success, LPARAM refused) {
    if (m_busyTask.Task() && m_busyTask.Popup()) m_busyTask.OnTaskDone(success, refused);
    return 0;
}

int CAccountTaskDialog::Message(const std::string& text) {
    return MessageBoxA(m_hWnd, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
}

// A cancel or an ordinary failure leaves the dialog open for another try. Success and a refusal
// both end it with IDOK, so a caller has to ask Succeeded() to tell them apart.
void CForgotPWDlg::OnOK() {
    const int result = m_busyTask.Run(*this, [this] {
        auto task = std::make_unique<CAccountTask>(CAccountTask::kResetPassword);
        task->email = m_email;
        task->resultWindow = m_hWnd;
        return task;
    });
    if (BusyAccountTask::Cancelled(result)) return;
    if (m_busyTask.Succeeded()) {
        EndDialog(IDOK);
        return;
    }
    const std::string text = m_busyTask.Task() ? m_busyTask.Task()->ErrorText() : std::string();
    if (!text.empty()) Message(text);
    // An unknown address is an answer: the dialog is done.
    if (m_busyTask.Refused()) EndDialog(IDOK);
}

BOOL CChangePWDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int box : {kCurrentBox, kNewBox, kConfirmBox})
        ::SendMessageA(::GetDlgItem(m_hWnd, box), EM_LIMITTEXT, kMaxPassword, 0);
    return TRUE;
}

std::string CChangePWDlg::BoxText(int id) const {
    char text[kMaxPassword + 1] = {};
    ::GetWindowTextA(::GetDlgItem(m_hWnd, id), text, sizeof text);
    return text;
}

void CChangePWDlg::Balloon(const char* text, const char* title, int box) {
    CBalloonMsg::Show(nullptr, text, title, ::GetDlgItem(m_hWnd, box), m_hWnd, kBalloonIconError);
}

// The boxes are checked in order and the first failure gets a balloon at its own box, with nothing
// sent. The confirmation is compared last, after the new password itself has been accepted.
void CChangePWDlg::OnOK() {
    const std::string current = BoxText(kCurrentBox);
    const std::string fresh = BoxText(kNewBox);
    if (current.empty()) {
        Balloon("The password cannot be empty.", "Password error", kCurrentBox);
        return;
    }
    if (fresh.size() < kMinPassword) {
        Balloon("Password should be more than 6 characters.", "New password error", kNewBox);
        return;
    }
    if (fresh == current) {
        Balloon(kTextSamePassword, "New password error", kNewBox);
        return;
    }
    if (BoxText(kConfirmBox) != fresh) {
        Balloon("Password entries mismatch.", "New password error", kConfirmBox);
        return;
    }
    // The task is not started unless the current storage exists and its library initialises.
    CS3Storage* storage = CS3Storage::Current();
    if (!storage || !storage->InitLibrary()) {
        Message(kTextLocalInternal);
        return;
    }
    // Cleared before each attempt and filled after success, so NewPassword() is empty unless the
    // change went through.
    m_newPassword.clear();
    const int result = m_busyTask.Run(*this, [this, current, fresh] {
        auto task = std::make_unique<CAccountTask>(CAccountTask::kChangePassword);
        task->email = m_email;
        task->password = current;
        task->newPassword = fresh;
        task->resultWindow = m_hWnd;
        return task;
    });
    if (BusyAccountTask::Cancelled(result)) return;
    if (m_busyTask.Succeeded()) {
        m_newPassword = fresh;
        EndDialog(IDOK);
        return;
    }
    const std::string text = m_busyTask.Task() ? m_busyTask.Task()->ErrorText() : std::string();
    if (!text.empty()) Message(text);
    // A refusal puts the user back at the current password, while other failures leave the focus
    // alone.
    if (m_busyTask.Refused()) ::SetFocus(::GetDlgItem(m_hWnd, kCurrentBox));
}

// The quota is in MB and the use in bytes, hence the division by 1048576. A quota of 100 with
// 1572864 bytes used gives 100 - 1.5, shown as "98.5 MB"; a use at or above the quota gives "0
// MB".
std::string FreeCloudSpaceText(int32_t quotaMb, int64_t cloudBytes) {
    const double free = static_cast<double>(quotaMb) - static_cast<double>(cloudBytes) / 1048576.0;
    if (free <= 0) return "0 MB";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MB", free);
    return text;
}

BOOL CAccountDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SetWindowTextA(::GetDlgItem(m_hWnd, kPlanText), "Free");
    const CAccountInfo* account = CAccountInfo::Current();
    // Without a library, or with a table of another type, the use counts as 0. Without an account
    // the quota is 0, which shows "0 MB".
    auto* media = m_library ? dynamic_cast<CWebMediaTable*>(m_library->GetTable("Tbl_Media", TRUE)) : nullptr;
    const int64_t used = media ? media->TotalFileSize() : 0;
    const std::string freeSpace = FreeCloudSpaceText(account ? account->QuotaMb() : 0, used);
    ::SetWindowTextA(::GetDlgItem(m_hWnd, kFreeSpaceText), freeSpace.c_str());
    return TRUE;
}

}  // namespace cloud::ui
