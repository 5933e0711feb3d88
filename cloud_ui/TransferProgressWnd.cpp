/*
 * Builds the shared progress popup and links it to a cloud worker. DoModal places the window,
 * OnCreate makes its controls and calls the kind's Start as its last step, and Start normally goes
 * through StartWorker, which checks the storage client, pauses the thumbnail loader and gives the
 * worker this window's handle. The worker's messages then arrive through the message map, whose
 * handlers pass them to the virtual operations on the window's own thread. A kind ends the run
 * itself with EndModalLoop; the base does so only in its default Cancel.
 */
#include "cloud_ui/TransferProgressWnd.h"

#include <algorithm>
#include <cstdio>

#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "cloud/worker/TransferMessages.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Sync.h"
#include "platform/ui/Messaging.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinFonts.h"
#include "shell/skin/SkinSlider.h"

namespace cloud::ui {

namespace {

constexpr const char* kCaption = "Vistrelle";
constexpr COLORREF kTitleColour = RGB(255, 255, 255);
constexpr COLORREF kStatusText = RGB(0, 0, 0);
constexpr COLORREF kStatusBack = RGB(232, 232, 232);

LOGFONTA BoldVerdana(LONG height) {
    LOGFONTA font = VerdanaFont(height, FW_BOLD);
    font.lfQuality = 6;
    font.lfPitchAndFamily = 32;
    return font;
}

}  // namespace

std::string TransferStatusText(s3::S3Status status) {
    if (status == s3::S3Status::OK) return kTextLocalInternal;
    return JobErrorText(status);
}

void TellTransfer(HWND owner, const std::string& text, unsigned icon) {
    MessageBoxA(owner, text.c_str(), kCaption, MB_OK | icon);
}

void TellTransferFailure(HWND owner, const std::string& workerText, const char* fallback) {
    TellTransfer(owner, workerText.empty() ? std::string(fallback) : workerText, MB_ICONERROR);
}

BEGIN_MESSAGE_MAP(CTransferProgressWnd, CSkinPopupWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_TRANSFER_PROGRESS, OnProgressMessage)
ON_MESSAGE(WM_TRANSFER_PHASE, OnPhaseMessage)
ON_MESSAGE(WM_TRANSFER_FINISHED, OnFinishedMessage)
ON_MESSAGE(WM_TRANSFER_ITEM_DONE, OnItemDoneMessage)
ON_COMMAND(CTransferProgressWnd::kCancelCommand, OnCancelCommand)
END_MESSAGE_MAP()

CTransferProgressWnd::CTransferProgressWnd(ITransferHost& host)
    : CSkinPopupWnd("progresstips", kProgressTipsClasses), m_host(host) {
    const LOGFONTA title = BoldVerdana(-14);
    const LOGFONTA text = BoldVerdana(-12);
    m_titleFont.CreateFontIndirect(&title);
    m_textFont.CreateFontIndirect(&text);
}

CTransferProgressWnd::~CTransferProgressWnd() = default;

// Centres first, then pulls the window back from the right and bottom edges; on a screen smaller
// than the window, 0 wins. For an owner from x 1700 to 1900 on a screen 1920 wide, x is 1700 + 100
// - 200 = 1600; as 1600 + 400 passes 1920, it becomes 1520.
POINT CTransferProgressWnd::PlaceOver(const RECT& owner, int height, int screenWidth, int screenHeight) {
    const int ownerWidth = owner.right - owner.left;
    const int ownerHeight = owner.bottom - owner.top;
    int x = std::max(0, owner.left + ownerWidth / 2 - kWidth / 2);
    if (x + kWidth > screenWidth) x = std::max(0, screenWidth - kWidth);
    int y = std::max(0, owner.top + ownerHeight / 2 - height / 2);
    if (y + height > screenHeight) y = std::max(0, screenHeight - height);
    return {x, y};
}

int CTransferProgressWnd::DoModal(CWnd* owner, BOOL dim) {
    if (!owner || !owner->GetSafeHwnd()) return -1;
    CRect area;
    owner->GetWindowRect(&area);
    const POINT at =
        PlaceOver(area, SkinHeight(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return DoModalLayered(owner, at.x, at.y, kWidth, SkinHeight(), dim, kAlpha);
}

int CTransferProgressWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    // The layout owns this control. A skin without a slider under this id makes the creation fail,
    // so later code may rely on the bar.
    m_progress = dynamic_cast<CSkinSlider*>(m_layout->GetControl(kProgressBarId));
    if (!m_progress) return -1;
    // Disabled, so the user cannot drag the slider that serves as a progress bar.
    m_progress->EnableWindow(FALSE);
    auto status = std::make_unique<CGraphStatic>();
    if (!status->Create("", this, CRect(kStatusLeft, kStatusTop, kStatusRight, kStatusBottom))) return -1;
    status->SetColors(kStatusText, kStatusBack);
    const LOGFONTA text = BoldVerdana(-12);
    status->SetLogFont(text);
    m_status = std::move(status);
    m_layout->Resize(cs->cx, cs->cy);
    m_layout->FreeFileData();
    // Start comes last because it may already set the status text, the bar's range and the Stop
    // button. Its false becomes -1, which makes Windows destroy the window before the modal run
    // begins.
    return Start() ? 0 : -1;
}

void CTransferProgressWnd::OnPaint() {
    CSkinPopupWnd::OnPaint();
    HDC dc = ::GetDC(m_hWnd);
    // The title goes on after the base class has painted, so that the skin's background does not
    // cover it.
    DrawTitle(dc);
    ::ReleaseDC(m_hWnd, dc);
}

void CTransferProgressWnd::DrawTitle(HDC dc) {
    const HGDIOBJ previous = ::SelectObject(dc, m_titleFont.m_hObject);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kTitleColour);
    RECT box{8, 3, 308, 23};
    ::DrawTextA(dc, m_title.c_str(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, previous);
}

void CTransferProgressWnd::OnLButtonDown(UINT, CPoint) {
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);  // drag by the background
}

LRESULT CTransferProgressWnd::OnProgressMessage(WPARAM wParam, LPARAM lParam) {
    if (m_status) OnProgress(wParam, lParam);
    return 0;
}

LRESULT CTransferProgressWnd::OnPhaseMessage(WPARAM wParam, LPARAM lParam) {
    OnPhase(wParam, lParam);
    return 0;
}

LRESULT CTransferProgressWnd::OnFinishedMessage(WPARAM wParam, LPARAM lParam) {
    OnFinished(wParam, lParam);
    return 0;
}

LRESULT CTransferProgressWnd::OnItemDoneMessage(WPARAM wParam, LPARAM lParam) {
    // The message carries a raw pointer to the task. Ownership is taken here, before the virtual
    // call, so the task is freed even when the kind ignores it.
    OnItemDone(wParam, lParam ? platform::ui::AdoptPayload<CTransferTask>(lParam) : nullptr);
    return 0;
}

void CTransferProgressWnd::OnCancelCommand() {
    Cancel();
}

std::string CTransferProgressWnd::StatusText() const {
    if (!m_status || !m_status->GetSafeHwnd()) return {};
    return m_status->GetWindowText();
}

void CTransferProgressWnd::SetStatusText(const std::string& text) {
    if (m_status && m_status->GetSafeHwnd()) m_status->SetWindowText(text.c_str());
}

void CTransferProgressWnd::SetProgressRange(int low, int high) {
    if (m_progress) m_progress->SetRange(low, high, TRUE);
}

void CTransferProgressWnd::SetProgressPos(int position) {
    if (m_progress) m_progress->SetPos(position, TRUE);
}

void CTransferProgressWnd::ShowRateLine(const TransferRate& rate, const char* format, bool inKilobytes) {
    SetProgressPos(rate.Position());
    char text[128];
    // `format` has to take three floating-point values in this order: received, total, rate. A
    // line longer than the buffer is cut at 127 characters.
    snprintf(text, sizeof text, format, inKilobytes ? rate.ReceivedKb() : rate.ReceivedMb(),
             inKilobytes ? rate.TotalKb() : rate.TotalMb(), rate.RateKbPerSecond());
    SetStatusText(text);
}

void CTransferProgressWnd::EnableCancel(bool on) {
    if (CWnd* stop = m_layout ? m_layout->GetControl(kCancelCommand) : nullptr) stop->EnableWindow(on);
}

void CTransferProgressWnd::PostCancel() {
    // Posted, not sent: the current handler returns before Cancel runs. It takes the Stop button's
    // path, so a kind whose Cancel does nothing stays open.
    PostMessage(WM_COMMAND, kCancelCommand, 0);
}

std::uint32_t CTransferProgressWnd::Now() {
    return static_cast<std::uint32_t>(GetTickCount());
}

bool CTransferProgressWnd::StartWorker(CCloudWorker& worker, bool layerOnly, const char* storageFallback,
                                       const char* workerFallback) {
    CS3Storage* storage = CS3Storage::Current();
    // The two calls report success differently: InitLibrary with 1, EnsureInitialized with 0.
    const bool ready =
        storage && (layerOnly ? storage->InitLibrary() == 1 : storage->EnsureInitialized() == 0);
    if (!ready) {
        // Start runs inside the window's creation, when this window is not yet shown, so the owner
        // carries the message box. The client's own text is used only after a full initialisation
        // was tried.
        TellTransferFailure(Owner(), storage && !layerOnly ? storage->ErrorText() : std::string(),
                            storageFallback);
        return false;
    }
    // A second worker in the same window keeps the existing pause. The pause is also kept when the
    // start below fails, and ends with the window object.
    if (!m_loaderPause) m_loaderPause.emplace(m_host);
    // The handle must be set before Start, as the worker may send its first message at once.
    worker.SetWindow(m_hWnd);
    if (worker.Start()) return true;
    const std::string text = worker.ErrorText();
    // With no worker text and a null `workerFallback` the failure stays silent, and the caller
    // learns of it from the result alone.
    if (!text.empty() || workerFallback)
        TellTransferFailure(Owner(), text, workerFallback ? workerFallback : "");
    return false;
}

HWND CTransferProgressWnd::Owner() const {
    return ::GetParent(m_hWnd);
}

}  // namespace cloud::ui
