/*
 * Builds an EXIF block in memory with libexif and returns it as a CExifInfo. MakeSampleExif checks
 * Valid, then writes the camera, time, exposure and size tags and, if the scene has a place, its
 * position. The typed writers get a zeroed entry from Add and fill its bytes, the numeric ones in
 * the byte order set at construction. Finish comes last: it serialises the tags and has CExifInfo
 * parse the result. An entry that cannot be allocated is skipped without an error.
 */
#include "tools/sample/SampleExif.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/files/exif/ExifInfo.h"

namespace sample {

namespace {

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// Builds the tags by hand: libexif's own defaults would stamp the current time into DateTime, and the
// pictures must come out the same on every build.
class ExifBuilder {
  public:
    ExifBuilder() : m_data(exif_data_new()) {
        if (!m_data) return;
        exif_data_set_byte_order(m_data.get(), EXIF_BYTE_ORDER_INTEL);
        // libexif turns this option on for new data, and it lets the library add, correct or drop
        // entries on its own.
        exif_data_unset_option(m_data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    }
    // Check this before any other call: Add reads m_data without testing it.
    bool Valid() const { return m_data != nullptr; }

    // Returns the entry's buffer for the caller to fill, or null when memory runs out. The buffer
    // belongs to the entry, so callers must not free it or write more than components times the
    // format's size.
    unsigned char* Add(ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned components) {
        ExifEntry* entry = exif_entry_new();
        if (!entry) return nullptr;
        const size_t size = size_t(exif_format_get_size(format)) * components;
        entry->data = static_cast<unsigned char*>(std::calloc(1, size));
        if (!entry->data) {
            exif_entry_unref(entry);
            return nullptr;
        }
        entry->tag = tag;
        entry->format = format;
        entry->components = components;
        entry->size = unsigned(size);
        exif_content_add_entry(m_data->ifd[ifd], entry);
        // The IFD holds its own reference by now, so dropping the local one leaves the buffer
        // alive. libexif refuses a tag the IFD already has, so each may be added once.
        exif_entry_unref(entry);
        return entry->data;
    }
    void Text(ExifIfd ifd, ExifTag tag, const std::string& text) {
        // The extra component is the closing zero, which EXIF text includes: "N" is stored as 2
        // components.
        if (unsigned char* data = Add(ifd, tag, EXIF_FORMAT_ASCII, unsigned(text.size() + 1)))
            std::memcpy(data, text.c_str(), text.size() + 1);
    }
    void Bytes(ExifIfd ifd, ExifTag tag, ExifFormat format, const char* bytes, unsigned count) {
        if (unsigned char* data = Add(ifd, tag, format, count)) std::memcpy(data, bytes, count);
    }
    void Short(ExifIfd ifd, ExifTag tag, ExifShort value) {
        if (unsigned char* data = Add(ifd, tag, EXIF_FORMAT_SHORT, 1)) exif_set_short(data, Order(), value);
    }
    void Long(ExifIfd ifd, ExifTag tag, ExifLong value) {
        if (unsigned char* data = Add(ifd, tag, EXIF_FORMAT_LONG, 1)) exif_set_long(data, Order(), value);
    }
    void Rationals(ExifIfd ifd, ExifTag tag, std::initializer_list<ExifRational> values) {
        unsigned char* data = Add(ifd, tag, EXIF_FORMAT_RATIONAL, unsigned(values.size()));
        if (!data) return;
        for (const ExifRational& value : values) {
            exif_set_rational(data, Order(), value);
            data += exif_format_get_size(EXIF_FORMAT_RATIONAL);
        }
    }
    // Degrees, minutes and hundredths of seconds of a coordinate's magnitude.
    void Coordinate(ExifTag tag, double degrees) {
        // The sign is lost here, so the caller must store it as the N/S or E/W reference.
        const double magnitude = std::fabs(degrees);
        const auto whole = ExifLong(magnitude);
        const double minutes = (magnitude - whole) * 60;
        const auto wholeMinutes = ExifLong(minutes);
        // For 47.5125 degrees the minutes are 30.75, which leaves 45 seconds, stored as 4500/100.
        const auto hundredths = ExifLong(std::lround((minutes - wholeMinutes) * 60 * 100));
        Rationals(EXIF_IFD_GPS, tag, {{whole, 1}, {wholeMinutes, 1}, {hundredths, 100}});
    }

    // The saved block, read back by the library's EXIF record.
    std::unique_ptr<CExifInfo> Finish() {
        unsigned char* saved = nullptr;
        unsigned int size = 0;
        exif_data_save_data(m_data.get(), &saved, &size);
        if (!saved) return nullptr;
        // The block is freed right after this call, so LoadFromData must be done with it when it
        // returns.
        auto info = CExifInfo::LoadFromData(saved, size);
        std::free(saved);
        return info;
    }

  private:
    ExifByteOrder Order() const { return exif_data_get_byte_order(m_data.get()); }
    std::unique_ptr<ExifData, ExifDataUnref> m_data;
};

}  // namespace

std::unique_ptr<CExifInfo> MakeSampleExif(const Scene& scene, int width, int height) {
    ExifBuilder exif;
    if (!exif.Valid()) return nullptr;
    exif.Text(EXIF_IFD_0, EXIF_TAG_MAKE, kCameraMake);
    exif.Text(EXIF_IFD_0, EXIF_TAG_MODEL, kCameraModel);
    exif.Short(EXIF_IFD_0, EXIF_TAG_ORIENTATION, 1);
    exif.Rationals(EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, {{72, 1}});
    exif.Rationals(EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, {{72, 1}});
    exif.Short(EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, 2);
    // The text is stored as it stands, so takenAt must already be in EXIF's date form.
    exif.Text(EXIF_IFD_0, EXIF_TAG_DATE_TIME, scene.takenAt);
    exif.Short(EXIF_IFD_0, EXIF_TAG_YCBCR_POSITIONING, 1);

    exif.Bytes(EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, EXIF_FORMAT_UNDEFINED, "0230", 4);
    exif.Text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, scene.takenAt);
    exif.Text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED, scene.takenAt);
    // The count is passed because the last byte is a zero, which a string length would leave out.
    exif.Bytes(EXIF_IFD_EXIF, EXIF_TAG_COMPONENTS_CONFIGURATION, EXIF_FORMAT_UNDEFINED, "\1\2\3\0", 4);
    exif.Rationals(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, {{1, 250}});
    exif.Rationals(EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, {{56, 10}});
    exif.Short(EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, 200);
    exif.Rationals(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, {{35, 1}});
    exif.Bytes(EXIF_IFD_EXIF, EXIF_TAG_FLASH_PIX_VERSION, EXIF_FORMAT_UNDEFINED, "0100", 4);
    exif.Short(EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, 1);
    exif.Long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, ExifLong(width));
    exif.Long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, ExifLong(height));

    if (scene.place) {
        // libexif defines the GPS tags as plain numbers outside the ExifTag enum, hence the casts.
        exif.Bytes(EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_VERSION_ID), EXIF_FORMAT_BYTE, "\2\2\0\0", 4);
        exif.Text(EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE_REF), scene.place->latitude < 0 ? "S" : "N");
        exif.Coordinate(ExifTag(EXIF_TAG_GPS_LATITUDE), scene.place->latitude);
        exif.Text(EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LONGITUDE_REF), scene.place->longitude < 0 ? "W" : "E");
        exif.Coordinate(ExifTag(EXIF_TAG_GPS_LONGITUDE), scene.place->longitude);
    }
    return exif.Finish();
}

}  // namespace sample
