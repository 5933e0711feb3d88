/*
 * Passes the import's requests to the main frame, and starts the device import and the folder
 * dialog itself, handing them this host or the window and media objects it supplies.
 */
#include "frame/FrameImportHost.h"

#include "frame/MainFrame.h"
#include "import/entry/DeviceImportCommand.h"
#include "import/folders/ImportFoldersDlg.h"

CWnd* CFrameImportHost::FrameWindow() {
    return m_frame.FrameWindow();
}

const MediaObjectMaker& CFrameImportHost::MediaObjects() {
    return m_frame.MediaObjects();
}

void CFrameImportHost::SetImportWindowOpen(bool open) {
    m_frame.SetImportWindowOpen(open ? TRUE : FALSE);
}

void CFrameImportHost::ReturnToThumbnailGrid() {
    m_frame.ReturnToThumbnailGrid();
}

void CFrameImportHost::ShowRecentImports() {
    m_frame.ShowRecentImports();
}

// The totals are updated before the status text is set, with null because the text concerns no
// single medium.
void CFrameImportHost::RefreshLibraryTotals() {
    m_frame.UpdateLibraryTotals();
    m_frame.UpdateStatusText(nullptr, 1);
}

void CFrameImportHost::FocusCurrentView() {
    m_frame.FocusCurrentView();
}

std::unique_ptr<cloud::VideoScanner> CFrameImportHost::MakeVideoScanner() {
    return m_frame.MakeVideoScanner();
}

// The body's leading :: picks the free function; without it the name would find this one-argument
// member. Ownership of the data moves on with the call.
void CFrameImportHost::RunDeviceImport(std::unique_ptr<std::string> deviceData) {
    ::RunDeviceImport(*this, std::move(deviceData));
}

int CFrameImportHost::RunFolderDialog(CFolderSelectionStore& store) {
    return RunImportFoldersDialog(FrameWindow(), store, MediaObjects());
}

const cloud::ui::CloudTransfers& CFrameImportHost::Transfers() {
    return m_frame.Transfers();
}
