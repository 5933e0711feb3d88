/*
 * Runs the modal login dialog and the login attempt behind it. OnLogin logs out, checks the two
 * boxes and then blocks in a busy popup, whose modal loop keeps delivering messages to this
 * window. Those messages drive the attempt: OnPopupStart starts the account task,
 * OnAccountTaskDone starts the library download, and OnLibraryDownloaded opens the file. Each step
 * leaves its outcome in m_success, m_storageStatus and m_error and ends the popup through EndBusy,
 * after which OnLogin saves the settings and closes, or shows the failure. EnsureLogin wraps this
 * for callers that just need a logged-in user.
 */
#include "cloud/ui/LoginWnd.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "cloud/account/AccountInfo.h"
#include "cloud/account/AccountTask.h"
#include "cloud/account/CloudLibrarySession.h"
#include "cloud/account/LoginProfile.h"
#include "cloud/account/SavedPassword.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "platform/ui/Messaging.h"
#include "shell/popups/BalloonMsg.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"

namespace cloud::ui {
namespace {

constexpr const char* kCaption = "Vistrelle";
constexpr int kMaxEmail = 127;
constexpr int kMaxPassword = 100;
constexpr int kLinkGap = 20;
constexpr int kPopupCancelled = 3;

LOGFONTA Verdana(int height, int weight) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfQuality = 6;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Verdana");
    return font;
}

// Blank text gives an empty string. Otherwise the length runs from the first to the last
// non-blank: " me " has first 1 and last 2, so 2 - 1 + 1 = 2 characters are kept.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The size test comes first because std::equal walks b for as long as a lasts. The casts
    // matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Keyboard and mouse input queued while the popup ran is not meant for the window.
void DropQueuedInput() {
    MSG msg;
    // Only the key and mouse ranges are drained, for all windows of this thread, so posted
    // commands and task results stay queued.
    while (::PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (::PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

}  // namespace

bool IsValidEmail(const std::string& text) {
    // Static, so the pattern is compiled once, on the first call. regex_match has to consume the
    // whole text, so a trailing newline fails: no character class admits it.
    static const std::regex kEmail(R"(^[a-zA-Z0-9_\.\-]+@[a-zA-Z0-9\-]+\.[a-zA-Z0-9\-\.]+$)");
    return !text.empty() && std::regex_match(text, kEmail);
}

BEGIN_MESSAGE_MAP(CLoginWnd, CSkinPopupWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CLoginWnd::kCloseCommand, OnClose)
ON_COMMAND(CLoginWnd::kLoginCommand, OnLogin)
ON_COMMAND(CLoginWnd::kRegisterCommand, OnRegister)
ON_COMMAND(CLoginWnd::kInviteCommand, OnInvite)
ON_COMMAND(CLoginWnd::kRememberCommand, OnRememberClicked)
ON_MESSAGE(WM_TIPPOPUP_START, OnPopupStart)
ON_MESSAGE(WM_TIPPOPUP_CANCEL, OnPopupCancel)
ON_MESSAGE(WM_ACCOUNT_TASK_DONE, OnAccountTaskDone)
ON_MESSAGE(WM_TRANSFER_ITEM_DONE, OnLibraryDownloaded)
ON_MESSAGE(WM_SKIN_NOTIFY, OnLinkClicked)
END_MESSAGE_MAP()

CLoginWnd::CLoginWnd(MediaDb* library)
    : CSkinPopupWnd("login", kLoginClasses), m_library(library), m_remember(ReadRememberLogin()) {
    const LOGFONTA title = Verdana(-14, FW_BOLD);
    m_titleFont.CreateFontIndirect(&title);
}

CLoginWnd::~CLoginWnd() {
    // Members are destroyed in reverse order of declaration, which would take the boxes and
    // strings before the task and the worker. Resetting here ends both while the rest of the
    // window object still exists.
    m_task.reset();
    m_download.reset();
}

int CLoginWnd::Run(CWnd* owner, int x, int y, bool dimOwner) {
    return DoModal(owner, x, y, -1, -1, dimOwner ? TRUE : FALSE);
}

// Returning -1 makes window creation fail, so missing skin rectangles for the boxes stop the
// dialog, while missing links do not.
int CLoginWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    SetRoundedRegion(4, SkinWidth(), m_hWnd, SkinHeight(), FALSE);
    if (!CreateBoxes()) return -1;
    CreateLinks();
    if (m_remember) {
        m_rememberedEmail = ReadLoginEmail();
        // No saved password for the address leaves the box empty. Both remembered values are kept
        // for SaveLoginSettings to compare against later.
        m_rememberedPassword = ReadSavedPassword(m_rememberedEmail).value_or("");
        m_email.SetWindowText(m_rememberedEmail.c_str());
        m_password.SetWindowText(m_rememberedPassword.c_str());
        const int end = static_cast<int>(m_rememberedEmail.size());
        m_email.SetSel(end, end);
        ::SendMessageA(m_email.m_hWnd, EM_SCROLLCARET, 0, 0);
    }
    if (auto* check = dynamic_cast<CGraphButton*>(m_layout->GetControl(kRememberCommand)))
        check->SetCheck(m_remember ? TRUE : FALSE);
    m_email.SetFocus();
    return 0;
}

bool CLoginWnd::CreateBoxes() {
    const LOGFONTA font = Verdana(-12, 500);
    struct Box {
        const char* rect;
        CSkinEdit* edit;
        UINT id;
        DWORD style;
        int limit;
    };
    const Box boxes[] = {{"Rect_Email", &m_email, kEmailBoxId, WS_TABSTOP | ES_AUTOHSCROLL, kMaxEmail},
                         {"Rect_Password", &m_password, kPasswordBoxId,
                          WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, kMaxPassword}};
    for (const Box& box : boxes) {
        RECT item{};
        int extra = 0;
        if (!m_layout->GetItemRect(box.rect, &item, &extra)) return false;
        // Layout rectangles share their origin with m_skinRect, so its corner is subtracted to get
        // window coordinates: an item at 260 in a skin starting at 200 lands at 60.
        const CRect rect(item.left - m_skinRect.left, item.top - m_skinRect.top, item.right - m_skinRect.left,
                         item.bottom - m_skinRect.top);
        if (!box.edit->Create(WS_VISIBLE | box.style, rect, this, box.id)) return false;
        box.edit->SetLogFont(font);
        box.edit->SetLimitText(box.limit);
    }
    return true;
}

void CLoginWnd::CreateLinks() {
    RECT item{};
    int extra = 0;
    // The links are optional: without their rectangle the window opens with none, and their m_hWnd
    // stays null, which OnPaint checks for.
    if (!m_layout->GetItemRect("Rect_First", &item, &extra)) return;
    const LOGFONTA font = Verdana(-10, FW_NORMAL);
    CRect rect(item.left - m_skinRect.left, item.top - m_skinRect.top, item.right - m_skinRect.left,
               item.bottom - m_skinRect.top);
    for (auto [link, text] : {std::pair{&m_forgotLink, "Forgot your password?"},
                              std::pair{&m_changeLink, "Change your password"}}) {
        link->m_format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        link->m_notify = TRUE;
        if (!link->Create(text, this, rect)) return;
        link->SetLogFont(font);
        CRect made;
        link->GetWindowRect(&made);
        // The next link is placed by the real width of the one just made. From left 40 and width
        // 130 it starts at 40 + 130 + 20 = 190 and ends at 320.
        rect.left += made.Width() + kLinkGap;
        rect.right = rect.left + made.Width();
    }
}

void CLoginWnd::OnPaint() {
    // The skin is painted first and the controls are invalidated after it, so that they draw on
    // top of the fresh background.
    CSkinPopupWnd::OnPaint();
    for (CWnd* control : std::initializer_list<CWnd*>{&m_email, &m_password, &m_forgotLink, &m_changeLink})
        if (control->m_hWnd) control->Invalidate();
}

void CLoginWnd::OnLButtonDown(UINT, CPoint) {
    // Reporting a client click as a press on the caption lets the window be dragged by its skin,
    // since it has no title bar of its own.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// Enter and Escape act as the login and close commands whichever control has the focus. TRUE marks
// the key as handled, so the edit boxes do not see it as well.
BOOL CLoginWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        PostMessage(WM_COMMAND, msg->wParam == VK_RETURN ? kLoginCommand : kCloseCommand);
        return TRUE;
    }
    return CSkinPopupWnd::PreTranslateMessage(msg);
}

int CLoginWnd::Message(const std::string& text, UINT type) {
    return MessageBoxA(m_hWnd, text.c_str(), kCaption, type);
}

std::string CLoginWnd::TrimmedEmail() {
    return Trim(m_email.GetWindowText());
}

void CLoginWnd::OnClose() {
    // The popup's loop still dispatches commands to this window. Closing now would pull the dialog
    // away from under the OnLogin call waiting on the popup.
    if (m_busy) return;
    const LogoutResult logout = Logout(m_library);
    if (!logout.keptPath.empty()) Message(KeptLibraryText(logout.keptPath), MB_OK | MB_ICONINFORMATION);
    EndModalLoop(2);
}

bool CLoginWnd::LogoutForAttempt() {
    const LogoutResult logout = Logout(m_library);
    if (!logout.keptPath.empty()) Message(KeptLibraryText(logout.keptPath), MB_OK | MB_ICONINFORMATION);
    // With the library still in place the attempt must stop, because a download would go on to
    // replace changes that exist only here.
    if (!logout.keptInPlace) return true;
    Message(
        "Your cloud library has changes that were not uploaded to the cloud yet, and it could not be set "
        "aside. Log in again once it has been uploaded or moved.",
        MB_OK | MB_ICONWARNING);
    return false;
}

// One attempt from start to end. The outcome fields are cleared first so that ShowFailure cannot
// report an earlier attempt, and the logout precedes the input checks, so a mistyped address also
// ends the current login.
void CLoginWnd::OnLogin() {
    if (m_busy) return;
    m_success = false;
    m_storageStatus = s3::S3Status::OK;
    m_error.clear();
    if (!LogoutForAttempt()) return;

    const std::string email = TrimmedEmail();
    if (!IsValidEmail(email)) {
        CBalloonMsg::Show(nullptr, kTextBadEmail, "Email error", m_email.m_hWnd, m_hWnd, kBalloonIconError);
        return;
    }
    // SaveLoginSettings reads this box without trimming, so the trimmed address is written back
    // before the attempt.
    m_email.SetWindowText(email.c_str());
    const std::string password = m_password.GetWindowText();
    if (password.empty()) {
        CBalloonMsg::Show(nullptr, kTextEmptyPassword, "Password error", m_password.m_hWnd, m_hWnd,
                          kBalloonIconError);
        return;
    }
    {
        const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        CS3Storage* storage = CS3Storage::Current();
        const bool started = storage && storage->InitLibrary();
        SetCursor(previous);
        if (!started) {
            Message(kTextLocalInternal, MB_OK | MB_ICONERROR);
            return;
        }
    }
    // Dropping the previous task and worker first keeps a late result of theirs from being taken
    // for this attempt's.
    m_task.reset();
    m_download.reset();

    CTipPopupWnd popup;
    int result = -1;
    if (popup.LoadImage("zemhouse")) {
        // m_busy is set exactly while the popup runs. It blocks a second login or a close, and it
        // tells the result handlers that someone is still waiting.
        m_busy = &popup;
        result = popup.DoModal(this, m_hWnd, FALSE);
        m_busy = nullptr;
    }
    // A cancel, or a popup that never ran, ends quietly. Resetting both pointers makes the
    // handlers ignore results that arrive afterwards.
    if (result == kPopupCancelled || result < 0) {
        m_task.reset();
        m_download.reset();
        DropQueuedInput();
        return;
    }
    if (m_success) {
        SaveLoginSettings();
        EndModalLoop(1);
        return;
    }
    ShowFailure();
}

// The first reason found wins: a skewed clock, then the download's m_error, then the account
// task's text, then a general sentence. The window is disabled meanwhile so that no new attempt
// can start behind the message.
void CLoginWnd::ShowFailure() {
    EnableWindow(FALSE);
    if (m_storageStatus == s3::S3Status::ErrorRequestTimeTooSkewed) {
        Message(kTextTimeSkewed, MB_OK | MB_ICONWARNING);
    } else {
        std::string text = m_error;
        if (text.empty() && m_task) text = m_task->ErrorText();
        if (text.empty()) text = "Server encountered an internal error.";
        Message(text, MB_OK | MB_ICONERROR);
    }
    EnableWindow(TRUE);
    SetFocus();
}

// Codes are 1 for success, 2 for failure and kPopupCancelled for a cancel. Without a running popup
// this does nothing.
void CLoginWnd::EndBusy(int code) {
    if (m_busy) m_busy->EndModalLoop(code);
}

LRESULT CLoginWnd::OnPopupStart(WPARAM, LPARAM) {
    m_task = std::make_unique<CAccountTask>(CAccountTask::kLogin);
    m_task->email = TrimmedEmail();
    m_task->password = m_password.GetWindowText();
    m_task->resultWindow = m_hWnd;
    // No completion message can be relied on from a task that did not start, so the popup is ended
    // here; otherwise it would wait on.
    if (!m_task->Start()) EndBusy(2);
    return 0;
}

LRESULT CLoginWnd::OnPopupCancel(WPARAM, LPARAM) {
    EndBusy(kPopupCancelled);
    return 0;
}

LRESULT CLoginWnd::OnAccountTaskDone(WPARAM success, LPARAM) {
    // A result that arrives after a cancel finds no task or no popup and is dropped.
    if (!m_task || !m_busy) return 0;
    m_success = success != 0;
    if (!m_success) {
        m_storageStatus = m_task->StorageStatus();
        EndBusy(2);
        return 0;
    }
    // EndBusy only asks the popup's loop to stop. OnLogin resumes after this handler has returned,
    // so it sees the values set below.
    if (!StartLibraryDownload()) EndBusy(2);
    // The download decides.
    m_success = false;
    m_storageStatus = s3::S3Status::OK;
    return 0;
}

bool CLoginWnd::StartLibraryDownload() {
    m_download.reset();
    CS3Storage* storage = CS3Storage::Current();
    const std::string key = CloudLibraryKey();
    if (!storage || !storage->InitLibrary() || !m_library || key.empty()) {
        m_error = kTextServerInternal;
        return false;
    }
    auto worker = std::make_unique<CCloudWorker>(kDownloadQueue, false);
    if (!worker->Start()) {
        m_error = worker->ErrorText();
        return false;
    }
    auto task = std::make_unique<CTransferTask>();
    task->objectKey = key;
    task->localPath = PackedLibraryPath(*m_library);
    task->window = m_hWnd;
    // Starts as a failure, so a task that comes back without a status written to it is not taken
    // for a finished download.
    task->status = s3::S3Status::InternalError;
    worker->QueueDownload(std::move(task), true);
    // The completion message is handled on the thread that is running this method, so m_download
    // is set before OnLibraryDownloaded can test it.
    m_download = std::move(worker);
    return true;
}

LRESULT CLoginWnd::OnLibraryDownloaded(WPARAM, LPARAM lParam) {
    // The unique_ptr owns the payload from here on, so the early return below frees it too.
    const std::unique_ptr<CTransferTask> task = platform::ui::AdoptPayload<CTransferTask>(lParam);
    if (!task || !m_download || !m_library) return 0;
    m_success = false;
    m_storageStatus = task->status;
    // The download status goes in as well, so OpenDownloadedLibrary decides what a failed transfer
    // means. An empty text is its success.
    m_error = OpenDownloadedLibrary(*m_library, task->status, task->localPath);
    m_success = m_error.empty();
    EndBusy(m_success ? 1 : 2);
    return 0;
}

// Called only after a successful login, so a mistyped password never replaces the stored one. A
// changed address stores both values, an unchanged one only a changed password.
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

void CLoginWnd::OnRememberClicked() {
    auto* check = dynamic_cast<CGraphButton*>(m_layout->GetControl(kRememberCommand));
    if (!m_remember && Message(kTextAskRemember, MB_YESNO | MB_ICONWARNING) != IDYES) {
        // The click may already have changed the button's look, so a refusal sets it back
        // explicitly.
        if (check) check->SetCheck(FALSE);
        return;
    }
    m_remember = !m_remember;
    WriteRememberLogin(m_remember);
    if (!m_remember) {
        const std::string email = TrimmedEmail();
        m_password.SetWindowText("");
        if (!email.empty()) DeleteSavedPassword(email);
        // With the remembered address empty, switching the option on again makes SaveLoginSettings
        // see a new address and store the password anew.
        m_rememberedEmail.clear();
        m_rememberedPassword.clear();
    }
    if (check) check->SetCheck(m_remember ? TRUE : FALSE);
}

LRESULT CLoginWnd::OnLinkClicked(WPARAM, LPARAM) {
    if (!IsValidEmail(TrimmedEmail()))
        CBalloonMsg::Show(nullptr, "The Email address is invalid.", "Email error", m_email.m_hWnd, m_hWnd,
                          kBalloonIconError);
    return 0;
}

int EnsureLogin(CWnd* owner, MediaDb* library, bool dimOwner) {
    // A logged-in user needs no window, so this answer comes before the owner is even looked at.
    if (const CAccountInfo* account = CAccountInfo::Current(); account && account->IsLoggedIn()) return 1;
    if (!owner || !owner->m_hWnd) return 0;
    CLoginWnd login(library);
    CRect frame;
    owner->GetWindowRect(&frame);
    const int width = login.SkinWidth();
    const int height = login.SkinHeight();
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Centred, then limited to the screen. For an owner at 700 that is 700 wide, a 400 wide dialog
    // and a 1024 wide screen: 700 + 150 = 850, cut to 624. The outer max keeps the left edge
    // visible when the dialog is wider than the screen.
    const int x = std::max(0, std::min(frame.left + (frame.Width() - width) / 2, screenWidth - width));
    const int y = std::max(0, std::min(frame.top + (frame.Height() - height) / 2, screenHeight - height));
    const int result = login.Run(owner, x, y, dimOwner);
    if (result == 1) return 1;
    // The caller gets back a usable owner even when the modal run left it disabled.
    if (!owner->IsWindowEnabled()) owner->EnableWindow(TRUE);
    return 0;
}

}  // namespace cloud::ui
