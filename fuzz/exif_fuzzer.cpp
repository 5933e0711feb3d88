// Feeds arbitrary bytes, as a JPEG file, to the EXIF and IPTC readers and asks every question of the result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/services/MemStream.h"
#include "media/files/exif/ExifInfo.h"
#include "media/files/exif/IptcInfo.h"

// No result is checked here, so a bad input shows itself only by a crash, a hang or a sanitizer
// report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // libFuzzer's input must not be modified, so both streams work on this copy.
    std::vector<uint8_t> bytes(data, data + size);
    {
        CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
        CIptcInfo iptc;
        CIptcInfo::Load(&stream, &iptc);
    }
    // A fresh stream starts the EXIF reader at the first byte, wherever the IPTC reader left its
    // own.
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    auto exif = CExifInfo::Load(nullptr, &stream);
    if (!exif) return 0;
    char text[kExifItemTextSize];
    for (int item = 1; item <= 40; ++item)
        exif->GetItemText(item, item, text, sizeof text);
    SYSTEMTIME time;
    exif->GetDateTimeOriginal(&time);
    exif->GetCcdWidthText(4000, text, sizeof text);
    exif->GetTagText(kExifTagFocalLength);
    exif->Get35mmEquivalentText(text, sizeof text);
    exif->FormatAllTags();
    exif->FormatAllTags(text, sizeof text);
    CMemStream out(nullptr, 4096);
    // Writing the parsed tags back runs the writer on values taken from damaged input too.
    exif->WriteApp1(&out);
    return 0;
}
