/*
 * Gives the account windows their shared behaviour: keys, dragging, edit boxes placed by the skin,
 * messages, and one account task run under a busy popup. RunBusyTask blocks in the popup's modal
 * loop while the popup's start and cancel messages and the task's done message come back to this
 * window, which forwards them to m_busyTask. A derived window supplies the task through MakeTask
 * and may override OnTaskDone to treat the result differently.
 */
#include "cloud_ui/AccountPopupWnd.h"

#include <cstdio>
#include <regex>

#include "cloud/account/AccountTask.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "shell/popups/BalloonMsg.h"
#include "shell/popups/TipPopupWnd.h"

namespace cloud::ui {
namespace {

constexpr const char* kCaption = "Vistrelle";

}  // namespace

bool IsValidEmail(const std::string& text) {
    // Static, so the pattern is compiled once. regex_match must cover the whole text, so an
    // address with blanks around it fails, as does "a@b", which has no dot after the "@".
    static const std::regex kEmail(R"(^[a-zA-Z0-9_\.\-]+@[a-zA-Z0-9\-]+\.[a-zA-Z0-9\-\.]+$)");
    return !text.empty() && std::regex_match(text, kEmail);
}

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // For "  a b " the first kept index is 2 and the last is 4, so 3 characters remain: "a b". The
    // check above guarantees that a last one exists.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

LOGFONTA VerdanaFont(int height, int weight) {
    LOGFONTA font{};
    // A negative height asks Windows for that character height rather than the cell height.
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfQuality = 6;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Verdana");
    return font;
}

BEGIN_MESSAGE_MAP(CAccountPopupWnd, CSkinPopupWnd)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_TIPPOPUP_START, OnPopupStart)
ON_MESSAGE(WM_TIPPOPUP_CANCEL, OnPopupCancel)
ON_MESSAGE(WM_ACCOUNT_TASK_DONE, OnAccountTaskDone)
END_MESSAGE_MAP()

CAccountPopupWnd::CAccountPopupWnd(const char* container, const SkinElementClass* classes)
    : CSkinPopupWnd(container, classes) {
    const LOGFONTA title = VerdanaFont(-14, FW_BOLD);
    m_titleFont.CreateFontIndirect(&title);
}

CAccountPopupWnd::~CAccountPopupWnd() = default;

BOOL CAccountPopupWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // Posted, not sent, so the command runs after this message has been dealt with. Returning
        // TRUE keeps the key from reaching the focused edit box.
        PostMessage(WM_COMMAND, msg->wParam == VK_RETURN ? kActionCommand : kCloseCommand);
        return TRUE;
    }
    return CSkinPopupWnd::PreTranslateMessage(msg);
}

int CAccountPopupWnd::RunBusyTask() {
    // MakeTask is not called here but when the popup's start message arrives, with the popup
    // already up.
    return m_busyTask.Run(*this, [this] { return MakeTask(); });
}

LRESULT CAccountPopupWnd::OnPopupStart(WPARAM, LPARAM) {
    m_busyTask.OnPopupStart();
    return 0;
}

LRESULT CAccountPopupWnd::OnPopupCancel(WPARAM, LPARAM) {
    m_busyTask.OnPopupCancel();
    return 0;
}

LRESULT CAccountPopupWnd::OnAccountTaskDone(WPARAM success, LPARAM refused) {
    // A finished run keeps its task but has no popup, so both are checked: a result that arrives
    // after the popup has ended is dropped.
    if (m_busyTask.Task() && m_busyTask.Popup()) OnTaskDone(success, refused);
    return 0;
}

void CAccountPopupWnd::OnTaskDone(WPARAM success, LPARAM refused) {
    m_busyTask.OnTaskDone(success, refused);
}

void CAccountPopupWnd::OnLButtonDown(UINT, CPoint) {
    // Windows takes this for a press on the title bar and starts moving the window.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

CRect CAccountPopupWnd::ItemRect(const char* name) const {
    RECT item{};
    int extra = 0;
    if (!m_layout->GetItemRect(name, &item, &extra)) return CRect();
    // The layout and m_skinRect share one coordinate system: an item at left 50 in a skin that
    // starts at 10 lands at client x 40.
    return CRect(item.left - m_skinRect.left, item.top - m_skinRect.top, item.right - m_skinRect.left,
                 item.bottom - m_skinRect.top);
}

bool CAccountPopupWnd::CreateBox(const char* rectName, CSkinEdit& edit, UINT id, DWORD style, int limit) {
    const CRect rect = ItemRect(rectName);
    // A rectangle the skin lacks comes back empty, so a missing item and a failed Create both give
    // false.
    if (rect.IsRectEmpty() || !edit.Create(WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | style, rect, this, id))
        return false;
    edit.SetLogFont(VerdanaFont(-12, 500));
    edit.SetLimitText(limit);
    return true;
}

bool CAccountPopupWnd::StartStorage() {
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    CS3Storage* storage = CS3Storage::Current();
    const bool started = storage && storage->InitLibrary();
    // The cursor is restored before a message box can appear.
    SetCursor(previous);
    if (!started) Message(kTextLocalInternal, MB_OK | MB_ICONERROR);
    return started;
}

int CAccountPopupWnd::Message(const std::string& text, UINT type) {
    return MessageBoxA(m_hWnd, text.c_str(), kCaption, type);
}

void CAccountPopupWnd::Balloon(const char* text, const char* title, CWnd& box) {
    CBalloonMsg::Show(nullptr, text, title, box.m_hWnd, m_hWnd, kBalloonIconError);
}

}  // namespace cloud::ui
