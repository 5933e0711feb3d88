/*
 * Ties one device import to the shared importer. Prepare lists the sources, StartTransfer opens
 * the reports and starts the copy, and Finish closes the reports and marks the worker stopped.
 * Stop ends the transfer first and then runs Finish, so both ways of ending share the same closing
 * steps.
 */
#include "import/device/DeviceImportThread.h"

#include <dirent.h>

#include <memory>

#include "import/ImportMessages.h"
#include "import/device/DeviceImporter.h"
#include "import/manager/ImportThreadSlots.h"
#include "platform/base/Sync.h"
#include "platform/ui/Messaging.h"

bool CanOpenDrive(const DeviceSource& source) {
    if (source.label.empty()) return false;
    // The whole flag word is compared: a plain 4 is tried by opening its root, while 0x1004
    // (writable) or 0x2004 (disc) passes unopened, as do cameras and scanners.
    if (source.flags != kSourceDrive) return true;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(source.root.c_str()), closedir);
    return dir != nullptr;
}

CDeviceImportThread::CDeviceImportThread(HWND resultWindow, MediaDb* library,
                                         const MediaObjectMaker& mediaObjects, CDeviceImporter* importer)
    : CFileImportThread(resultWindow, library, mediaObjects, nullptr, nullptr),
      m_importer(importer ? *importer : TheDeviceImporter()) {}

CDeviceImportThread::~CDeviceImportThread() {
    // Stopped here because the base destructor can no longer reach this class's override, and
    // Finish still needs the base's pool.
    Stop();
}

int CDeviceImportThread::Prepare() {
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (m_importer.ModeFlags() == 0) m_importer.CreateAgents(ResultWindow());
    m_sources.clear();
    const HRESULT listed = m_importer.EnumSources(ResultWindow(), &m_sources);
    SetCursor(previous);
    return SUCCEEDED(listed) && !m_sources.empty() ? 1 : 0;
}

int CDeviceImportThread::StartTransfer(const DeviceSource* source, const std::string& destination,
                                       int option) {
    if (!source || destination.empty() || !CanOpenDrive(*source)) return 0;
    // Reports and state are set up before the importer starts, since its thread may post the first
    // file at once; a failed start undoes them without posting a finish.
    BeginReports();
    PostFolderStatus(source->label);
    m_state = kStateRun;
    SetActive(true);
    CurrentImportSlots().Reset(GetCurrentThreadId());
    if (FAILED(m_importer.StartTransfer(ResultWindow(), *source, destination, option))) {
        EndReports();
        m_state = kStateStop;
        SetActive(false);
        return 0;
    }
    return 1;
}

void CDeviceImportThread::Finish() {
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    FinishPool();
    EndReports();
    PostFinished();
    m_state.exchange(kStateStop);
    SetActive(false);
    SetCursor(previous);
}

int CDeviceImportThread::Stop() {
    // Finish leaves this state behind, so stopping after a normal end neither waits nor posts the
    // finish a second time.
    if (m_state.load() == kStateStop) return 1;
    const BOOL ended = m_importer.WaitForTransfer();
    Finish();
    return ended ? 1 : 0;
}
