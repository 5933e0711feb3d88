// The frame's side of the cloud transfers: what the transfer windows ask of it (the grid's thumbnail loader,
// the grid's thumbnails, the pending cloud library upload, the cloud library taken anew after a merge), the
// workers' library changes, and the cloud library reminder with the library update window it runs.
#include <cassert>

#include "browse/host/BrowseTransferHost.h"
#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/CloudTransfers.h"
#include "cloud_ui/SinglePutProgressWnd.h"
#include "core/db/MediaDb.h"
#include "frame/FrameUpload.h"
#include "frame/MainFrame.h"
#include "frame/StatusText.h"
#include "frame/WebDbReminder.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/SharedLibrary.h"

void CMyFrameWnd::InitCloudTransfers() {
    m_webDbReminder = std::make_unique<CWebDbReminder>(*this);
    m_transferHost = std::make_unique<CBrowseTransferHost>(m_transferFrame);
    // Every upload window of the frame's commands records its media in the program's library.
    m_transfers = std::make_unique<cloud::ui::CloudTransfers>(
        cloud::ui::CloudTransfers{*m_transferHost, *m_transferHost, [this](int kind) {
                                      assert(m_uploads && "the frame's uploads are made with its transfers");
                                      return m_uploads->MakeWorker(kind);
                                  }});
}

POINT CMyFrameWnd::WebDbReminderAnchor() const {
    // 20 pixels right of the status line's left edge, 5 above its bottom edge.
    CRect status = m_panes.leftStatus;
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&status), 2);
    return {status.left + 20, status.bottom - 5};
}

void CMyFrameWnd::SetWebDbDirty(BOOL dirty) {
    if (m_webDbReminder && m_hWnd)
        m_webDbReminder->SetDirty(dirty != FALSE, IsCloudLibraryShown(), WebDbReminderAnchor());
}

BOOL CMyFrameWnd::IsWebDbDirty() {
    return m_webDbReminder && m_webDbReminder->Dirty() ? TRUE : FALSE;
}

void CMyFrameWnd::ShowWebDbReminder(BOOL show) {
    if (m_webDbReminder && m_hWnd) m_webDbReminder->Show(show != FALSE, WebDbReminderAnchor());
}

LRESULT CMyFrameWnd::OnCloudLibraryChanged(WPARAM dirty, LPARAM) {
    if (IsCloudLibraryShown()) SetWebDbDirty(dirty ? TRUE : FALSE);
    return 0;
}

LRESULT CMyFrameWnd::OnLibraryChanged(WPARAM, LPARAM change) {
    TakeFrameLibraryChange(m_transferFrame, change);
    return 0;
}

void CMyFrameWnd::SyncWebDb() {
    if (!m_webDbReminder || !m_webDbReminder->Dirty()) {
        SetWebDbDirty(FALSE);
        return;
    }
    std::string webdb;
    {
        SharedLibrary library;
        webdb = library.Library().Paths().webdb;
    }
    // The window clears the pending flag through the transfer host when its upload succeeds.
    cloud::ui::CLibraryUpdateProgressWnd window(*m_transferHost, webdb, m_transferHost->AccountKeyPrefix());
    window.DoModal(this, TRUE);
    if (!IsWindowEnabled()) EnableWindow(TRUE);
    ::BringWindowToTop(m_hWnd);
}
