// EXIF of JPEG files through libexif: camera description, exposure values, the time the picture was taken,
// GPS, the 35-mm equivalent focal length, a listing of all tags, and the saved block written in front of a
// re-encoded JPEG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/FileTime.h"

class CByteStream;
typedef struct _ExifData ExifData;
typedef struct _ExifEntry ExifEntry;

// Tags the items and computations read.
inline constexpr int kExifTagMake = 271;
inline constexpr int kExifTagModel = 272;
inline constexpr int kExifTagOrientation = 274;
inline constexpr int kExifTagFocalLength = 37386;
inline constexpr int kExifTagDateTimeOriginal = 36867;
inline constexpr int kExifTagFocalPlaneXResolution = 41486;
inline constexpr int kExifTagFocalPlaneResolutionUnit = 41488;

// Room the item texts need; callers pass their buffer's size and texts are cut (never inside a UTF-8
// sequence) to fit.
inline constexpr size_t kExifItemTextSize = 1024;

// Largest saved EXIF data an APP1 segment can carry with the length WriteApp1 writes.
inline constexpr size_t kMaxApp1ExifBytes = 65535 - 4;

class CExifInfo {
  public:
    ~CExifInfo();
    CExifInfo(const CExifInfo&) = delete;
    CExifInfo& operator=(const CExifInfo&) = delete;

    // From the stream, or from `path` (UTF-8) when the stream is null; null when no EXIF data is found.
    static std::unique_ptr<CExifInfo> Load(const char* path, CByteStream* stream);
    // From an EXIF block held in memory (the "Exif\0\0" header optional); null when libexif finds nothing.
    static std::unique_ptr<CExifInfo> LoadFromData(const uint8_t* data, size_t size);

    // The first entry with the tag in IFD 0, IFD 1, EXIF, GPS, Interoperability order; null when absent.
    ExifEntry* FindEntry(int tag) const;
    // The entry's value as libexif formats it (at most 1023 bytes), or null. The text belongs to the calling
    // thread and stays valid until its next call. FocalLength also fills the focal length in whole mm.
    const char* GetTagText(int tag);
    // The text of a numbered item (see the item table; other items read `tag`) into `buffer` of `size` bytes
    // (empty when absent). 1 when found (item 1: when not empty).
    int GetItemText(int item, int tag, char* buffer, size_t size);
    // DateTimeOriginal in calendar fields; all 0 when absent.
    void GetDateTimeOriginal(SYSTEMTIME* time);
    // The sensor width for a picture dimension in pixels, as "%.2lf mm". 1 or 0.
    int GetCcdWidthText(int pixels, char* buffer, size_t size);
    // The 35-mm equivalent focal length as "%d mm"; needs GetCcdWidthText and the FocalLength text first.
    int Get35mmEquivalentText(char* buffer, size_t size);
    // One line per entry of the five IFDs ("Name:  value\r\n"), thumbnail-structure tags (256 to 314) only
    // from IFD 0.
    std::string FormatAllTags() const;
    // The same into a caller's buffer of `size` bytes: as many whole lines as fit. Returns the bytes written.
    size_t FormatAllTags(char* buffer, size_t size) const;
    // FF D8, FF E1, the big-endian length (saved size + 4: the encoder's start-of-image marker that follows
    // is taken into the segment), then the saved EXIF data. Data too large for the 16-bit length is saved
    // again without its embedded thumbnail; when even that does not fit, nothing is written. 1 when the
    // segment was written whole, else 0.
    int WriteApp1(CByteStream* stream) const;

    ExifData* Data() const { return exifData; }

    double focalPlaneXResolution = 0;
    double resolutionUnitMm = 0;
    double focalLength = 0;
    double ccdWidth = 0;
    int equivalent35mm = 0;

  private:
    explicit CExifInfo(ExifData* data) : exifData(data) {}
    ExifData* exifData = nullptr;
};

// "Name: " and " value\r\n" of one entry into `buffer` of `size` bytes (cut to fit); returns the bytes
// written.
size_t FormatExifEntryLine(ExifEntry* entry, char* buffer, size_t size);

// "YYYY:MM:DD HH:MM:SS" (or with '-' between the date's parts) into calendar fields; all 0 for a null or
// empty text or a year of 0.
void ParseExifDateTime(const char* text, SYSTEMTIME* time);

// Removes blanks from the end; the first character is never removed.
void TrimTrailingBlanks(char* text);
