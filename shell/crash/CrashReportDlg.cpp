/*
 * Asks the user whether to mail the crash report and runs the sending. OnOK starts a CReportSender
 * and waits in a modal busy popup; the sender's WM_REPORT_SENT reaches OnReportSent, which ends
 * the popup with a result code that OnOK passes on as the dialog's own result. The optional fields
 * are shown and hidden by moving the controls below them and resizing the window.
 */
#include "shell/crash/CrashReportDlg.h"

#include "shell/crash/CrashDetailsDlg.h"
#include "shell/crash/ReportSender.h"
#include "shell/popups/TipPopupWnd.h"

BEGIN_MESSAGE_MAP(CCrashReportDlg, CDialog)
ON_MESSAGE(WM_SKIN_NOTIFY, OnSkinNotify)
ON_MESSAGE(WM_REPORT_SENT, OnReportSent)
END_MESSAGE_MAP()

namespace {

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    // Text of white space alone ends here; substr would throw if it were given npos as its start.
    // For "  a b " the first kept index is 2 and the last is 4, so 4 - 2 + 1 = 3 characters
    // remain.
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

CRect ItemRect(const CWnd& dialog, int id) {
    CRect rect;
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, id), &rect);
    // SetWindowPos places a child in its parent's client coordinates, so the screen rectangle is
    // converted before ShowFields uses it.
    dialog.ScreenToClient(&rect);
    return rect;
}

}  // namespace

CCrashReportDlg::CCrashReportDlg(CWnd* parent, CR_CRASH_STATE& state, CrashReportSite site)
    : CDialog(kTemplate, parent), m_state(state), m_site(std::move(site)) {}

// Defined here, where CReportSender and CTipPopupWnd are complete types; the header only declares
// them, and their unique_ptr members need the full types to delete.
CCrashReportDlg::~CCrashReportDlg() = default;

BOOL CCrashReportDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (auto [link, id] : {std::pair{&m_detailsLink, kDetailsLink}, std::pair{&m_fieldsLink, kFieldsLink},
                            std::pair{&m_privacyLink, kPrivacyLink}}) {
        link->m_bkColour = face;
        link->SubclassDlgItem(id, this);
    }
    // These two links report a click to the dialog as WM_SKIN_NOTIFY, which OnSkinNotify handles,
    // while the privacy link is given a URL instead.
    m_detailsLink.m_notify = TRUE;
    m_fieldsLink.m_notify = TRUE;
    m_privacyLink.SetUrl(m_site.privacyPolicyUrl.c_str());
    // Measured while the controls still stand where the template put them, so it must come before
    // ShowFields(false). With the fields link ending at 100 and the first text starting at 265 the
    // section is 150 high, and collapsing moves that text to 115, 15 below the link.
    m_sectionHeight = ItemRect(*this, kText1).top - ItemRect(*this, kFieldsLink).bottom - 15;
    ShowFields(false);
    return FALSE;  // the focus is set
}

void CCrashReportDlg::ShowFields(bool show) {
    // A repeated call with the same state must stop here, or the controls and the window would be
    // shifted a second time. The first collapse gets through because m_fieldsShown starts as true.
    if (show == m_fieldsShown) return;
    m_fieldsShown = show;
    for (int id : {kEmailLabel, kDescriptionLabel, kEmailEdit, kDescriptionEdit, kPrivacyLink})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), show ? SW_SHOW : SW_HIDE);
    const int shift = show ? m_sectionHeight : -m_sectionHeight;
    // The privacy link is moved even while it is hidden, so that showing the section again, with
    // the opposite shift, brings it back to its place.
    for (int id : {kText1, kText2, kPrivacyLink, IDOK, IDCANCEL}) {
        const CRect rect = ItemRect(*this, id);
        ::SetWindowPos(::GetDlgItem(m_hWnd, id), nullptr, rect.left, rect.top + shift, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + shift, SWP_NOMOVE | SWP_NOZORDER);
    ::SetFocus(::GetDlgItem(m_hWnd, show ? kEmailEdit : IDOK));
}

LRESULT CCrashReportDlg::OnSkinNotify(WPARAM link, LPARAM) {
    if (link == reinterpret_cast<WPARAM>(&m_detailsLink)) {
        CCrashDetailsDlg details(this, m_state, m_site.privacyPolicyUrl);
        details.DoModal();
    } else if (link == reinterpret_cast<WPARAM>(&m_fieldsLink)) {
        ShowFields(!m_fieldsShown);
    }
    return 0;
}

std::string CCrashReportDlg::ItemText(int id) const {
    HWND item = ::GetDlgItem(m_hWnd, id);
    // One more than the text length, as GetWindowTextA also writes a terminating zero. The count
    // it returns leaves that zero out, so "abc" uses a buffer of 4 and is cut back to 3.
    std::string text(static_cast<size_t>(::GetWindowTextLengthA(item)) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

void CCrashReportDlg::OnOK() {
    m_sender = std::make_unique<CReportSender>(m_hWnd, m_state.reportFile, m_site.supportAddress);
    const std::string email = Trimmed(ItemText(kEmailEdit));
    const std::string description = Trimmed(ItemText(kDescriptionEdit));
    // The user's details are handed over before Start, because the sender's thread reads them
    // without a lock.
    if (!email.empty() || !description.empty()) {
        crAddUserInfoToCrashDescriptorXML(&m_state, email.c_str(), description.c_str());
        m_sender->SetUserInfo(email, description);
    }
    int result = kNotSent;
    // The result is posted to this window, so it is not handled until a message loop runs. The
    // popup's modal loop is that loop, and m_busy therefore exists by the time OnReportSent looks
    // for it.
    if (m_sender->Start()) {
        m_busy = std::make_unique<CTipPopupWnd>();
        m_busy->LoadImage("zemwait");
        result = m_busy->DoModal(this, m_hWnd, FALSE);
        m_busy.reset();
    }
    // Released only after the popup has ended, since OnReportSent asks the sender for the mail
    // program's name.
    m_sender.reset();
    EndDialog(result);
}

LRESULT CCrashReportDlg::OnReportSent(WPARAM sent, LPARAM) {
    int code = kSent;
    if (!sent) {
        const std::string client = m_sender ? m_sender->MailClientName() : std::string();
        m_error = client.empty() ? "The default mail client is not properly installed"
                                 : "Send report failed (use " + client + ").";
        code = kSendFailed;
    }
    if (m_busy) m_busy->EndModalLoop(code);
    return 0;
}
