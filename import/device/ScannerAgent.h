// Scanners as an optional device source (SANE, through platform/devices). The agent runs on the UI thread:
// starting an acquisition opens the scanner and posts the agent's "ready" message to the window; the UI
// thread's loops hand every message to the device importer, which passes it here, and that message scans
// the pages, saves each as a JPEG file in the destination folder and announces it (WM_IMPORT_DEVICE_FILE,
// wParam 2). Nothing in the import makes this agent: the device importer lists scanners only once one is
// given to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/device/DeviceSource.h"
#include "platform/base/Types.h"
#include "platform/ui/WinUser.h"

namespace platform::devices {
class ScannerConnection;
struct ScannedPage;
}  // namespace platform::devices

// Posted by StartAcquire to the window with the agent's address as lParam; consumed by ProcessEvent.
#define WM_SCANNER_READY (WM_USER + 221)

class CScannerAgent {
  public:
    CScannerAgent();
    ~CScannerAgent();
    CScannerAgent(const CScannerAgent&) = delete;
    CScannerAgent& operator=(const CScannerAgent&) = delete;

    // Lists the scanners (flags 2, label the product and " (Scanner)"), leaving out the devices SANE reaches
    // through another source (cameras through its gphoto2 backend, video devices). Always S_OK.
    HRESULT EnumSources();
    const std::vector<DeviceSource>& Sources() const { return sources_; }

    // Opens the scanner, asks for colour and posts WM_SCANNER_READY to the window; E_FAIL when it cannot be
    // opened or the message cannot be posted (the scanner is then closed again).
    HRESULT StartAcquire(HWND window, const std::string& folder, const DeviceSource& source);
    // S_OK when the message was the agent's own and was consumed, else E_FAIL.
    HRESULT ProcessEvent(const MSG& message);
    bool IsEnabled() const { return connection_ != nullptr; }

  private:
    void TransferImages();
    void SaveImage(const platform::devices::ScannedPage& page);
    void Close();

    std::vector<DeviceSource> sources_;
    std::unique_ptr<platform::devices::ScannerConnection> connection_;
    HWND window_ = nullptr;
    std::string folder_;
    std::vector<std::string> names_;  // "Image0", "Image1", ... in the order the pages came
    int counter_ = 0;
};
