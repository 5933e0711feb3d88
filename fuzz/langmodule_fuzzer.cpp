// Feeds arbitrary text to the language module parsers; the first byte chooses the file kind (string table,
// accelerators, dialogs, raw index). What a parser accepts must hold what the format promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/ResourceFormats.h"

namespace res = platform::resources;

namespace {

void Check(bool condition) {
    // Aborts rather than using assert, so a broken promise still ends the run when NDEBUG is
    // defined.
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no kind to choose, and size - 1 below would wrap around.
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    res::ParseError error;
    // The remainder gives every byte value a parser: 6 % 4 is 2, the dialogs.
    switch (data[0] % 4) {
        case 0: {
            res::StringTable table;
            if (!res::ParseStringTable(text, table, error)) break;
            // The cut lengths run 0, 1, 2, 3, 4, 6, 8, 11 and so on: short cuts are all tried,
            // while the growing step keeps long strings quick.
            for (const auto& [id, value] : table) {
                Check(id <= 0xFFFF && value.size() <= res::kMaxStringBytes && res::IsValidUtf8(value));
                // Every cut LoadString makes leaves whole characters.
                for (std::size_t room = 0; room <= value.size(); room += 1 + room / 4)
                    Check(res::IsValidUtf8(value.substr(0, res::Utf8PrefixLength(value, room))));
            }
            break;
        }
        case 1: {
            std::vector<res::AcceleratorEntry> entries;
            if (res::ParseAccelerators(text, entries, error)) Check(entries.size() <= res::kMaxEntries);
            break;
        }
        case 2: {
            std::map<UINT, res::DialogResource> dialogs;
            if (!res::ParseDialogs(text, dialogs, error)) break;
            for (const auto& [id, d] : dialogs) {
                Check(d.cx > 0 && d.cy > 0 && d.cx <= res::kMaxCoordinate && d.cy <= res::kMaxCoordinate);
                Check(d.controls.size() <= res::kMaxControls);
                // A control must lie wholly inside its dialog: with d.cx 100, one at x 90 may be
                // at most 10 wide. Besides the 16-bit ids, -1 is accepted.
                for (const res::ControlResource& c : d.controls)
                    Check(c.x >= 0 && c.y >= 0 && c.cx >= 0 && c.cy >= 0 && c.x + c.cx <= d.cx &&
                          c.y + c.cy <= d.cy && !c.className.empty() && c.id >= -1 && c.id <= 0xFFFF);
            }
            break;
        }
        default: {
            std::vector<res::RawResourceEntry> entries;
            if (!res::ParseRawIndex(text, entries, error)) break;
            // A slash or the name \"..\" could lead out of the folder the name is joined to.
            for (const res::RawResourceEntry& e : entries)
                Check(!e.file.empty() && e.file.find('/') == std::string::npos && e.file != "..");
            break;
        }
    }
    return 0;
}
