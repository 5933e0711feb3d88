// The import worker of a device import. It has no thread of its own: the device importer's transfer copies
// the files, the import window hands each one to ImportOneFile on the UI thread (WM_IMPORT_DEVICE_FILE), and
// the file-import worker's pool makes the thumbnails. It keeps the source list for the dialog.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "import/device/DeviceSource.h"
#include "import/manager/FileImportThread.h"

class CDeviceImporter;
class CImportManager;

class CDeviceImportThread : public CFileImportThread {
  public:
    // The importer is the application's (TheDeviceImporter) unless a test gives its own.
    CDeviceImportThread(HWND resultWindow, MediaDb* library, const MediaObjectMaker& mediaObjects,
                        CDeviceImporter* importer = nullptr);
    ~CDeviceImportThread() override;

    // Makes the importer's agents when they do not exist yet and lists the sources: 1 when there is one.
    int Prepare();
    const std::vector<DeviceSource>& Sources() const { return m_sources; }

    // Starts copying `source` into `destination` (the move or delete option as the dialog gave it): 1 when
    // the transfer started. Tells the window the source's label first (WM_IMPORT_STATUS).
    int StartTransfer(const DeviceSource* source, const std::string& destination, int option);
    // Ends the import once the transfer has ended (also on WM_IMPORT_DEVICE_DONE): waits for the pool,
    // posts WM_IMPORT_FINISHED with the scheduled count and stops the worker.
    void Finish();
    void FinishFromWindow() override { Finish(); }

    // Stops the transfer (waiting for its thread at most 80 s), then finishes: 1 when already stopped or
    // the transfer ended by itself.
    int Stop() override;
    bool IsRunning() const override { return GetState() != kStateStop; }
    int GetState() const override { return m_state.load(); }
    bool IsStopping() const override { return GetState() == kStateStop; }

  private:
    CDeviceImporter& m_importer;
    std::vector<DeviceSource> m_sources;
    std::atomic<int> m_state{kStateStop};
};

// Whether a source can be read now: a named source whose root, for a read-only removable drive, can be
// opened for reading.
bool CanOpenDrive(const DeviceSource& source);

// The manager's start of a device import: replaces its running worker by a device-import worker that lists
// the sources; 1 when at least one source was found, else string 110 in a message box and 0 (no worker).
int StartDeviceImport(CImportManager& manager, HWND resultWindow, const MediaObjectMaker& mediaObjects);
