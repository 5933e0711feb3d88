// The crash report dialog (template 1005), shown by the crash reporter program: it offers to mail the report,
// lets the user add an e-mail address and a description (a section shown on demand), opens the details
// dialog, and sends through CReportSender while a busy popup runs.
#pragma once

#include <memory>
#include <string>

#include "platform/system/CrashHandler.h"
#include "platform/ui/Afx.h"
#include "shell/crash/CrashReporter.h"
#include "shell/skin/GraphStatic.h"

class CReportSender;
class CTipPopupWnd;

class CCrashReportDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1005;
    static constexpr int kPrivacyLink = 2014;
    static constexpr int kFieldsLink = 2015;
    static constexpr int kEmailEdit = 2016;
    static constexpr int kDescriptionEdit = 2017;
    static constexpr int kText1 = 2018;
    static constexpr int kText2 = 2019;
    static constexpr int kEmailLabel = 2022;
    static constexpr int kDescriptionLabel = 2023;
    static constexpr int kDetailsLink = 2027;

    // Results of DoModal.
    static constexpr int kSent = 1;
    static constexpr int kNotSent = 2;  // cancelled, or the sender could not start
    static constexpr int kSendFailed = 3;

    CCrashReportDlg(CWnd* parent, CR_CRASH_STATE& state, CrashReportSite site);
    ~CCrashReportDlg() override;

    // The text to show after a failed send ("" otherwise).
    const std::string& ErrorText() const { return m_error; }
    bool FieldsShown() const { return m_fieldsShown; }
    int SectionHeight() const { return m_sectionHeight; }
    void ShowFields(bool show);

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg LRESULT OnSkinNotify(WPARAM link, LPARAM);
    afx_msg LRESULT OnReportSent(WPARAM sent, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    std::string ItemText(int id) const;

    CR_CRASH_STATE& m_state;
    CrashReportSite m_site;
    CHyperLink m_detailsLink;
    CHyperLink m_fieldsLink;
    CHyperLink m_privacyLink;
    int m_sectionHeight = 0;
    bool m_fieldsShown = true;  // as the template lays them out
    std::unique_ptr<CReportSender> m_sender;
    std::unique_ptr<CTipPopupWnd> m_busy;
    std::string m_error;
};
