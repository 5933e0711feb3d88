// Scanners, reached through SANE. A scanner is named by its SANE device name ("test:0", "epson2:net:..."):
// the name is its identity. Tests reach SANE's "test" backend by pointing SANE_CONFIG_DIR at a folder whose
// dll.conf names it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::devices {

struct ScannerInfo {
    std::string name;     // SANE device name
    std::string product;  // vendor and model
};

// The scanners SANE knows now (local and network); empty when SANE cannot start.
std::vector<ScannerInfo> ListScanners();

// One scanned page: 8-bit R,G,B, rows top-down without padding.
struct ScannedPage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

enum class ScanResult { kPage, kNoMorePages, kFailed, kCancelled };

// An open scanner; closes it on destruction. Used by one thread at a time.
class ScannerConnection {
  public:
    static std::unique_ptr<ScannerConnection> Open(const std::string& name, std::string* error = nullptr);
    ~ScannerConnection();
    ScannerConnection(const ScannerConnection&) = delete;
    ScannerConnection& operator=(const ScannerConnection&) = delete;

    // Asks for colour at 8 bits per sample; false when the scanner refuses colour (it then scans in what
    // it has, and pages are still handed over as R,G,B).
    bool PreferColour();
    // Whether the chosen source is a document feeder (which can hand over several pages).
    bool FeedsPages();
    // Scans the next page (a feeder may have several; a flatbed has one per call).
    ScanResult ScanPage(ScannedPage& page);

  private:
    struct Session;
    explicit ScannerConnection(std::unique_ptr<Session> session);
    std::unique_ptr<Session> session_;
};

}  // namespace platform::devices
