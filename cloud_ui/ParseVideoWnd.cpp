/*
 * Runs a video parse job behind a small modal window and copies its results into the caller's
 * upload entries. DoModal places the window, OnCreate hands the scanner and one path per entry to
 * the job, and the job reports back through posted progress and done messages. Results stay inside
 * the job until OnParseDone collects them, so a cancelled run leaves the entries untouched. m_job
 * doubles as the running flag: both endings reset it.
 */
#include "cloud_ui/ParseVideoWnd.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/ui/Messaging.h"
#include "shell/app/WaitCursorScope.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinFonts.h"
#include "shell/skin/SkinGdi.h"

BEGIN_MESSAGE_MAP(CParseVideoWnd, CSkinPopupWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(cloud::WM_PARSE_PROGRESS, OnParseProgress)
ON_MESSAGE(cloud::WM_PARSE_DONE, OnParseDone)
ON_COMMAND(kCancelCommand, OnCancel)
END_MESSAGE_MAP()

namespace {
const CRect kTitleRect(5, 3, 375, 23);
const CRect kStatusRect(10, 50, 360, 67);
}  // namespace

CParseVideoWnd::CParseVideoWnd(std::vector<cloud::CUploadEntry*> entries,
                               std::unique_ptr<cloud::VideoScanner> scanner)
    : CSkinPopupWnd("updatetips", kUpdateTipsClasses),
      m_entries(std::move(entries)),
      m_scanner(std::move(scanner)) {
    const LOGFONTA font = VerdanaFont(-12, FW_BOLD);
    m_font.CreateFontIndirect(&font);
}

CParseVideoWnd::~CParseVideoWnd() = default;

int CParseVideoWnd::DoModal(CWnd* owner) {
    if (!owner || !owner->GetSafeHwnd()) return -1;
    CRect area;
    owner->GetWindowRect(&area);
    const int height = SkinHeight();
    // The window is centred on the owner, then held off the right and bottom screen edges here and
    // off the left and top by the max below. An owner at 100 that is 800 wide gives 100 + 400 -
    // 190 = 310.
    const int x =
        std::min<int>(area.left + area.Width() / 2 - kWidth / 2, GetSystemMetrics(SM_CXSCREEN) - kWidth);
    const int y =
        std::min<int>(area.top + area.Height() / 2 - height / 2, GetSystemMetrics(SM_CYSCREEN) - height);
    return DoModalLayered(owner, std::max(x, 0), std::max(y, 0), kWidth, height, FALSE, 230);
}

std::string CParseVideoWnd::StatusText() const {
    return m_status.GetSafeHwnd() ? std::string(m_status.GetWindowText()) : std::string();
}

void CParseVideoWnd::SetStatusText(const char* text) {
    if (!m_status.GetSafeHwnd()) return;
    m_status.SetWindowText(text);
    m_status.Invalidate();
    m_status.UpdateWindow();
}

int CParseVideoWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    if (!m_status.Create("Parse video...", this, kStatusRect)) return -1;
    m_status.SetLogFont(VerdanaFont(-11, FW_BOLD));
    m_status.SetColors(RGB(0, 0, 0), RGB(0xE8, 0xE8, 0xE8));
    m_layout->FreeFileData();
    // An entry without media still gets an empty path, so that index k means the same entry here
    // and in TakeResult(k).
    std::vector<std::string> paths;
    paths.reserve(m_entries.size());
    for (const cloud::CUploadEntry* entry : m_entries)
        paths.push_back(entry && entry->media ? entry->media->path : std::string());
    m_job = std::make_unique<cloud::CParseVideoJob>(m_hWnd, std::move(m_scanner));
    m_job->Start(std::move(paths));  // an empty or too long list ends at once with WM_PARSE_DONE
    return 0;
}

void CParseVideoWnd::OnPaint() {
    CSkinPopupWnd::OnPaint();
    HDC dc = ::GetDC(m_hWnd);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    const HGDIOBJ previous = ::SelectObject(dc, m_font.m_hObject);
    RECT title = kTitleRect;
    ::DrawTextA(dc, "Parse video files ...", -1, &title,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
}

void CParseVideoWnd::OnSize(UINT type, int width, int height) {
    CSkinPopupWnd::OnSize(type, width, height);
    SetRoundedRegion(3, width, m_hWnd, height, FALSE);
}

// Passing the press on as one on the caption lets Windows drag the window, which has no real title
// bar.
void CParseVideoWnd::OnLButtonDown(UINT, CPoint) {
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// The handler takes ownership of the posted string, which is freed on return. State -1 announces a
// file, 0 a failure and other values success; -1 is tested first because it is non-zero too.
LRESULT CParseVideoWnd::OnParseProgress(WPARAM state, LPARAM path) {
    const std::unique_ptr<std::string> file = platform::ui::AdoptPayload<std::string>(path);
    const char* name = file ? file->c_str() : "";
    char text[500];
    if (state == static_cast<WPARAM>(-1))
        std::snprintf(text, sizeof text, "Parse %s", name);
    else
        std::snprintf(text, sizeof text, state ? "%s - done" : "%s - failed", name);
    SetStatusText(text);
    return 0;
}

// A done message that arrives after a cancel finds no job and is ignored. The job is stopped
// before its results are read, and an empty result leaves the entry's map text as it was. A failed
// job also ends the window with 1.
LRESULT CParseVideoWnd::OnParseDone(WPARAM done, LPARAM) {
    if (!m_job) return 0;
    m_job->Stop();
    if (done == 1) {
        SetStatusText("Parse - done");
        for (size_t k = 0; k < m_entries.size(); ++k) {
            std::string text = m_job->TakeResult(k);
            if (!text.empty() && m_entries[k]) m_entries[k]->mapText = std::move(text);
        }
    } else {
        SetStatusText("Parse - failed");
    }
    m_job.reset();
    EndModalLoop(1);
    return 0;
}

// Resetting the job here makes a late OnParseDone return at once, so it cannot replace the result
// 2.
void CParseVideoWnd::OnCancel() {
    const CWaitCursorScope wait;
    if (m_job) {
        m_job->Cancel();
        m_job->Stop();
        m_job.reset();
    }
    EndModalLoop(2);
}
