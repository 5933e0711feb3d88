/*
 * Reads a picture's Exif data through libexif, turns its tags into text and can write the data out
 * again at the head of a JPEG stream. Load and LoadFromData build the object, which owns the
 * libexif data until it is destroyed. Single values go through FindEntry, which takes the first
 * directory holding the tag, while the listings walk every directory and format entries with
 * EntryLine. The lens figures depend on call order: Get35mmEquivalentText needs the focal length
 * stored by GetTagText and the sensor width stored by GetCcdWidthText.
 */
#include "media/files/exif/ExifInfo.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/ByteStream.h"
#include "core/services/FileStream.h"
#include "platform/base/Text.h"

namespace {

// The first directory with the tag wins, so the main picture's value is preferred to the
// thumbnail's in IFD 1.
constexpr ExifIfd kSearchOrder[] = {EXIF_IFD_0, EXIF_IFD_1, EXIF_IFD_EXIF, EXIF_IFD_GPS,
                                    EXIF_IFD_INTEROPERABILITY};
// Used just for finding names, and then as a fallback when the entry's own directory has none.
constexpr ExifIfd kNameOrder[] = {EXIF_IFD_0, EXIF_IFD_1, EXIF_IFD_EXIF, EXIF_IFD_INTEROPERABILITY,
                                  EXIF_IFD_GPS};
// The Windows tags hold UTF-16 text.
constexpr int kFirstWindowsTag = 40091;
constexpr int kLastWindowsTag = 40095;
// Counted in bytes of UTF-8, not in characters.
constexpr size_t kWindowsTextMax = 255;

struct LoaderUnref {
    void operator()(ExifLoader* loader) const { exif_loader_unref(loader); }
};

// Copies `text` into `buffer` of `size` bytes, cut so that no UTF-8 sequence is split.
void CopyBounded(char* buffer, size_t size, const char* text) {
    // A null text is copied as an empty one.
    if (!buffer || size == 0) return;
    lstrcpynA(buffer, text ? text : "", static_cast<int>(std::min<size_t>(size, INT32_MAX)));
}

// The item numbers with fixed tags.
int ItemTag(int item, int tag) {
    // Item numbers without a case here use the caller's own tag. GetItemText deals with item 1
    // itself before coming here.
    switch (item) {
        case 2:
            return 37386;
        case 3:
            return 33434;
        case 4:
            return 33437;
        case 5:
            return 37385;
        case 6:
            return 34855;
        case 7:
            return 37378;
        case 8:
            return 37377;
        case 9:
            return 36867;
        case 10:
            return 40091;
        case 11:
            return 40094;
        case 12:
            return 40093;
        case 13:
            return 40095;
        case 14:
            return 40092;
        // Items 20 to 25 map to tags 1 to 6, which are ambiguous by number alone. FindEntry
        // searches GPS before Interoperability, so a GPS entry is found first.
        case 20:
            return 3;
        case 21:
            return 4;
        case 22:
            return 1;
        case 23:
            return 2;
        case 24:
            return 5;
        case 25:
            return 6;
        case 30:
            return 41989;
        case 31:
            return 37380;
        case 32:
            return 37383;
        case 33:
            return 40961;
        case 34:
            return 274;
        default:
            return tag;
    }
}

// The entry keeps its bytes in the file's byte order, which is known only to the data object two
// levels up, so an entry detached from its parents cannot be read. The 8 bytes are a numerator and
// a denominator of 32 bits each. A zero denominator is left for the caller to check.
bool RationalOf(ExifEntry* entry, ExifRational* value) {
    if (!entry || !entry->data || entry->format != EXIF_FORMAT_RATIONAL || entry->size < 8 ||
        !entry->parent || !entry->parent->parent) {
        return false;
    }
    *value = exif_get_rational(entry->data, exif_data_get_byte_order(entry->parent->parent));
    return true;
}

// Accepts a 32-bit value as well as a 16-bit one, since writers differ in how they store small
// numbers. Other formats return false and leave the value alone.
bool ShortOf(ExifEntry* entry, unsigned* value) {
    if (!entry || !entry->data || !entry->parent || !entry->parent->parent) return false;
    const ExifByteOrder order = exif_data_get_byte_order(entry->parent->parent);
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) {
        *value = exif_get_short(entry->data, order);
        return true;
    }
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) {
        *value = exif_get_long(entry->data, order);
        return true;
    }
    return false;
}

// UTF-16LE up to its terminator, as UTF-8 of at most kWindowsTextMax bytes.
std::string WindowsTagText(const ExifEntry* entry) {
    std::wstring wide;
    // Needs two bytes per step, so an odd byte at the end is ignored.
    for (size_t i = 0; i + 1 < entry->size; i += 2) {
        char32_t unit = entry->data[i] | (entry->data[i + 1] << 8);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < entry->size) {
            const char32_t low = entry->data[i + 2] | (entry->data[i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair into one code point: D83D and DE00 give 0x10000 + 0xF400
                // + 0x200 = 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                // Skips the second half of the pair; the loop's own step skips the first.
                i += 2;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;  // a lone surrogate
        // A code point above 0xFFFF goes into a single wchar_t, which needs that type to be 32
        // bits wide.
        wide.push_back(static_cast<wchar_t>(unit));
    }
    std::string text = platform::WideToUtf8(wide);
    text.resize(platform::Utf8PrefixLength(text, kWindowsTextMax));
    return text;
}

const char* TagName(ExifEntry* entry) {
    // The entry's own IFD first: GPS tags 1 to 6 share their numbers with Interoperability tags.
    const ExifIfd own = exif_entry_get_ifd(entry);
    // EXIF_IFD_COUNT is libexif's answer for an entry that belongs to no directory.
    if (own < EXIF_IFD_COUNT) {
        if (const char* name = exif_tag_get_name_in_ifd(entry->tag, own)) return name;
    }
    for (ExifIfd ifd : kNameOrder) {
        if (const char* name = exif_tag_get_name_in_ifd(entry->tag, ifd)) return name;
    }
    return nullptr;
}

std::string EntryLine(ExifEntry* entry) {
    char name[32];
    const char* known = TagName(entry);
    if (!known) {
        // A tag without a name is shown by number, so 50341 becomes 0xC4A5. The buffer is declared
        // outside this block because the name is still used at the end.
        std::snprintf(name, sizeof name, "0x%04X", static_cast<unsigned>(entry->tag));
        known = name;
    }
    std::string value;
    if (entry->tag >= kFirstWindowsTag && entry->tag <= kLastWindowsTag && entry->data) {
        value = WindowsTagText(entry);
    } else {
        // Cleared first, so an entry for which libexif writes nothing gives an empty value.
        char formatted[kExifItemTextSize] = {};
        exif_entry_get_value(entry, formatted, sizeof formatted);
        value = formatted;
    }
    // The colon is followed by two spaces and the line ends in CR LF, as in "Orientation:
    // Top-left".
    return std::string(known) + ": " + " " + value + "\r\n";
}

// Reads up to the first character that is not a digit, so "07:15" gives 7. Text without a number
// gives 0, and values outside a WORD are held at 0 or 65535.
WORD ReadNumber(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<WORD>(std::clamp(value, 0L, 65535L));
}

}  // namespace

CExifInfo::~CExifInfo() {
    if (exifData) exif_data_unref(exifData);
}

// A given stream takes precedence over the path; it is read from its current position and stays
// the caller's. Returns null when the file cannot be opened or libexif yields no data.
std::unique_ptr<CExifInfo> CExifInfo::Load(const char* path, CByteStream* stream) {
    std::unique_ptr<CFileStream> opened;
    if (!stream) {
        if (!path) return nullptr;
        opened = std::make_unique<CFileStream>(path, kFileOpenRead);
        if (!opened->IsOpen()) return nullptr;
        stream = opened.get();
    }
    std::unique_ptr<ExifLoader, LoaderUnref> loader(exif_loader_new());
    if (!loader) return nullptr;
    unsigned char chunk[1024];
    for (;;) {
        const int got = stream->Read(chunk, sizeof chunk);
        if (got <= 0) break;
        // The loader returns 0 once it wants no more bytes, which ends the reading early instead
        // of going through the whole picture.
        if (!exif_loader_write(loader.get(), chunk, static_cast<unsigned>(got))) break;
    }
    ExifData* data = exif_loader_get_data(loader.get());
    if (!data) return nullptr;
    return std::unique_ptr<CExifInfo>(new CExifInfo(data));
}

std::unique_ptr<CExifInfo> CExifInfo::LoadFromData(const uint8_t* bytes, size_t size) {
    // libexif takes the size as an unsigned int, so a larger one would be cut by the cast below.
    if (!bytes || size == 0 || size > UINT32_MAX) return nullptr;
    ExifData* data = exif_data_new_from_data(bytes, static_cast<unsigned>(size));
    if (!data) return nullptr;
    bool any = false;
    // libexif can hand back a data object even for bytes it could not make sense of. At least one
    // directory with an entry is required before the result counts as Exif data.
    for (ExifIfd ifd : kSearchOrder)
        any = any || (data->ifd[ifd] && data->ifd[ifd]->count > 0);
    if (!any) {
        exif_data_unref(data);
        return nullptr;
    }
    return std::unique_ptr<CExifInfo>(new CExifInfo(data));
}

// The entry still belongs to the libexif data, so the pointer must not be freed or kept beyond
// this object's life.
ExifEntry* CExifInfo::FindEntry(int tag) const {
    if (!exifData) return nullptr;
    for (ExifIfd ifd : kSearchOrder) {
        if (!exifData->ifd[ifd]) continue;
        if (ExifEntry* entry = exif_content_get_entry(exifData->ifd[ifd], static_cast<ExifTag>(tag)))
            return entry;
    }
    return nullptr;
}

// Returns null for a missing tag. The text lives in a buffer that the next call on the same thread
// overwrites, whichever object it is made on, so callers copy what they want to keep.
const char* CExifInfo::GetTagText(int tag) {
    // Each import thread formats its own texts.
    thread_local char text[kExifItemTextSize];
    ExifEntry* entry = FindEntry(tag);
    if (!entry) return nullptr;
    text[0] = '\0';
    exif_entry_get_value(entry, text, sizeof text);
    text[sizeof text - 1] = '\0';
    // Asking for the focal length also stores it for Get35mmEquivalentText. Without this call that
    // method returns 0.
    if (tag == kExifTagFocalLength && text[0] != '\0') {
        ExifRational value{};
        if (RationalOf(entry, &value) && value.denominator != 0) {
            focalLength = static_cast<double>(value.numerator / value.denominator);
        }
    }
    return text;
}

// Returns 1 when the item was found and 0 otherwise, with the buffer emptied first. Item 1
// combines camera make and model; for the others the text is that of one tag.
int CExifInfo::GetItemText(int item, int tag, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (item != 1) {
        const char* text = GetTagText(ItemTag(item, tag));
        if (!text) return 0;
        CopyBounded(buffer, size, text);
        return 1;
    }
    // Copied into a string because reading the model below reuses the same text buffer.
    std::string make;
    if (const char* text = GetTagText(kExifTagMake)) make = text;
    // Trailing spaces would spoil the comparison with the start of the model text.
    while (!make.empty() && make.back() == ' ')
        make.pop_back();
    std::string camera = make;
    if (const char* model = GetTagText(kExifTagModel)) {
        const std::string modelText = model;
        // Avoids naming the maker twice: make "ABC" with model "ABC 10" gives "ABC 10", but with
        // model "X10" gives "ABC - X10".
        if (make.empty() || modelText.compare(0, make.size(), make) == 0) {
            camera = modelText;
        } else {
            camera = make + " - " + modelText;
        }
    }
    while (!camera.empty() && camera.back() == ' ')
        camera.pop_back();
    CopyBounded(buffer, size, camera.c_str());
    return buffer[0] != '\0' ? 1 : 0;
}

// A missing tag passes null on to the parser, which then sets the time to all zeros.
void CExifInfo::GetDateTimeOriginal(SYSTEMTIME* time) {
    if (!time) return;
    ParseExifDateTime(GetTagText(kExifTagDateTimeOriginal), time);
}

// Divides the picture width in pixels by the pixels per unit on the sensor. With 3000 pixels, 5000
// per centimetre and unit 3 the width is 3000 * 10 / 5000 = 6, shown as "6.00 mm". The width is
// stored even when there is no buffer to write to.
int CExifInfo::GetCcdWidthText(int pixels, char* buffer, size_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    ExifEntry* resolution = FindEntry(kExifTagFocalPlaneXResolution);
    ExifEntry* unitEntry = FindEntry(kExifTagFocalPlaneResolutionUnit);
    if (!resolution || !unitEntry) return 0;
    ExifRational value{};
    if (RationalOf(resolution, &value) && value.denominator != 0) {
        focalPlaneXResolution = static_cast<double>(value.numerator / value.denominator);
    }
    // Guards the division below.
    if (focalPlaneXResolution == 0) return 0;
    unsigned unit = 0;
    if (!ShortOf(unitEntry, &unit)) return 0;
    // Exif codes the unit as 2 for inches and 3 for centimetres. With any other code no width can
    // be given.
    if (unit == 2) {
        resolutionUnitMm = 25.4;
    } else if (unit == 3) {
        resolutionUnitMm = 10.0;
    } else {
        return 0;
    }
    ccdWidth = pixels * resolutionUnitMm / focalPlaneXResolution;
    // At most 9 characters and the terminator are written, however large the buffer.
    if (buffer && size > 0) std::snprintf(buffer, std::min<size_t>(size, 10), "%.2lf mm", ccdWidth);
    return 1;
}

int CExifInfo::Get35mmEquivalentText(char* buffer, size_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (ccdWidth == 0 || focalLength == 0) return 0;
    // Scales to the 36 mm width of a 35 mm frame; the added half rounds to the nearest number. A
    // 50 mm lens on a 23.5 mm sensor gives 76.6 + 0.5, cut to 77.
    const double equivalent = focalLength / ccdWidth * 36 + 0.5;
    // Damaged tags can give any number; only one a lens can have is reported.
    if (!(equivalent >= 0 && equivalent < 100000)) return 0;
    // The range test must come before this cast, because converting NaN or a number too large for
    // an int is undefined.
    equivalent35mm = static_cast<int>(equivalent);
    if (buffer && size > 0) std::snprintf(buffer, std::min<size_t>(size, 10), "%d mm", equivalent35mm);
    return 1;
}

std::string CExifInfo::FormatAllTags() const {
    std::string all;
    if (!exifData) return all;
    for (ExifIfd ifd : kSearchOrder) {
        ExifContent* content = exifData->ifd[ifd];
        if (!content) continue;
        for (unsigned i = 0; i < content->count; ++i) {
            ExifEntry* entry = content->entries[i];
            if (!entry) continue;
            // Tags 256 to 314 describe an image's size and layout. Outside IFD 0 they would mostly
            // repeat those fields for the thumbnail.
            if (ifd != EXIF_IFD_0 && entry->tag >= 256 && entry->tag <= 314) continue;
            all += EntryLine(entry);
        }
    }
    return all;
}

// Gives the same lines as the string version, but stops before the first one that does not fit
// whole. Returns the length without the terminator.
size_t CExifInfo::FormatAllTags(char* buffer, size_t size) const {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    size_t used = 0;
    if (!exifData) return 0;
    for (ExifIfd ifd : kSearchOrder) {
        ExifContent* content = exifData->ifd[ifd];
        if (!content) continue;
        for (unsigned i = 0; i < content->count; ++i) {
            ExifEntry* entry = content->entries[i];
            if (!entry || (ifd != EXIF_IFD_0 && entry->tag >= 256 && entry->tag <= 314)) continue;
            const std::string line = EntryLine(entry);
            // The extra byte is the terminator: with 60 of 100 bytes used, a line of 39 still fits
            // and one of 40 does not.
            if (used + line.size() + 1 > size) return used;
            // Each line brings its terminator, which the next line overwrites, so the text is
            // complete at every return.
            std::memcpy(buffer + used, line.c_str(), line.size() + 1);
            used += line.size();
        }
    }
    return used;
}

// Returns 1 when everything was written. It returns 0 without writing anything if the data cannot
// be saved or is still too large without its thumbnail.
int CExifInfo::WriteApp1(CByteStream* stream) const {
    if (!stream || !exifData) return 0;
    unsigned char* saved = nullptr;
    unsigned int savedSize = 0;
    exif_data_save_data(exifData, &saved, &savedSize);
    if (saved && savedSize > kMaxApp1ExifBytes && exifData->data) {
        // The embedded thumbnail is what usually makes a block too large; the tags matter more.
        std::free(saved);
        saved = nullptr;
        unsigned char* thumbnail = exifData->data;
        const unsigned int thumbnailSize = exifData->size;
        // The thumbnail is only taken off for the second save and put back right after it, so the
        // object ends unchanged and still owns it.
        exifData->data = nullptr;
        exifData->size = 0;
        exif_data_save_data(exifData, &saved, &savedSize);
        exifData->data = thumbnail;
        exifData->size = thumbnailSize;
    }
    // A length that wrapped around 16 bits would make the file unreadable: leave the block out instead.
    if (!saved || savedSize == 0 || savedSize > kMaxApp1ExifBytes) {
        std::free(saved);
        return 0;
    }
    const unsigned length = savedSize + 4;
    // The start-of-image marker (FF D8) and the APP1 marker (FF E1), then the length with its high
    // byte first. As this already opens the JPEG, whatever the caller appends must not bring a
    // start marker of its own.
    const uint8_t head[6] = {
        0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
    const bool written = stream->Write(head, sizeof head) == static_cast<int>(sizeof head) &&
                         stream->Write(saved, static_cast<int>(savedSize)) == static_cast<int>(savedSize);
    // libexif allocated the block for the caller, so it is freed here whether or not the writes
    // worked.
    std::free(saved);
    return written ? 1 : 0;
}

// Returns the length of what landed in the buffer, which is shorter than the line if it had to be
// cut.
size_t FormatExifEntryLine(ExifEntry* entry, char* buffer, size_t size) {
    if (!entry || !buffer || size == 0) return 0;
    const std::string line = EntryLine(entry);
    CopyBounded(buffer, size, line.c_str());
    return std::strlen(buffer);
}

// Splits a text such as "2004:07:15 18:30:05" into 2004, 7, 15, 18, 30 and 5. The result is all
// zeros for a null or empty text or when no year is found.
void ParseExifDateTime(const char* text, SYSTEMTIME* time) {
    if (!time) return;
    *time = SYSTEMTIME{};
    if (!text || !*text) return;
    // One dash anywhere in the text makes the date be read as "2004-07-15"; the time always uses
    // colons.
    const char dateSeparator = std::strchr(text, '-') ? '-' : ':';
    const char* place = text;
    // Reads the number at `place` when `separator` follows somewhere; the place moves past it.
    auto part = [&place](char separator, WORD* field) {
        const char* end = std::strchr(place, separator);
        // A missing separator leaves the field at 0 and the place where it was.
        if (!end) return;
        *field = ReadNumber(place);
        place = end + 1;
    };
    // Filled apart from the caller's structure, so a text without a usable year leaves that one
    // zeroed.
    SYSTEMTIME parsed{};
    part(dateSeparator, &parsed.wYear);
    if (parsed.wYear == 0) return;
    part(dateSeparator, &parsed.wMonth);
    part(' ', &parsed.wDay);
    part(':', &parsed.wHour);
    part(':', &parsed.wMinute);
    parsed.wSecond = ReadNumber(place);
    *time = parsed;
}

// Shortens the text in place. The first character is always kept, so a text of nothing but blanks
// ends as a single blank.
void TrimTrailingBlanks(char* text) {
    if (!text) return;
    size_t length = std::strlen(text);
    while (length > 1 && text[length - 1] == ' ')
        text[--length] = '\0';
}
