// The small modal window that parses the videos of an upload batch before their upload ("Parse video...",
// skin container "updatetips"): it runs the video parse job and gives each entry whose video was parsed its
// map text. Ends with 1 when the job finished (entries that failed keep no map text, and the upload skips
// them) and 2 when cancelled (no entry receives a map text).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cloud/worker/UploadWorker.h"
#include "cloud/worker/VideoParseJob.h"
#include "shell/skin/GraphStatic.h"
#include "shell/skin/SkinPopupWnd.h"

class CParseVideoWnd : public CSkinPopupWnd {
  public:
    static constexpr int kWidth = 380;
    static constexpr UINT kCancelCommand = 101;

    // The entries stay the caller's and must outlive the window.
    CParseVideoWnd(std::vector<cloud::CUploadEntry*> entries, std::unique_ptr<cloud::VideoScanner> scanner);
    ~CParseVideoWnd() override;

    // 1 done or failed, 2 cancelled; -1 when the window could not be made.
    int DoModal(CWnd* owner);
    std::string StatusText() const;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnParseProgress(WPARAM state, LPARAM path);
    afx_msg LRESULT OnParseDone(WPARAM done, LPARAM);
    afx_msg void OnCancel();
    DECLARE_MESSAGE_MAP()

  private:
    void SetStatusText(const char* text);

    std::vector<cloud::CUploadEntry*> m_entries;
    std::unique_ptr<cloud::VideoScanner> m_scanner;
    std::unique_ptr<cloud::CParseVideoJob> m_job;
    CFont m_font;
    CGraphStatic m_status;
};
