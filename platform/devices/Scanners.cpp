/*
 * Lists scanners through SANE, opens one into a Session that owns its handle, and reads pages from
 * it as 8-bit RGB. Listing and opening go through SaneStarted first, and a ScannerConnection is
 * built only after sane_open succeeded, so its methods use the handle without checking it. Options
 * are looked up by name at each use and checked against their descriptor before a value is passed.
 * ScanPage gathers the raw bytes of a frame and hands them to StoreFrame, which merges them into
 * the page; one RGB frame and three single-colour frames thus end in the same layout.
 */
#include "platform/devices/Scanners.h"

#include <sane/sane.h>
#include <sane/saneopts.h>
#include <strings.h>

#include <cstring>

namespace platform::devices {
namespace {

// A page larger than this is refused rather than allocated (600 dpi A3 colour is about 200 MB).
constexpr std::size_t kMaxPageBytes = std::size_t{1} << 30;

// SANE is started once and kept for the rest of the process: backends read their configuration only at
// their first start, and one started again after sane_exit comes back with zeroed settings.
bool SaneStarted() {
    // A local static is initialised once even when threads race to it; a failed start is
    // remembered too and not tried again.
    static const bool started = [] {
        SANE_Int version = 0;
        return sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }();
    return started;
}

int FindOption(SANE_Handle handle, const char* name) {
    // Option 0 holds the number of options, so the search starts at 1. The descriptor is null past
    // the last option, which ends the loop.
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (!option) return -1;
        if (option->name && std::strcmp(option->name, name) == 0) return i;
    }
}

bool SetStringOption(SANE_Handle handle, const char* name, const char* value) {
    const int index = FindOption(handle, name);
    if (index < 0) return false;
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, index);
    if (option->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(option->cap)) return false;
    // SANE takes the buffer's length from the descriptor, so it is sized by `option->size` and not
    // by the value. The zero fill and the spare byte keep the text terminated, and a longer value
    // is cut.
    std::string buffer(static_cast<std::size_t>(option->size) + 1, '\0');
    std::strncpy(buffer.data(), value, buffer.size() - 1);
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) ==
           SANE_STATUS_GOOD;
}

bool SetIntOption(SANE_Handle handle, const char* name, SANE_Int value) {
    const int index = FindOption(handle, name);
    if (index < 0) return false;
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, index);
    // An integer option can be an array. The size check admits single values only, since the
    // backend would read past `value` for a longer one.
    if (option->type != SANE_TYPE_INT || option->size != sizeof(SANE_Int) ||
        !SANE_OPTION_IS_SETTABLE(option->cap))
        return false;
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &value, nullptr) == SANE_STATUS_GOOD;
}

std::string StringOption(SANE_Handle handle, const char* name) {
    const int index = FindOption(handle, name);
    if (index < 0) return {};
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, index);
    if (option->type != SANE_TYPE_STRING || option->size <= 0) return {};
    // The extra zero byte ends the text even if the backend fills all `size` bytes; returning
    // through c_str() drops the padding after the first zero.
    std::string buffer(static_cast<std::size_t>(option->size) + 1, '\0');
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    return buffer.c_str();
}

// One sample of a line as 8 bits: 1-bit samples are 1 for black, 16-bit ones keep their high byte.
std::uint8_t Sample(const std::uint8_t* line, int index, int depth) {
    switch (depth) {
        case 1:
            // The leftmost pixel is the highest bit: index 10 reads byte 1 with mask 0x20.
            return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
        case 16: {
            std::uint16_t value;
            // Samples arrive in the host's byte order, so the shift finds the high byte on any
            // machine: 0x12AB gives 0x12. The copy avoids an unaligned read.
            std::memcpy(&value, line + index * 2, 2);
            return static_cast<std::uint8_t>(value >> 8);
        }
        default:
            return line[index];
    }
}

// Writes one frame's samples into the page: a grey or RGB frame fills every channel, a single-colour frame
// its own.
void StoreFrame(const SANE_Parameters& params, const std::vector<std::uint8_t>& bytes, ScannedPage& page) {
    // The division drops an incomplete last line. The page is sized by its first frame, so a later
    // frame's surplus lines are ignored, and lines it lacks leave its channel at 0.
    const int lines = static_cast<int>(bytes.size() / static_cast<std::size_t>(params.bytes_per_line));
    for (int y = 0; y < lines && y < page.height; ++y) {
        const std::uint8_t* line = bytes.data() + static_cast<std::size_t>(y) * params.bytes_per_line;
        std::uint8_t* out = page.rgb.data() + static_cast<std::size_t>(y) * page.width * 3;
        for (int x = 0; x < page.width; ++x) {
            switch (params.format) {
                case SANE_FRAME_GRAY:
                    out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = Sample(line, x, params.depth);
                    break;
                case SANE_FRAME_RGB:
                    for (int c = 0; c < 3; ++c)
                        out[x * 3 + c] = Sample(line, x * 3 + c, params.depth);
                    break;
                case SANE_FRAME_RED:
                case SANE_FRAME_GREEN:
                case SANE_FRAME_BLUE:
                    // SANE numbers red, green and blue consecutively, so the difference is the
                    // channel's offset in the pixel: 0, 1 or 2.
                    out[x * 3 + (params.format - SANE_FRAME_RED)] = Sample(line, x, params.depth);
                    break;
            }
        }
    }
}

}  // namespace

struct ScannerConnection::Session {
    SANE_Handle handle = nullptr;
    ~Session() {
        if (handle) {
            // Ends a scan that may still be under way, for instance after ScanPage returned early,
            // before the handle is closed.
            sane_cancel(handle);
            sane_close(handle);
        }
    }
};

std::vector<ScannerInfo> ListScanners() {
    std::vector<ScannerInfo> scanners;
    const SANE_Device** devices = nullptr;
    if (!SaneStarted() || sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices)
        return scanners;
    // The array ends with a null pointer and belongs to SANE, which may replace it at the next
    // sane_get_devices; the strings are therefore copied.
    for (int i = 0; devices[i]; ++i) {
        const SANE_Device* device = devices[i];
        scanners.push_back(
            {device->name ? device->name : "",
             std::string(device->vendor ? device->vendor : "") + " " + (device->model ? device->model : "")});
    }
    return scanners;
}

ScannerConnection::ScannerConnection(std::unique_ptr<Session> session) : session_(std::move(session)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Session to delete
// it.
ScannerConnection::~ScannerConnection() = default;

std::unique_ptr<ScannerConnection> ScannerConnection::Open(const std::string& name, std::string* error) {
    auto session = std::make_unique<Session>();
    if (!SaneStarted()) {
        if (error) *error = "SANE could not start";
        return nullptr;
    }
    if (const SANE_Status status = sane_open(name.c_str(), &session->handle); status != SANE_STATUS_GOOD) {
        // The Session is destroyed on this return; a null handle keeps its destructor from closing
        // a device that was not opened.
        session->handle = nullptr;
        if (error) *error = sane_strstatus(status);
        return nullptr;
    }
    return std::unique_ptr<ScannerConnection>(new ScannerConnection(std::move(session)));
}

bool ScannerConnection::PreferColour() {
    const bool colour = SetStringOption(session_->handle, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_COLOR);
    // The depth is only a wish and its result is ignored: Sample also converts 1-bit and 16-bit
    // data.
    SetIntOption(session_->handle, SANE_NAME_BIT_DEPTH, 8);
    return colour;
}

bool ScannerConnection::FeedsPages() {
    const std::string source = StringOption(session_->handle, SANE_NAME_SCAN_SOURCE);
    // Matches names such as "ADF Duplex" or "Automatic Document Feeder" in any case. A scanner
    // without a source option gives an empty string and so false.
    return strcasestr(source.c_str(), "adf") || strcasestr(source.c_str(), "feeder");
}

ScanResult ScannerConnection::ScanPage(ScannedPage& page) {
    SANE_Handle handle = session_->handle;
    page = {};
    // One pass per frame: a scanner that delivers red, green and blue separately needs a
    // sane_start for each, until `last_frame` is set.
    for (bool first = true;; first = false) {
        const SANE_Status started = sane_start(handle);
        // An empty feeder is the normal end only before the first frame; in the middle of a page
        // it falls through to a failure.
        if (started == SANE_STATUS_NO_DOCS && first) return ScanResult::kNoMorePages;
        if (started == SANE_STATUS_CANCELLED) return ScanResult::kCancelled;
        if (started != SANE_STATUS_GOOD) return ScanResult::kFailed;
        SANE_Parameters params{};
        if (sane_get_parameters(handle, &params) != SANE_STATUS_GOOD || params.pixels_per_line <= 0 ||
            params.bytes_per_line <= 0 || (params.depth != 1 && params.depth != 8 && params.depth != 16))
            return ScanResult::kFailed;
        // `lines` is -1 when the length is not known beforehand. `expected` is then 0, nothing is
        // reserved, and the check in the read loop alone holds the limit.
        const std::size_t expected = params.lines > 0 ? static_cast<std::size_t>(params.lines) *
                                                            static_cast<std::size_t>(params.bytes_per_line)
                                                      : 0;
        if (expected > kMaxPageBytes) return ScanResult::kFailed;
        std::vector<std::uint8_t> bytes;
        bytes.reserve(expected);
        std::uint8_t buffer[65536];
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status status = sane_read(handle, buffer, sizeof buffer, &length);
            if (status == SANE_STATUS_EOF) break;
            if (status == SANE_STATUS_CANCELLED) return ScanResult::kCancelled;
            if (status != SANE_STATUS_GOOD) return ScanResult::kFailed;
            if (bytes.size() + static_cast<std::size_t>(length) > kMaxPageBytes) return ScanResult::kFailed;
            bytes.insert(bytes.end(), buffer, buffer + length);
        }
        // The height comes from the bytes received, not from the announced lines: 1000 bytes at
        // 300 per line make 3 lines.
        const int lines = static_cast<int>(bytes.size() / static_cast<std::size_t>(params.bytes_per_line));
        if (first) {
            page.width = params.pixels_per_line;
            page.height = lines;
            page.rgb.assign(static_cast<std::size_t>(page.width) * page.height * 3, 0);
        }
        StoreFrame(params, bytes, page);
        if (params.last_frame) break;
    }
    return page.height > 0 ? ScanResult::kPage : ScanResult::kFailed;
}

}  // namespace platform::devices
