/*
 * Shows the progress of one import, takes in its results and closes itself when they are complete.
 * The results arrive as posted messages whose payloads this window adopts and so owns;
 * AddToLibrary puts each decoded medium into the library or the cloud queue, and Update redraws
 * the window. The finished message brings the number of results to expect, and CompleteImport runs
 * once that many have come or the wait timer fires. It then frees the frame, destroys the window
 * and reports what was left out.
 */
#include "import/window/ImportProgressWnd.h"

#include <cstdio>
#include <cstring>

#include "browse/model/LibraryOps.h"
#include "core/db/MediaDb.h"
#include "core/services/MemStream.h"
#include "import/ImportMessages.h"
#include "import/device/DeviceImportMessages.h"
#include "import/manager/ImportManager.h"
#include "import/window/CloudImport.h"
#include "import/window/ImportHost.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"
#include "media/items/MediaObject.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Paths.h"
#include "platform/base/ReplaceFile.h"
#include "platform/ui/Messaging.h"
#include "shell/app/AppFolders.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinFonts.h"

namespace {

constexpr COLORREF kTextColour = 0x3B3B3B;
constexpr COLORREF kBackColour = 0xE4E4E4;
constexpr UINT kFileNameFormat = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;  // 0x8024
constexpr UINT kStatusFormat = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;   // 0x4024
constexpr UINT_PTR kResultWaitTimer = 1;
constexpr int kPreviewWidth = 80;
constexpr int kPreviewHeight = 75;

LOGFONTA StatusFont() {
    LOGFONTA font = VerdanaFont(-12, FW_BOLD);
    font.lfQuality = 6;
    font.lfPitchAndFamily = 0x20;
    return font;
}

// The wait cursor for the life of the object.
class WaitCursor {
  public:
    WaitCursor() : m_previous(::SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    // SetCursor gives null when no cursor was set before; the arrow then stands in for it.
    ~WaitCursor() { ::SetCursor(m_previous ? m_previous : LoadCursor(nullptr, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR m_previous;
};

}  // namespace

BEGIN_MESSAGE_MAP(CImportProgressWnd, CSkinWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
AFX_ENTRY(WM_ACTIVATEAPP, ShowCall, OnActivateApp)
ON_MESSAGE(WM_IMPORT_DEVICE_FILE, OnDeviceFile)
ON_MESSAGE(WM_IMPORT_DEVICE_DONE, OnDeviceDone)
ON_MESSAGE(WM_IMPORT_ITEM, OnImportItem)
ON_MESSAGE(WM_IMPORT_STATUS, OnImportStatus)
ON_MESSAGE(WM_IMPORT_FINISHED, OnImportFinished)
ON_COMMAND(CImportProgressWnd::kStopCommand, OnStopCommand)
END_MESSAGE_MAP()

CImportProgressWnd::CImportProgressWnd(IImportHost& host)
    : CSkinWnd("ImportTips", kImportTipsClasses), m_host(host) {}

// Pairs with the two Acquire calls in OnCreate; a window whose creation failed before them
// releases nothing.
CImportProgressWnd::~CImportProgressWnd() {
    if (m_manager) CImportManager::Release();
    if (m_ops) CLibraryOps::Release();
}

int CImportProgressWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    RECT countRect{}, nameRect{}, iconRect{};
    // A skin layout without one of these rectangles makes the creation fail, before anything
    // shared has been acquired.
    if (!m_layout || !m_layout->GetItemRect("Rect_FileName", &nameRect, nullptr) ||
        !m_layout->GetItemRect("Rect_Count", &countRect, nullptr) ||
        !m_layout->GetItemRect("Rect_Icon", &iconRect, nullptr))
        return -1;
    m_manager = CImportManager::Acquire();
    m_library = m_manager->Library();
    m_ops = CLibraryOps::Acquire();
    // Decided once, at creation: from here on the queue's presence sends every medium of this
    // import to the cloud, and its absence to the local library.
    if (IsCloudLibraryShown() && m_library)
        m_cloudQueue = std::make_unique<CCloudImportQueue>(*m_library, m_host);

    const LOGFONTA font = StatusFont();
    m_font.CreateFontIndirect(&font);
    for (CGraphStatic* control : {&m_fileName, &m_count}) {
        control->Create(control == &m_fileName ? "Scanning ..." : "", this,
                        control == &m_fileName ? nameRect : countRect);
        control->SetColors(kTextColour, kBackColour);
        control->SetLogFont(font);
        control->m_format = kFileNameFormat;
    }
    m_preview.Create("", WS_CHILD | WS_VISIBLE, iconRect, this, 0xFFFF);
    m_preview.m_bkColour = kBackColour;
    SetFocus();
    m_layout->FreeFileData();
    return 0;
}

// False again once OnStop has deleted the worker, so results that come in later are still counted
// but no longer stored.
bool CImportProgressWnd::HasWorker() const {
    return m_manager && m_manager->Worker();
}

std::string CImportProgressWnd::CounterText() const {
    return m_count.GetWindowText();
}

std::string CImportProgressWnd::FileNameText() const {
    return m_fileName.GetWindowText();
}

// Runs at the first Update, not at creation. Pending paints are dispatched first; a WM_PAINT stays
// pending until its window validates itself, so the loop ends when all of them are drawn. The
// frame stays disabled from here until CompleteImport.
void CImportProgressWnd::ShowFirstTime() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&msg);
    if (CWnd* frame = m_host.FrameWindow()) frame->EnableWindow(FALSE);
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    EnableWindow(TRUE);
    SetFocus();
    m_shown = true;
}

// Does nothing without a worker, so any text must be shown before the worker is deleted. The first
// call also makes the window visible.
void CImportProgressWnd::Update(int kind, const unsigned char* data, std::size_t size, const char* text) {
    if (!HasWorker()) return;
    if (!m_shown) ShowFirstTime();
    if (kind == kShowStatus) {
        m_statusText = text ? text : "";
    } else if (kind == kShowMedium && data) {
        ShowThumbnail(data, size, text);
        // A new medium changes the numbers too, so the counter branch below has to run as well.
        kind = kShowCounter;
    }
    if (kind == kShowCounter) {
        char counter[64];
        // With 15 files scanned and 12 of them imported, a device import shows "12 imported files"
        // and the others show "15 (12) scanned files".
        const int imported = m_ops ? m_ops->ImportCount() : 0;
        if (m_commandId == kImportFromDeviceCommand) {
            std::snprintf(counter, sizeof(counter), "%d imported files", imported);
        } else {
            std::snprintf(counter, sizeof(counter), "%d (%d) scanned files", m_scanned, imported);
        }
        m_count.SetWindowText(counter);
    }
    // Painted at once, since the posted results would otherwise be handled ahead of the paint
    // message.
    Invalidate(FALSE);
    UpdateWindow();
    // Posted results also come ahead of keyboard input, so Escape is looked for here. The worker
    // may therefore be gone when Update returns.
    HandleQueuedKeys();
}

void CImportProgressWnd::ShowThumbnail(const unsigned char* data, std::size_t size, const char* path) {
    CMemStream stream(const_cast<unsigned char*>(data), static_cast<int>(size));
    // A thumbnail that can't be decoded leaves the previous picture standing; the file name
    // changes all the same.
    if (auto picture = LoadJpegScaled(kPreviewWidth, kPreviewHeight, 32, true, &stream, nullptr)) {
        m_preview.SetImage(std::move(picture));
    }
    const char* name = path ? PathFindFileNameA(path) : nullptr;
    m_fileName.SetWindowText(name && name != path + strlen(path) ? name : "");
}

bool CImportProgressWnd::HandleQueuedKeys() {
    MSG msg;
    // Takes only the keys queued for this window. Key presses other than Escape are used up, not
    // dispatched.
    while (m_hWnd && PeekMessageA(&msg, m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
        TranslateMessage(&msg);
        if (msg.wParam == VK_ESCAPE) {
            OnStop();
            return true;
        }
    }
    return false;
}

// Catches Escape in the normal message loop, also when a child control has the focus.
BOOL CImportProgressWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        OnStop();
        return TRUE;
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

void CImportProgressWnd::OnStop() {
    const WaitCursor wait;
    // Has to come before the worker is deleted, as Update shows nothing without one. The window
    // stays open: the finished message still follows and closes it.
    Update(kShowStatus, nullptr, 0, "Stop importing");
    if (m_manager) m_manager->StopAndDeleteWorker();
}

// The payload's type depends on wParam: a string for a folder, a SkippedFile for the other kinds.
// Skipped files raise the scanned count; failed ones only go into the report.
LRESULT CImportProgressWnd::OnImportStatus(WPARAM wParam, LPARAM lParam) {
    if (wParam == kImportStatusFolder) {
        const auto folder = platform::ui::AdoptPayload<std::string>(lParam);
        Update(kShowStatus, nullptr, 0, folder ? folder->c_str() : "");
    } else if (wParam == kImportStatusSourceGone) {
        if (auto source = platform::ui::AdoptPayload<SkippedFile>(lParam))
            m_report.SetEndedEarly(std::move(*source));
    } else if (wParam == kImportStatusSkipped || wParam == kImportStatusFailed) {
        if (auto skipped = platform::ui::AdoptPayload<SkippedFile>(lParam)) m_report.Add(std::move(*skipped));
        if (wParam == kImportStatusSkipped) {
            ++m_scanned;
            Update(kShowCounter, nullptr, 0, nullptr);
        }
    }
    return 0;
}

LRESULT CImportProgressWnd::OnImportItem(WPARAM, LPARAM lParam) {
    auto object = platform::ui::AdoptPayload<CMediaObject>(lParam);
    // A result without an object counts too, because the scheduled number includes files that
    // failed to decode. Four good pictures and a corrupt one make five results but four scanned
    // files.
    ++m_results;
    if (object) {
        ++m_scanned;
        if (HasWorker()) AddToLibrary(std::move(object));
    }
    if (m_finishing) {
        SetTimer(kResultWaitTimer, kResultWaitMs, nullptr);  // progress: the wait starts again
        // May destroy this window and delete the object, so no member may be touched after it.
        CompleteImportIfDone();
    }
    return 0;
}

void CImportProgressWnd::AddToLibrary(std::unique_ptr<CMediaObject> object) {
    const MediaThumbnails thumbnails = object->Thumbnails();
    // The small thumbnail is shown only when there is no large one.
    const auto& shown = !thumbnails.large.empty() ? thumbnails.large : thumbnails.small;
    if (m_cloudQueue) {
        // The medium is shown, and waits for the upload at the end unless the cloud library holds it.
        Update(kShowMedium, shown.data(), shown.size(), object->path.c_str());
        m_cloudQueue->Queue(std::move(object));
        return;
    }
    // Only duplicates are listed by name here; CompleteImport asks m_ops for the media that could
    // not be stored.
    if (m_ops && !m_ops->ImportIntoFolderTag(object.get()) &&
        m_ops->LastImportRefusal() == CLibraryOps::ImportRefusal::kAlreadyInLibrary)
        m_report.Add({object->path, "already in the library"});
    // Comes after the import, so that the counter is read with this medium already dealt with.
    Update(kShowMedium, shown.data(), shown.size(), object->path.c_str());
}

LRESULT CImportProgressWnd::OnDeviceFile(WPARAM wParam, LPARAM lParam) {
    // The copied file's record, owned by this window.
    const auto record = platform::ui::AdoptPayload<DeviceFileRecord>(lParam);
    // Device files reach the worker one by one as they are copied, in contrast to a file import,
    // which gets its whole list at the start.
    if (record && HasWorker()) m_manager->Worker()->ImportOneFile(record->path.c_str());
    return 0;
}

LRESULT CImportProgressWnd::OnDeviceDone(WPARAM, LPARAM) {
    // Tells the worker that no more device files will come.
    if (HasWorker()) m_manager->Worker()->FinishFromWindow();
    return 0;
}

// The results the worker posted before this message are dispatched before it, so the count has usually
// arrived already; otherwise the window waits for them by their messages, never by sleeping.
LRESULT CImportProgressWnd::OnImportFinished(WPARAM wParam, LPARAM) {
    // A second finished message must not restart the wait or replace the expected count.
    if (m_finishing) return 0;
    m_finishing = true;
    m_scheduled = static_cast<int>(wParam);
    // Started before the check below, which may already destroy the window.
    SetTimer(kResultWaitTimer, kResultWaitMs, nullptr);
    CompleteImportIfDone();
    return 0;
}

void CImportProgressWnd::OnTimer(UINT_PTR id) {
    if (id == kResultWaitTimer && m_finishing) CompleteImport();  // a result was lost on the way
}

void CImportProgressWnd::CompleteImportIfDone() {
    // With 5 scheduled and 4 results in, the window waits; the fifth completes the import. When
    // nothing was scheduled it completes at once.
    if (m_scheduled <= 0 || m_results >= m_scheduled) CompleteImport();
}

void CImportProgressWnd::CompleteImport() {
    // The upload below can run windows of its own, so a late result or timer message could
    // otherwise enter here a second time.
    if (m_completed) return;
    m_completed = true;
    const WaitCursor wait;
    KillTimer(kResultWaitTimer);
    if (m_cloudQueue && m_cloudQueue->Size() > 0) UploadToCloud();
    int imported = 0;
    if (m_ops) {
        m_ops->RefreshAfterImport();
        // The local counts say nothing about a cloud import, whose number stays 0.
        if (!m_cloudQueue) {
            imported = m_ops->ImportCount();
            m_report.SetNotStored(m_ops->ImportNotStored(), m_ops->ImportFailure());
        }
    }
    if (m_scheduled > 0) m_host.ReturnToThumbnailGrid();
    MSG msg;
    // Keys and clicks made during the import are thrown away, or they would act on the frame as
    // soon as it is enabled.
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    if (m_scheduled > 0 && !IsCloudLibraryShown()) {
        m_host.ShowRecentImports();
        m_host.RefreshLibraryTotals();
    }
    EnableWindow(FALSE);
    // Everything needed after DestroyWindow is moved into locals first, since the members go with
    // the object.
    IImportHost& host = m_host;
    CWnd* frameWindow = host.FrameWindow();
    // Enabled before this window goes: Windows passes activation on when a window is destroyed,
    // and a disabled frame could not take it.
    if (frameWindow) frameWindow->EnableWindow(TRUE);
    ImportReport report = std::move(m_report);
    DestroyWindow();  // deletes this object
    host.FocusCurrentView();
    host.SetImportWindowOpen(false);
    TellWhatWasNotImported(report, imported, frameWindow);
}

void TellWhatWasNotImported(const ImportReport& report, int imported, CWnd* owner) {
    if (report.Empty()) return;
    std::string listFile;
    // A short list fits in the box itself; only a longer one is written to a file, which the box
    // then names.
    if (report.Skipped().size() > ImportReport::kListedFiles) {
        listFile = GetUserDataFolder() + "/Files not imported.txt";
        // Whole or not at all: a full disk leaves the last list as it was, and the box names no list.
        if (platform::ReplaceFile(listFile, report.ListText()) != 0) listFile.clear();
    }
    MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, report.Text(imported, listFile).c_str(), "Import",
                MB_OK | MB_ICONWARNING);
}

void CImportProgressWnd::UploadToCloud() {
    CWnd* frame = m_host.FrameWindow();
    // The lists are left alone when the upload window did not run. This window hides only after
    // the upload's checks have passed.
    if (!frame || !m_cloudQueue->Upload(*frame, [this] { ShowWindow(SW_HIDE); }) || !m_ops) return;
    // The cloud library's lists are read again with the uploaded media.
    LibraryChange change;
    change.cloud = true;
    change.refresh =
        LibraryChange::kTags | LibraryChange::kPlaces | LibraryChange::kDates | LibraryChange::kAllMedia;
    m_ops->ApplyChange(change);
}

void CImportProgressWnd::OnPaint() {
    // Must be created even when there is no text to draw: it validates the window, without which
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_layout) m_layout->PaintBackground(m_hWnd);
    if (m_statusText.empty()) return;
    CRect client;
    GetClientRect(&client);
    // One line at the top; in a client area 300 wide it runs from 10 to 298. Long folder paths are
    // shortened in the middle.
    RECT textRect{10, 6, client.Width() - 2, 23};
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(kTextColour);
    const HGDIOBJ oldFont = dc.SelectObject(&m_font);
    dc.DrawText(m_statusText.c_str(), -1, &textRect, kStatusFormat);
    // The font has to leave the device context before that is released, and the old colour and
    // mode go back with it.
    dc.SelectObject(oldFont);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
}

void CImportProgressWnd::OnActivateApp(BOOL active, DWORD) {
    Default();
    if (!active) return;
    // The frame is disabled during the import, so it is brought forward and redrawn here; the
    // focus then returns to this window, where Escape works.
    if (CWnd* frame = m_host.FrameWindow()) {
        ::BringWindowToTop(frame->m_hWnd);
        frame->UpdateWindow();
    }
    SetFocus();
}
