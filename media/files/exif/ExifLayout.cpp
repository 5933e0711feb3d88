/*
 * Reads and patches single fields of an Exif payload where they stand, without laying the TIFF
 * structure out again. Each public function checks the payload header, puts a TiffView over the
 * bytes behind it and gives up unless the view is valid. Entry offsets serve as handles: FindEntry
 * returns 0 for an absent tag, which Value turns into -1 and SetValue ignores, so lookups chain
 * without checks in between. Offsets inside the view count from the TIFF start, six bytes less
 * than the same position in the payload.
 */
#include "media/files/exif/ExifLayout.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagExifPointer = 0x8769;
constexpr uint16_t kTagPixelXDimension = 0xA002;
constexpr uint16_t kTagPixelYDimension = 0xA003;
constexpr uint16_t kTagThumbnailOffset = 0x0201;
constexpr uint16_t kTagThumbnailLength = 0x0202;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr size_t kEntrySize = 12;

// The TIFF structure after the EXIF header, read and written in its own byte order. Every access is checked
// against the structure's size.
class TiffView {
  public:
    TiffView(uint8_t* data, size_t size) : m_data(data), m_size(size) {
        if (size < 8) return;
        if (data[0] == 'I' && data[1] == 'I') {
            m_little = true;
        } else if (!(data[0] == 'M' && data[1] == 'M')) {
            return;
        }
        // The byte order has to be settled first, since Read16 depends on m_little: 42 is stored
        // as 2A 00 after "II" and as 00 2A after "MM".
        m_valid = Read16(2) == 42;
    }

    bool Valid() const { return m_valid; }
    uint32_t FirstIfd() const { return Read32(4); }
    // The offset of the IFD that follows the one at `ifd`; 0 when none or the IFD runs out.
    uint32_t NextIfd(uint32_t ifd) const {
        if (ifd < 8 || size_t(ifd) + 2 > m_size) return 0;
        // An IFD is a 2-byte count, the 12-byte entries and a 4-byte link to the next IFD. With 3
        // entries at offset 8, the link is at 8 + 2 + 36 = 46.
        const size_t link = size_t(ifd) + 2 + size_t(Read16(ifd)) * kEntrySize;
        return link + 4 <= m_size ? Read32(link) : 0;
    }

    // The offset of the entry with the tag in the IFD at `ifd`; 0 when absent or the IFD runs out.
    size_t FindEntry(uint32_t ifd, uint16_t tag) const {
        if (ifd < 8 || size_t(ifd) + 2 > m_size) return 0;
        const size_t count = Read16(ifd);
        // The whole table must fit, so a damaged count rejects the IFD even if the wanted entry
        // would lie in range.
        if (size_t(ifd) + 2 + count * kEntrySize > m_size) return 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t entry = size_t(ifd) + 2 + i * kEntrySize;
            if (Read16(entry) == tag) return entry;
        }
        return 0;
    }

    // The value of a one-value SHORT or LONG entry (held inside the entry); -1 otherwise.
    int64_t Value(size_t entry) const {
        // An entry holds its tag at +0, type at +2, count at +4 and value at +8. Because -1 lies
        // outside both unsigned types, it can't be confused with a stored value.
        if (!entry || Read32(entry + 4) != 1) return -1;
        const uint16_t type = Read16(entry + 2);
        // A SHORT fills the first two of the four value bytes in either byte order, so reading all
        // four would give a wrong number in big-endian data.
        if (type == kTypeShort) return Read16(entry + 8);
        if (type == kTypeLong) return Read32(entry + 8);
        return -1;
    }

    // Keeps the entry's type and writes nothing when the value does not fit it. No failure is
    // reported; a caller that must know reads the value back.
    void SetValue(size_t entry, uint32_t value) {
        if (!entry || Read32(entry + 4) != 1) return;
        const uint16_t type = Read16(entry + 2);
        if (type == kTypeShort && value <= 0xFFFF) Write16(entry + 8, uint16_t(value));
        if (type == kTypeLong) Write32(entry + 8, value);
    }

  private:
    uint16_t Read16(size_t at) const {
        // Reading out of range gives 0, the same as a stored 0.
        if (at + 2 > m_size) return 0;
        return m_little ? uint16_t(m_data[at] | m_data[at + 1] << 8)
                        : uint16_t(m_data[at] << 8 | m_data[at + 1]);
    }
    uint32_t Read32(size_t at) const {
        if (at + 4 > m_size) return 0;
        const uint32_t low = Read16(m_little ? at : at + 2), high = Read16(m_little ? at + 2 : at);
        return high << 16 | low;
    }
    void Write16(size_t at, uint16_t value) {
        if (at + 2 > m_size) return;
        m_data[at + (m_little ? 0 : 1)] = uint8_t(value);
        m_data[at + (m_little ? 1 : 0)] = uint8_t(value >> 8);
    }
    void Write32(size_t at, uint32_t value) {
        Write16(m_little ? at : at + 2, uint16_t(value));
        Write16(m_little ? at + 2 : at, uint16_t(value >> 16));
    }

    // Borrowed from the caller; the view must not outlive the buffer or a reallocation of it.
    uint8_t* m_data;
    size_t m_size;
    bool m_little = false;
    bool m_valid = false;
};

}  // namespace

bool IsExifPayload(const uint8_t* payload, size_t size) {
    // The sixth header byte compared is the string literal's own terminator.
    return payload && size > kExifHeaderSize && std::memcmp(payload, kExifHeader, kExifHeaderSize) == 0;
}

int ExifPayloadOrientation(const uint8_t* payload, size_t size) {
    if (!IsExifPayload(payload, size)) return 1;
    // The view only reads here.
    const TiffView tiff(const_cast<uint8_t*>(payload) + kExifHeaderSize, size - kExifHeaderSize);
    if (!tiff.Valid()) return 1;
    const int64_t value = tiff.Value(tiff.FindEntry(tiff.FirstIfd(), kTagOrientation));
    // An absent tag arrives here as -1 and so falls back to 1 like any other value out of range.
    return value >= 1 && value <= 8 ? int(value) : 1;
}

bool MarkExifPayloadUpright(std::string& payload, int width, int height) {
    auto* bytes = reinterpret_cast<uint8_t*>(payload.data());
    if (!IsExifPayload(bytes, payload.size())) return false;
    TiffView tiff(bytes + kExifHeaderSize, payload.size() - kExifHeaderSize);
    if (!tiff.Valid()) return false;
    const uint32_t first = tiff.FirstIfd();
    tiff.SetValue(tiff.FindEntry(first, kTagOrientation), 1);
    // The pixel dimensions live in a separate IFD, whose offset is this entry's value. Without it
    // they are skipped and the result is still true.
    const int64_t exifIfd = tiff.Value(tiff.FindEntry(first, kTagExifPointer));
    if (exifIfd > 0 && width > 0 && height > 0) {
        tiff.SetValue(tiff.FindEntry(uint32_t(exifIfd), kTagPixelXDimension), uint32_t(width));
        tiff.SetValue(tiff.FindEntry(uint32_t(exifIfd), kTagPixelYDimension), uint32_t(height));
    }
    return true;
}

bool ReplaceExifThumbnail(std::string& payload, size_t mostPayload,
                          const std::function<std::optional<std::string>(std::string_view)>& remake) {
    auto* bytes = reinterpret_cast<uint8_t*>(payload.data());
    if (!remake || !IsExifPayload(bytes, payload.size())) return false;
    const size_t tiffSize = payload.size() - kExifHeaderSize;
    TiffView tiff(bytes + kExifHeaderSize, tiffSize);
    if (!tiff.Valid()) return false;
    const uint32_t ifd1 = tiff.NextIfd(tiff.FirstIfd());
    // A link back to the first IFD would pass the main picture's entries off as the thumbnail's.
    if (ifd1 == 0 || ifd1 == tiff.FirstIfd()) return false;
    const size_t offsetEntry = tiff.FindEntry(ifd1, kTagThumbnailOffset);
    const size_t lengthEntry = tiff.FindEntry(ifd1, kTagThumbnailLength);
    const int64_t offset = tiff.Value(offsetEntry), length = tiff.Value(lengthEntry);
    // Testing for negative values first makes the casts sound, and two 32-bit values cannot
    // overflow the 64-bit sum.
    if (offset < 8 || length <= 0 || uint64_t(offset) + uint64_t(length) > tiffSize) return false;
    const size_t start = kExifHeaderSize + size_t(offset);
    std::optional<std::string> made = remake(std::string_view(payload).substr(start, size_t(length)));
    if (!made || made->empty()) return false;
    // In place when it fits there or ends the data; else after the data, the old bytes left unused.
    const bool atEnd = start + size_t(length) == payload.size();
    // For a 5000-byte thumbnail in mid-data, a 4000-byte replacement goes in place and a 6000-byte
    // one is appended. At the end of the data both go in place, and the payload shrinks or grows.
    const bool inPlace = atEnd || made->size() <= size_t(length);
    const size_t newStart = inPlace ? start : payload.size();
    if (newStart + made->size() > mostPayload) return false;

    std::string result = payload;
    // In mid-data exactly as many bytes are overwritten as are put in, so nothing behind them
    // moves and other stored offsets still hold.
    if (inPlace)
        result.replace(start, atEnd ? std::string::npos : made->size(), *made);
    else
        result += *made;
    // The copy has its own buffer and perhaps another size, so it needs a new view; the entry
    // offsets found earlier are reused on it.
    TiffView updated(reinterpret_cast<uint8_t*>(result.data()) + kExifHeaderSize,
                     result.size() - kExifHeaderSize);
    updated.SetValue(offsetEntry, uint32_t(newStart - kExifHeaderSize));
    updated.SetValue(lengthEntry, uint32_t(made->size()));
    // A value its entry's type cannot hold leaves the payload as it was.
    if (updated.Value(offsetEntry) != int64_t(newStart - kExifHeaderSize) ||
        updated.Value(lengthEntry) != int64_t(made->size()))
        return false;
    // The payload is first changed here, so every earlier return leaves it intact.
    payload = std::move(result);
    return true;
}
