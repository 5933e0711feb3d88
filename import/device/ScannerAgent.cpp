/*
 * Scans pages from a SANE scanner and writes them as JPEG files, reporting to a window by posted
 * messages. StartAcquire opens the connection and posts WM_SCANNER_READY; when that message comes
 * back through ProcessEvent, the pages are scanned in one loop, the scanner is closed and
 * WM_IMPORT_DEVICE_DONE follows. An open connection_ marks an acquisition as pending, so a ready
 * message without one is refused.
 */
#include "import/device/ScannerAgent.h"

#include <cstring>

#include "import/device/DeviceImportMessages.h"
#include "import/device/UniqueFileName.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"
#include "platform/base/Errors.h"
#include "platform/devices/Scanners.h"
#include "platform/ui/Messaging.h"

namespace {

// SANE backends that reach devices the import lists another way, or that are no scanners.
bool IsScannerOfItsOwn(const std::string& name) {
    return name.rfind("gphoto2:", 0) != 0 && name.rfind("v4l:", 0) != 0;
}

// The page as a 32-bit B,G,R,X block.
std::unique_ptr<CDIB> PageToBlock(const platform::devices::ScannedPage& page) {
    auto block = std::make_unique<CDIB>(32, page.width, page.height, false);
    if (!block->pixels) return nullptr;
    for (int y = 0; y < page.height; ++y) {
        // Scanned rows are packed at three bytes a pixel, while block rows start a stride apart:
        // for a width of 5, row 2 begins at byte 30 of the page and at 2 * stride in the block.
        const std::uint8_t* in = page.rgb.data() + static_cast<std::size_t>(y) * page.width * 3;
        std::uint8_t* out = block->pixels + static_cast<std::size_t>(y) * block->stride;
        for (int x = 0; x < page.width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 0;
        }
    }
    return block;
}

}  // namespace

// Defined here because destroying the unique_ptr needs the full ScannerConnection type, which the
// header only declares.
CScannerAgent::CScannerAgent() = default;
CScannerAgent::~CScannerAgent() = default;

HRESULT CScannerAgent::EnumSources() {
    sources_.clear();
    for (const platform::devices::ScannerInfo& scanner : platform::devices::ListScanners()) {
        if (!IsScannerOfItsOwn(scanner.name)) continue;
        DeviceSource source;
        source.label = LimitSourceLabel(scanner.product + " (Scanner)");
        source.flags = kSourceScanner;
        source.deviceId = scanner.name;
        sources_.push_back(std::move(source));
    }
    return S_OK;
}

HRESULT CScannerAgent::StartAcquire(HWND window, const std::string& folder, const DeviceSource& source) {
    Close();
    window_ = window;
    folder_ = folder;
    names_.clear();
    counter_ = 0;
    connection_ = platform::devices::ScannerConnection::Open(source.deviceId);
    if (!connection_) return E_FAIL;
    connection_->PreferColour();  // a scanner without colour still scans
    if (!PostMessage(window_, WM_SCANNER_READY, 0, reinterpret_cast<LPARAM>(this))) {
        Close();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CScannerAgent::ProcessEvent(const MSG& message) {
    if (message.message != WM_SCANNER_READY || message.hwnd != window_ ||
        message.lParam != reinterpret_cast<LPARAM>(this) || !connection_)
        return E_FAIL;
    TransferImages();
    // Closing comes before the done message is posted, so the agent no longer counts as enabled
    // when the window handles it.
    Close();
    PostMessage(window_, WM_IMPORT_DEVICE_DONE, 0, kSourceScanner);
    return S_OK;
}

void CScannerAgent::TransferImages() {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    for (;;) {
        platform::devices::ScannedPage page;
        // Any result but a page ends the loop; pages saved before it stay saved and announced.
        if (connection_->ScanPage(page) != platform::devices::ScanResult::kPage) break;
        SaveImage(page);
        if (!connection_->FeedsPages()) break;  // a flatbed gives one page per acquisition
    }
    SetCursor(previous);
}

void CScannerAgent::SaveImage(const platform::devices::ScannedPage& page) {
    const auto block = PageToBlock(page);
    if (!block) return;
    const std::string name = "Image" + std::to_string(counter_);
    // A page never replaces a file already in the folder (an earlier scan's "Image0.jpg").
    const std::string path = MakeUniqueFileName(folder_, name + ".jpg");
    if (!WriteBlockAsJpeg(block.get(), path.c_str(), 90, nullptr)) return;
    // The list and the counter advance only after a successful write, so a failed page leaves no
    // gap in the numbers. The list keeps "Image0" even where the file had to become
    // "Image0-1.jpg".
    names_.push_back(name);
    ++counter_;
    auto record = std::make_unique<DeviceFileRecord>();
    record->path = path;
    record->index = static_cast<int>(names_.size()) - 1;
    platform::ui::PostOwned(window_, WM_IMPORT_DEVICE_FILE, kSourceScanner, std::move(record));
}

void CScannerAgent::Close() {
    connection_.reset();
}
