/*
 * Lists the files of a crash report and previews the selected one. OnInitDialog turns the state's
 * files into list rows, and a selection comes back through onSelect to ShowPreview, which reads
 * the start of that file. The state is held by reference, so it must outlive the dialog.
 */
#include "shell/crash/CrashDetailsDlg.h"

#include <fstream>

std::string ReadFileStart(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    // A file shorter than the limit fails this read but still delivers its bytes, so the length is
    // taken from gcount, which is 0 when the file did not open.
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

CCrashDetailsDlg::CCrashDetailsDlg(CWnd* parent, const CR_CRASH_STATE& state, std::string privacyPolicyUrl)
    : CDialog(kTemplate, parent), m_state(state), m_privacyPolicyUrl(std::move(privacyPolicyUrl)) {}

BOOL CCrashDetailsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_privacyLink.m_bkColour = ::GetSysColor(COLOR_BTNFACE);
    m_privacyLink.SubclassDlgItem(kPrivacyLink, this);
    m_privacyLink.SetUrl(m_privacyPolicyUrl.c_str());
    m_list.SubclassDlgItem(kFileList, this);
    std::vector<ReportFileRow> rows;
    for (UINT i = 0; i < m_state.fileCount && i < kCrMaxReportFiles; ++i)
        rows.push_back(MakeReportFileRow(m_state.files[i].path, m_state.files[i].description));
    m_list.SetRows(std::move(rows));
    // SetRows does not call onSelect, so the callback must be in place before Select(0) for the
    // first file to be previewed. With no rows, Select(0) is refused and no preview is read.
    m_list.onSelect = [this](int row) { ShowPreview(row); };
    m_list.Select(0);
    return TRUE;
}

void CCrashDetailsDlg::ShowPreview(int row) {
    const auto& rows = m_list.Rows();
    const std::string text = row >= 0 && row < static_cast<int>(rows.size())
                                 ? ReadFileStart(rows[static_cast<size_t>(row)].path, kPreviewBytes)
                                 : std::string();
    ::SetWindowTextA(::GetDlgItem(m_hWnd, kPreview), text.c_str());
}
