/*
 * Runs an in-place name edit whose outcome is decided when it loses focus. Enter and Escape only
 * record their key and hand focus to the parent; the kill-focus handler then judges the name. A
 * refused name raises a balloon whose closing brings the focus back, while a good one goes to the
 * accept callback and the window closes.
 */
#include "browse/lists/TagNameEdit.h"

#include "browse/lists/NavListHost.h"
#include "core/db/MediaEntries.h"
#include "shell/popups/BalloonMsg.h"

namespace {
constexpr int kErrorIcon = 3;
constexpr int kMaxName = 200;
}  // namespace

BEGIN_MESSAGE_MAP(CTagNameEdit, CSkinEdit)
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMessage)
ON_MESSAGE(WM_BALLOON_CLOSED, OnBalloonClosed)
END_MESSAGE_MAP()

CTagNameEdit::CTagNameEdit(CTagTree* node, INavListHost& host, IdOfName idOfName, Accept accept)
    : m_node(node), m_host(host), m_idOfName(std::move(idOfName)), m_accept(std::move(accept)) {
    if (node && node->name) m_before = node->name;
    m_host.SetPopupActive(true);
}

BOOL CTagNameEdit::Open(CWnd* parent, const RECT& cell, int width, HFONT font) {
    RECT rect = cell;
    rect.right = rect.left + width;
    if (!CSkinEdit::Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, rect, parent, kChildId)) return 0;
    if (font) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SetLimitText(kMaxName);
    SetWindowText(m_before.c_str());
    ShowWindow(SW_SHOW);
    SetFocus();
    SetSel(0, -1);
    return 1;
}

std::string CTagNameEdit::Trimmed(const std::string& text) {
    // Cuts blanks at the end only: "  Rome  " becomes "  Rome", and a text of blanks becomes
    // empty.
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

const char* CTagNameEdit::Refusal(const std::string& name) const {
    if (name.empty()) return "Please enter a valid Tag Name.";
    if (m_key != 27 && m_idOfName) {
        const std::int64_t id = m_idOfName(name.c_str());
        // The node may keep its own name: for node 7 an answer of 7 passes, while 9 is refused.
        if (id != 0 && (!m_node || id != m_node->id)) return "The Tag Name already exists.";
    }
    return nullptr;
}

void CTagNameEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (ch == 13 || ch == 27) {
        // The old name goes back in first, so the check on focus loss sees that and not the
        // abandoned text.
        if (ch == 27) SetWindowText(m_before.c_str());
        m_key = static_cast<int>(ch);
        if (CWnd* parent = GetParent()) parent->SetFocus();
        return;
    }
    CSkinEdit::OnChar(ch, repeat, flags);
}

void CTagNameEdit::OnKillFocus(CWnd* next) {
    CSkinEdit::OnKillFocus(next);
    // Focus lost to a balloon already up must not raise another.
    if (m_done || CBalloonMsg::IsShown()) return;
    const std::string name = Trimmed(GetWindowText());
    if (const char* refusal = Refusal(name)) {
        CBalloonMsg::Show(nullptr, refusal, "Name Error", m_hWnd, GetParent() ? GetParent()->m_hWnd : nullptr,
                          kErrorIcon);
        return;
    }
    CBalloonMsg::Hide();
    // Set before the calls below, so a focus loss they cause returns early and the callback runs
    // once.
    m_done = true;
    ShowWindow(SW_HIDE);
    m_host.SetPopupActive(false);
    if (m_accept) m_accept(m_node, name, m_key);
    // Posted, not sent, because closing deletes this object, which must not happen inside its own
    // handler.
    PostMessage(WM_CLOSE);
}

LRESULT CTagNameEdit::OnGetDlgCodeMessage(WPARAM, LPARAM) {
    return DLGC_WANTALLKEYS;
}

LRESULT CTagNameEdit::OnBalloonClosed(WPARAM, LPARAM) {
    SetFocus();
    return 0;
}

void CTagNameEdit::PostNcDestroy() {
    delete this;
}
