// The rows of the media properties sheet: the EXIF rows of fixture JPEGs against what exiftool reads, the
// CCD width of the larger side, the general rows' conditions (location, duration, tags and place), and which
// media get the more page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/db/MediaRecord.h"
#include "media/files/MediaFileType.h"
#include "media/files/exif/ExifInfo.h"
#include "media/items/MediaRecordInfo.h"
#include "shell/sheets/MediaPropertyRows.h"
#include "shell/sheets/PropertySheetPages.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::Quote;
using test_support::RunCommand;

// The "#" after a tag name has exiftool take the value as the stored number, so Orientation#=6
// writes 6 itself. Arguments with spaces carry their own shell quotes, because the whole string
// goes into a command line.
const std::string kCameraTags =
    "-Make=Canon '-Model=Canon EOS 40D' '-DateTimeOriginal=2008:07:04 12:30:45' -ExposureTime=1/125 "
    "-FNumber=2.8 -ISO=400 -EXIF:Flash#=1 -FocalLength=17.5 -FocalPlaneXResolution=3443.4 "
    "-FocalPlaneResolutionUnit=inches -Orientation#=6 -FocalLengthIn35mmFormat=27 -ExposureCompensation=-0.7 "
    "-MeteringMode#=5 -ColorSpace#=1 -ApertureValue=2.8 -ShutterSpeedValue=1/125";

// Makes a 64x48 gray JPEG and writes the tags into it. The tags go in unquoted since they are
// several arguments, just the path is quoted; with empty tags exiftool is not run.
std::string MakeJpeg(const test_support::TempDir& dir, const std::string& name, const std::string& tags) {
    const std::string path = dir / name;
    EXPECT_TRUE(test_support::Magick("convert", "-size 64x48 xc:gray " + Quote(path)));
    if (!tags.empty()) {
        const auto result = RunCommand("exiftool -q -overwrite_original " + tags + " " + Quote(path));
        EXPECT_TRUE(result.Ok()) << result.errors;
    }
    return path;
}

// exiftool's values by tag name (-n: numbers as stored).
std::map<std::string, std::string> ExifTool(const std::string& path, const std::string& options) {
    std::map<std::string, std::string> values;
    // With -s twice each line reads "Model: Canon EOS 40D".
    const auto result = RunCommand("exiftool -s -s " + options + " " + Quote(path));
    EXPECT_TRUE(result.Ok()) << "exiftool: " << result.errors;
    std::size_t start = 0;
    while (start < result.output.size()) {
        std::size_t end = result.output.find('\n', start);
        // The last line may lack its newline; the end of the output then closes it.
        if (end == std::string::npos) end = result.output.size();
        const std::string line = result.output.substr(start, end - start);
        // Splitting at the first colon followed by a space leaves colons within a value alone:
        // "DateTimeOriginal: 2008:07:04 12:30:45" gives the whole date. Lines without such a colon
        // are passed over, and of a repeated tag the first value stays.
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) values.emplace(line.substr(0, colon), line.substr(colon + 2));
        start = end + 1;
    }
    return values;
}

double Number(const std::string& text) {
    const std::size_t digit = text.find_first_of("-0123456789");
    return digit == std::string::npos ? -1e9 : std::strtod(text.c_str() + digit, nullptr);
}

// The size is what the caller says and is not read from the file, so a test can claim 4000x3000
// for a fixture of 64x48. Width and height are stored as WORD and must stay below 65536.
CMediaRecord Photo(const std::string& path, int width, int height, int fileType = kMediaTypeJpeg) {
    CMediaRecord record(path);
    record.mediaType = 0;
    record.fileType = fileType;
    record.width = static_cast<WORD>(width);
    record.height = static_cast<WORD>(height);
    record.fileSize = 1234;
    return record;
}

std::string Row(const PropertyTable& table, int group, const std::string& name) {
    const std::string* value = table.Find(group, name);
    return value ? *value : "<none>";
}

// Compares the rows with a second reader of the same file, so an expected value does not depend on
// the code under test.
TEST(PropertiesRows, ExifRowsMatchExifTool) {
    test_support::TempDir dir("props");
    const std::string jpeg = MakeJpeg(dir, "camera.jpg", kCameraTags);
    auto exif = CExifInfo::Load(jpeg.c_str(), nullptr);
    ASSERT_TRUE(exif);
    const PropertyTable rows = ExifPropertyRows(*exif, Photo(jpeg, 64, 48));
    // Two readings: the printed form for rows that show text, and the plain numbers for those
    // compared by value. The lookups use at(), which throws for a tag exiftool did not report and
    // so fails the test.
    const auto text = ExifTool(jpeg, "");
    const auto numbers = ExifTool(jpeg, "-n");
    ASSERT_EQ(rows.groups.size(), 1u);
    EXPECT_EQ(rows.groups[0].header, "Exif information");
    EXPECT_EQ(Row(rows, 0, "Camera"), text.at("Model"));
    EXPECT_EQ(Row(rows, 0, "Camera Date"), text.at("DateTimeOriginal"));
    EXPECT_NEAR(Number(Row(rows, 0, "FNumber")), Number(numbers.at("FNumber")), 1e-6);
    // libexif gives the APEX value with the f-number ("2.97 EV (f/2.8)"); exiftool the f-number.
    EXPECT_NE(Row(rows, 0, "Aperture").find("f/" + text.at("ApertureValue")), std::string::npos);
    EXPECT_NEAR(Number(Row(rows, 0, "Focal length")), Number(numbers.at("FocalLength")), 1e-6);
    EXPECT_EQ(Row(rows, 0, "35mm equivalent"), numbers.at("FocalLengthIn35mmFormat") + "mm");
    EXPECT_NE(Row(rows, 0, "Exposure time").find("1/125"), std::string::npos);
    EXPECT_NEAR(Number(Row(rows, 0, "Exposure bias")), Number(numbers.at("ExposureCompensation")), 0.01);
    EXPECT_EQ(Row(rows, 0, "ISO speed ratings"), text.at("ISO"));
    EXPECT_EQ(Row(rows, 0, "Color space"), text.at("ColorSpace"));
    // "ired" is found in both "Fired" and "fired", so the wording and capitals of the two
    // libraries may differ.
    EXPECT_NE(Row(rows, 0, "Flash").find("ired"), std::string::npos) << "exiftool: " << text.at("Flash");
    // First makes sure the fixture really stores 6, then expects the row to put that number into
    // words.
    EXPECT_EQ(numbers.at("Orientation"), "6");
    EXPECT_EQ(Row(rows, 0, "Orientation"), "Right-top");
    EXPECT_NE(Row(rows, 0, "Metering Mode"), "<none>");
    // The CCD width from the focal-plane resolution: 64 pixels at 3443.4 per inch.
    EXPECT_NEAR(Number(Row(rows, 0, "CCD width")), 64 * 25.4 / 3443.4, 0.01);
}

TEST(PropertiesRows, OnlyTheCameraRowWithoutCameraTagsAndTheCcdWidthOfTheLargerSide) {
    test_support::TempDir dir("props");
    // The Software tag gives the file EXIF data to load without any of the camera's values.
    const std::string bare = MakeJpeg(dir, "bare.jpg", "-Software=x");
    auto exif = CExifInfo::Load(bare.c_str(), nullptr);
    ASSERT_TRUE(exif);
    const PropertyTable rows = ExifPropertyRows(*exif, Photo(bare, 64, 48));
    // Fatal, because rows[0] is read next.
    ASSERT_FALSE(rows.rows.empty());
    EXPECT_EQ(rows.rows[0].name, "Camera") << "\"Camera\" is always there, the others only with a text";
    EXPECT_EQ(rows.rows[0].value, "");
    for (const char* name :
         {"Camera Date", "Flash", "Focal length", "CCD width", "35mm equivalent", "FNumber", "Aperture",
          "Exposure time", "Exposure bias", "Shutter speed", "ISO speed ratings"})
        EXPECT_EQ(rows.Find(0, name), nullptr) << name;

    const std::string camera = MakeJpeg(dir, "camera.jpg", kCameraTags);
    auto full = CExifInfo::Load(camera.c_str(), nullptr);
    ASSERT_TRUE(full);
    // The same EXIF data with the sides swapped in the record: the width is computed from the
    // record's larger side, 4000 both times, so 4000 * 25.4 / 3443.4 gives about 29.51 mm for
    // either.
    const PropertyTable wide = ExifPropertyRows(*full, Photo(camera, 4000, 3000));
    const PropertyTable tall = ExifPropertyRows(*full, Photo(camera, 3000, 4000));
    EXPECT_NEAR(Number(Row(wide, 0, "CCD width")), 4000 * 25.4 / 3443.4, 0.01);
    EXPECT_EQ(Row(wide, 0, "CCD width"), Row(tall, 0, "CCD width"));
}

// Changes one movie record step by step and looks at which rows come and go. Group 0 describes the
// medium, group 1 holds the dates, and group 2 exists only with tags or a place.
TEST(PropertiesRows, GeneralRowsFollowTheMedium) {
    CMediaRecord movie("/media/videos/trip.mp4");
    movie.mediaType = 1;
    movie.fileType = 0x100;
    movie.av.duration = 0;
    const PropertyTable none = GeneralPropertyRows(movie, false, {});
    EXPECT_EQ(none.groups[0].header, "Movie");
    EXPECT_EQ(Row(none, 0, "Location"), "/media/videos");
    EXPECT_EQ(Row(none, 0, "Duration"), "<none>") << "a video of 0 ms has no duration row";
    EXPECT_EQ(none.groups.size(), 2u) << "no tag group without tags or place";
    // The local library shows no Media Date, while the cloud rows further down must have one.
    EXPECT_EQ(Row(none, 1, "Media Date"), "<none>");
    EXPECT_NE(Row(none, 1, "Create Date"), "<none>");

    struct Case {
        MediaTagsText tags;
        bool tagRow, placeRow;
    } cases[] = {
        {{"Beach,Summer", ""}, true, false},
        {{"", "Porto (8.61, 41.15)"}, false, true},
        {{"Beach", "Porto (8.61, 41.15)"}, true, true},
    };
    // Each of the two texts brings its own row, and one of them is enough for the third group.
    for (const Case& c : cases) {
        const PropertyTable rows = GeneralPropertyRows(movie, false, c.tags);
        ASSERT_EQ(rows.groups.size(), 3u);
        EXPECT_EQ(rows.groups[2].header, "Tag");
        EXPECT_EQ(rows.Find(2, "Tag") != nullptr, c.tagRow) << c.tags.tags;
        EXPECT_EQ(rows.Find(2, "Place") != nullptr, c.placeRow) << c.tags.place;
    }
    // 61 seconds, given in milliseconds; anything above 0 is enough for the Duration row.
    movie.av.duration = 61'000;
    movie.title = "Trip";
    const PropertyTable cloud = GeneralPropertyRows(movie, true, {});
    EXPECT_NE(Row(cloud, 0, "Duration"), "<none>");
    EXPECT_EQ(Row(cloud, 0, "Location"), "<none>") << "the cloud library has no location";
    EXPECT_NE(Row(cloud, 1, "Media Date"), "<none>");
    // The cloud names the medium by its title, the local library by its file name, even though the
    // title is set in both calls.
    EXPECT_EQ(PropertyNameLine(movie, true), "Name: Trip");
    EXPECT_EQ(PropertyNameLine(movie, false), "Name: trip.mp4");
    // A name written under an 8-bit locale is shown as text.
    const CMediaRecord latin1 = Photo("/media/caf\xE9/caf\xE9.jpg", 8, 8);
    // The single byte E9 comes out as the UTF-8 pair C3 A9, in the name line and, below, in the
    // folder of the Location row as well.
    EXPECT_EQ(PropertyNameLine(latin1, false), "Name: caf\xC3\xA9.jpg");
    EXPECT_EQ(Row(GeneralPropertyRows(latin1, false, {}), 0, "Location"), "/media/caf\xC3\xA9");
}

TEST(PropertiesRows, APhotosCreateDateIsWhenItWasTaken) {
    CMediaRecord photo = Photo("/media/pictures/quay.jpg", 64, 48);
    photo.pictureTime = 128'000'000'000'000'000;  // the EXIF DateTimeOriginal, read at import
    // Lies 500,000 seconds later in file time units of 100 ns, more than five days, so the two
    // dates give different texts and the test can tell which one the row took.
    photo.createTime = photo.pictureTime + 5'000'000'000'000;
    photo.modifyTime = photo.createTime;
    const PropertyTable rows = GeneralPropertyRows(photo, false, {});
    // The expected text comes from the same formatter, so this checks the choice of the field and
    // not the format.
    EXPECT_EQ(Row(rows, 1, "Create Date"), FormatFileTimeText(photo.pictureTime, 0));
    EXPECT_EQ(Row(rows, 1, "Modify Date"), FormatFileTimeText(photo.modifyTime, 0));
}

// Stands in for an opened video: indexes 1 and 3 have a text, all others are empty. The movie case
// needs no real clip, and clip.mp4 is never created.
class FakeVideo : public IVideoInfo {
  public:
    std::string Text(int index) override { return index == 3 ? "h264" : index == 1 ? "QuickTime / MOV" : ""; }
};

TEST(PropertiesRows, WhichMediaGetTheMorePage) {
    test_support::TempDir dir("props");
    const std::string withExif = MakeJpeg(dir, "exif.jpg", kCameraTags);
    const std::string withoutExif = MakeJpeg(dir, "plain.jpg", "");
    // Strips all metadata, so that the plain JPEG surely has no EXIF data whatever the conversion
    // wrote.
    ASSERT_TRUE(RunCommand("exiftool -q -overwrite_original -all= " + Quote(withoutExif)).Ok());
    const std::string png = dir / "picture.png";
    ASSERT_TRUE(test_support::Magick("convert", "-size 8x8 xc:red " + Quote(png)));
    CMediaRecord movie(dir / "clip.mp4");
    movie.mediaType = 1;
    PropertySheetContext local;
    local.openVideo = [](const std::string&) { return std::make_unique<FakeVideo>(); };
    // Copied after openVideo is set, so both contexts can open a video and differ in cloudMode
    // alone.
    PropertySheetContext cloud = local;
    cloud.cloudMode = true;
    // The JPEG with EXIF data has the page locally but not in the cloud, where the file's own tags
    // do not count and this record was given no stored items. A local PNG has none either.
    struct Case {
        CMediaRecord medium;
        const PropertySheetContext* context;
        bool more;
    } cases[] = {
        {Photo(withExif, 64, 48), &local, true},          {Photo(withoutExif, 64, 48), &local, false},
        {Photo(png, 8, 8, kMediaTypePng), &local, false}, {movie, &local, true},
        {Photo(withExif, 64, 48), &cloud, false},
    };
    for (const Case& c : cases) {
        CMyPropertySheet sheet(c.medium, *c.context, nullptr);
        EXPECT_EQ(sheet.HasMorePage(), c.more) << c.medium.path << (c.context->cloudMode ? " (cloud)" : "");
        // The general page is always there, so the count is 1 or 2.
        EXPECT_EQ(sheet.GetPageCount(), c.more ? 2 : 1);
    }
}

}  // namespace
