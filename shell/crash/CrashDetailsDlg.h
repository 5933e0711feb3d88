// The crash report's details (template 1004): the report's files and a preview of the selected one.
#pragma once

#include <string>

#include "platform/system/CrashHandler.h"
#include "platform/ui/Afx.h"
#include "shell/crash/ReportFileList.h"
#include "shell/skin/GraphStatic.h"

class CCrashDetailsDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1004;
    static constexpr int kFileList = 2010;
    static constexpr int kPreview = 2011;
    static constexpr int kPrivacyLink = 2014;
    static constexpr std::size_t kPreviewBytes = 32768;

    CCrashDetailsDlg(CWnd* parent, const CR_CRASH_STATE& state, std::string privacyPolicyUrl);

    CReportFileList& FileList() { return m_list; }

  protected:
    BOOL OnInitDialog() override;

  private:
    void ShowPreview(int row);

    const CR_CRASH_STATE& m_state;
    std::string m_privacyPolicyUrl;
    CReportFileList m_list;
    CHyperLink m_privacyLink;
};

// At most `limit` bytes from the start of the file ("" when it cannot be read).
std::string ReadFileStart(const std::string& path, std::size_t limit);
