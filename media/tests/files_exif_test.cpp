// EXIF and IPTC access: fixtures written by exiftool (several makers' Make and Model, exposure, GPS,
// orientation, the Windows XP texts, IPTC keywords and credits), the texts compared with what exiftool reads,
// the date parser, the sensor-width arithmetic, the APP1 writer, and damaged blocks.
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <cmath>
#include <cstring>
#include <map>

#include "core/services/FileStream.h"
#include "core/services/MemStream.h"
#include "files_kit_test_util.h"
#include "media/files/exif/ExifInfo.h"
#include "media/files/exif/IptcInfo.h"

using namespace readers_test;

namespace {

// Shell arguments for exiftool, so anything with a space stands in single quotes. A "#=" stores
// the raw number instead of looking up a printed name, and a repeated IPTC tag adds another list
// entry. Several tests compare against literal values from here ("Porto", "1/125", 3443, 17), so a
// change here has to be carried into them.
const std::string kFullTags =
    "-Make=Canon '-Model=Canon EOS 40D' '-DateTimeOriginal=2008:07:04 12:30:45' -ExposureTime=1/125 "
    "-FNumber=2.8 -ISO=400 -EXIF:Flash#=1 -FocalLength=17.5 -FocalPlaneXResolution=3443.4 "
    "-FocalPlaneResolutionUnit=inches '-XPTitle=Sunset über the bay' '-XPKeywords=sun;beach' "
    "'-XPAuthor=A. Author' -XPSubject=Subject '-XPComment=Long comment' -GPSLatitude=35.6586 "
    "-GPSLatitudeRef=N -GPSLongitude=139.7454 -GPSLongitudeRef=W -GPSAltitude=40.5 -GPSAltitudeRef#=1 "
    "-Orientation#=6 -FocalLengthIn35mmFormat=27 -ExposureCompensation=-0.7 -MeteringMode#=5 "
    "-ColorSpace#=1 -ApertureValue=2.8 -ShutterSpeedValue=1/125 "
    "-IPTC:Keywords=sun -IPTC:Keywords=beach '-IPTC:By-line=Jo Writer' '-IPTC:Caption-Abstract=A caption' "
    "-IPTC:City=Porto -IPTC:SupplementalCategories=one -IPTC:SupplementalCategories=two "
    "'-IPTC:CopyrightNotice=(c) Jo' -IPTC:ObjectName=Title";

// A small grey JPEG with the given exiftool arguments applied.
std::string MakeFixture(const TempFolder& folder, const std::string& name, const std::string& arguments) {
    const std::string path = folder / name;
    // With no arguments exiftool is not run at all; tests use such a file as the one without EXIF
    // or IPTC.
    Magick("convert", "-size 64x48 xc:gray " + Quote(path));
    // Only the path goes through Quote; the arguments reach the shell as they stand, so callers
    // quote their own. Without -overwrite_original exiftool would leave a backup copy beside the
    // file.
    if (!arguments.empty()) MustRun("exiftool -q -overwrite_original " + arguments + " " + Quote(path));
    return path;
}

// Returns the bare value, since -s3 drops the tag name. A tag that the file lacks gives an empty
// string, so a test that depends on a tag being there should also compare with a literal.
std::string ExifTool(const std::string& path, const std::string& tag, const std::string& options = "") {
    std::string text = Run("exiftool -s3 " + options + " -" + tag + " " + Quote(path)).output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Several tags in one exiftool run: name to value.
std::map<std::string, std::string> ExifToolAll(const std::string& path, const std::string& options = "") {
    std::map<std::string, std::string> values;
    // Two -s options give "Tag: value" lines without column padding, which is what the split below
    // relies on.
    const std::string output = Run("exiftool -s -s " + options + " " + Quote(path)).output;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        // Only the first ": " separates name and value. In "DateTimeOriginal: 2008:07:04 12:30:45"
        // the later colons have no space after them and stay in the value.
        const size_t colon = line.find(": ");
        // emplace keeps the first value when a tag name is printed twice.
        if (colon != std::string::npos) values.emplace(line.substr(0, colon), line.substr(colon + 2));
        start = end + 1;
    }
    return values;
}

// The tag matters only for item numbers without a meaning of their own, such as 99 below. The
// return value is dropped, so this relies on GetItemText leaving a terminated string in the buffer
// even when the tag is absent.
std::string Item(CExifInfo& exif, int item, int tag = 0) {
    char buffer[kExifItemTextSize];
    exif.GetItemText(item, tag, buffer, sizeof buffer);
    return buffer;
}

// Degrees from libexif's "d, m, s" text.
double Degrees(const std::string& text) {
    // Parts that sscanf cannot read stay 0. For example "35, 39, 30.96" gives 35 + 0.65 + 0.0086 =
    // 35.6586.
    double d = 0, m = 0, s = 0;
    std::sscanf(text.c_str(), "%lf, %lf, %lf", &d, &m, &s);
    return d + m / 60 + s / 3600;
}

}  // namespace

// Reads the same file twice through exiftool, once as printed texts and once with -n as plain
// numbers. Texts that both sides spell alike are compared exactly, numbers within a tolerance, and
// texts whose wording belongs to libexif only for being present.
TEST(ExifInfo, ItemTextsMatchExifTool) {
    TempFolder folder;
    const std::string jpeg = MakeFixture(folder, "full.jpg", kFullTags);
    auto exif = CExifInfo::Load(jpeg.c_str(), nullptr);
    ASSERT_TRUE(exif);
    auto text = ExifToolAll(jpeg);
    auto numeric = ExifToolAll(jpeg, "-n");

    EXPECT_EQ(Item(*exif, 1), "Canon EOS 40D");
    EXPECT_EQ(Item(*exif, 9), text["DateTimeOriginal"]);
    EXPECT_EQ(Item(*exif, 6), text["ISO"]);
    // The Windows texts are UTF-16 in the file; both sides give UTF-8.
    EXPECT_EQ(Item(*exif, 10), text["XPTitle"]);
    EXPECT_EQ(Item(*exif, 11), text["XPKeywords"]);
    EXPECT_EQ(Item(*exif, 12), text["XPAuthor"]);
    EXPECT_EQ(Item(*exif, 13), text["XPSubject"]);
    EXPECT_EQ(Item(*exif, 14), text["XPComment"]);

    // Numbers that the two format differently are compared as numbers.
    auto number = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
    EXPECT_NEAR(number(Item(*exif, 4).substr(2)), number(numeric["FNumber"]), 1e-6);  // "f/2.8"
    // strtod stops at the first character that is not part of the number, so a unit after the
    // value does not disturb the comparison.
    EXPECT_NEAR(number(Item(*exif, 2)), number(numeric["FocalLength"]), 1e-6);
    EXPECT_NEAR(number(Item(*exif, 30)), number(numeric["FocalLengthIn35mmFormat"]), 1e-6);
    EXPECT_NE(Item(*exif, 3).find("1/125"), std::string::npos);
    // The tolerance of 1e-4 degrees is 0.36 seconds of arc, which leaves room for rounding in the
    // printed seconds.
    EXPECT_NEAR(Degrees(Item(*exif, 23)), number(numeric["GPSLatitude"]), 1e-4);
    // With -n exiftool makes a western longitude negative (-139.7454), while libexif prints the
    // stored magnitude and leaves the direction to the reference, item 20.
    EXPECT_NEAR(Degrees(Item(*exif, 21)), std::fabs(number(numeric["GPSLongitude"])), 1e-4);
    EXPECT_EQ(Item(*exif, 22), "N");
    EXPECT_EQ(Item(*exif, 20), "W");
    // Below sea level (reference 1): exiftool signs the altitude, libexif keeps the stored value.
    EXPECT_NEAR(number(Item(*exif, 25)), std::fabs(number(numeric["GPSAltitude"])), 1e-6);
    EXPECT_FALSE(Item(*exif, 24).empty());
    EXPECT_EQ(numeric["Orientation"], "6");
    // The same orientation as the 6 above, in libexif's words: the first row is at the right side
    // and the first column at the top.
    EXPECT_EQ(Item(*exif, 34), "Right-top");
    EXPECT_FALSE(Item(*exif, 5).empty());
    EXPECT_FALSE(Item(*exif, 31).empty());
    EXPECT_FALSE(Item(*exif, 32).empty());
    EXPECT_FALSE(Item(*exif, 33).empty());
    // Any other item reads the caller's tag.
    EXPECT_EQ(Item(*exif, 99, kExifTagMake), "Canon");
    EXPECT_EQ(Item(*exif, 99, 0x9999), "");
    // A null buffer of size 0 must be accepted when the tag is absent.
    EXPECT_EQ(exif->GetItemText(99, 0x9999, nullptr, 0), 0);

    SYSTEMTIME time{};
    exif->GetDateTimeOriginal(&time);
    // The -d format puts exiftool's date into the same zero-padded layout as the snprintf below:
    // "2008 07 04 12 30 45".
    const std::string expected = ExifTool(jpeg, "DateTimeOriginal", "-d '%Y %m %d %H %M %S'");
    char ours[64];
    std::snprintf(ours, sizeof ours, "%04d %02d %02d %02d %02d %02d", time.wYear, time.wMonth, time.wDay,
                  time.wHour, time.wMinute, time.wSecond);
    EXPECT_EQ(ours, expected);
    // 4 July 2008 was a Friday, which would be 5; the weekday is not worked out and stays 0.
    EXPECT_EQ(time.wDayOfWeek, 0);
}

// The cases fix how make and model are joined. A model that already begins with the make stands
// alone, otherwise the two are joined with " - ", trailing blanks are dropped from both, and if
// one is missing the other is used by itself.
TEST(ExifInfo, CameraNamesOfSeveralMakers) {
    TempFolder folder;
    struct Case {
        // A null make or model means that the tag is not written, which differs from writing an
        // empty one.
        const char* make;
        const char* model;
        const char* expected;
    };
    const Case cases[] = {
        {"Canon", "Canon EOS 40D", "Canon EOS 40D"},
        {"NIKON CORPORATION", "NIKON D90", "NIKON CORPORATION - NIKON D90"},
        {"SONY   ", "DSC-RX100   ", "SONY - DSC-RX100"},
        {"OLYMPUS IMAGING CORP.", "E-M5", "OLYMPUS IMAGING CORP. - E-M5"},
        {nullptr, "Phone 7", "Phone 7"},
        {"FUJIFILM", nullptr, "FUJIFILM"},
    };
    const auto base = ReadFileBytes(MakeFixture(folder, "base.jpg", ""));
    for (const Case& c : cases) {
        std::string arguments;
        if (c.make) arguments += "'-Make=" + std::string(c.make) + "' ";
        if (c.model) arguments += "'-Model=" + std::string(c.model) + "'";
        const std::string jpeg = folder / "camera.jpg";
        // Each case starts again from the untagged bytes; otherwise the make of the case before
        // would still be there when a case leaves it out.
        WriteFileBytes(jpeg, base);
        MustRun("exiftool -q -overwrite_original " + arguments + " " + Quote(jpeg));
        auto exif = CExifInfo::Load(jpeg.c_str(), nullptr);
        ASSERT_TRUE(exif);
        char buffer[kExifItemTextSize];
        EXPECT_EQ(exif->GetItemText(1, 0, buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, c.expected);
        // A short buffer gets a cut text, never an overflow.
        char small[6];
        // Six bytes hold five characters and the terminator, so "Phone 7" has to come back as
        // "Phone".
        exif->GetItemText(1, 0, small, sizeof small);
        EXPECT_EQ(std::string(small), std::string(c.expected).substr(0, 5));
    }
    // No EXIF at all.
    EXPECT_FALSE(CExifInfo::Load(MakeFixture(folder, "plain.jpg", "").c_str(), nullptr));
    EXPECT_FALSE(CExifInfo::Load((folder / "missing.jpg").c_str(), nullptr));
}

// The equivalent focal length depends on state left in the object by earlier calls:
// GetCcdWidthText supplies the sensor width and reading the focal length tag fills focalLength.
// The test checks the refusal before that state exists and the result after it.
TEST(ExifInfo, SensorWidthAndEquivalentFocalLength) {
    TempFolder folder;
    auto exif = CExifInfo::Load(MakeFixture(folder, "full.jpg", kFullTags).c_str(), nullptr);
    ASSERT_TRUE(exif);
    char text[32];
    EXPECT_EQ(exif->Get35mmEquivalentText(text, sizeof text), 0) << "needs the sensor width first";
    ASSERT_EQ(exif->GetCcdWidthText(3888, text, sizeof text), 1);
    // 3888 pixels at 3443 per inch are 1.129 inches, times 25.4 is 28.68 mm.
    EXPECT_STREQ(text, "28.68 mm");
    // The resolution is kept as a whole number, so 3443.4 becomes 3443.
    EXPECT_EQ(exif->focalPlaneXResolution, 3443);
    ASSERT_NE(exif->GetTagText(kExifTagFocalLength), nullptr);
    // The fraction is dropped, not rounded: 17.5 is kept as 17.
    EXPECT_EQ(exif->focalLength, 17);
    ASSERT_EQ(exif->Get35mmEquivalentText(text, sizeof text), 1);
    // 17 mm * 36 / 28.68 is 21.3, shown as 21. The file's own 35 mm tag says 27, so this proves
    // that the value is calculated and not read from that tag.
    EXPECT_STREQ(text, "21 mm");

    auto other = CExifInfo::Load(
        MakeFixture(folder, "unit4.jpg",
                    "-FocalPlaneXResolution=3443.4 -FocalPlaneResolutionUnit#=4 -FocalLength=20")
            .c_str(),
        nullptr);
    ASSERT_TRUE(other);
    // Resolution unit 4 yields no width, and without a width the equivalent below is refused even
    // though the focal length has been read.
    EXPECT_EQ(other->GetCcdWidthText(3888, text, sizeof text), 0);
    other->GetTagText(kExifTagFocalLength);
    EXPECT_EQ(other->Get35mmEquivalentText(text, sizeof text), 0);

    // Values no lens has (a damaged block) give no equivalent rather than an overflowing number.
    auto absurd =
        CExifInfo::Load(MakeFixture(folder, "absurd.jpg",
                                    "-FocalPlaneXResolution=4000000 -FocalPlaneResolutionUnit=inches "
                                    "-FocalLength=4000000")
                            .c_str(),
                        nullptr);
    ASSERT_TRUE(absurd);
    // One pixel at 4000000 per inch is 0.00000635 mm wide: tiny, but still a width. The equivalent
    // would then be 4000000 * 36 / 0.00000635, about 2.3e13, far beyond a 32-bit integer.
    ASSERT_EQ(absurd->GetCcdWidthText(1, text, sizeof text), 1);
    absurd->GetTagText(kExifTagFocalLength);
    EXPECT_EQ(absurd->Get35mmEquivalentText(text, sizeof text), 0);
}

TEST(ExifInfo, ParseExifDateTime) {
    struct Case {
        const char* text;
        // The initialisers follow the SYSTEMTIME order of year, month, weekday, day, hour, minute,
        // second, milliseconds, so the third number is the weekday and the fourth the day.
        SYSTEMTIME expected;
    };
    // Two results are easy to misread. A date without a time leaves its last number in the seconds
    // and 0 in the day, and a year too large for the 16-bit field comes out as 65535.
    const Case cases[] = {
        {"2008:07:04 12:30:45", {2008, 7, 0, 4, 12, 30, 45, 0}},
        {"2008-07-04 12:30:45", {2008, 7, 0, 4, 12, 30, 45, 0}},
        {"0000:00:00 00:00:00", {}},
        {"", {}},
        {"2010:01:02", {2010, 1, 0, 0, 0, 0, 2, 0}},
        {"99999999999:1:1 1:1:1", {65535, 1, 0, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        // Every field starts as 1, so one that the parser fails to set shows up in the comparison.
        // memcmp is usable because SYSTEMTIME is eight 16-bit fields without padding.
        SYSTEMTIME time{1, 1, 1, 1, 1, 1, 1, 1};
        ParseExifDateTime(c.text, &time);
        EXPECT_EQ(std::memcmp(&time, &c.expected, sizeof time), 0) << c.text;
    }
    SYSTEMTIME time{1, 1, 1, 1, 1, 1, 1, 1};
    ParseExifDateTime(nullptr, &time);
    EXPECT_EQ(time.wYear, 0);

    char blanks[] = "   ";
    TrimTrailingBlanks(blanks);
    // Trimming stops at the first character, so a text of blanks alone keeps one and does not
    // become empty.
    EXPECT_STREQ(blanks, " ");
    char words[] = "Make  ";
    TrimTrailingBlanks(words);
    EXPECT_STREQ(words, "Make");
}

TEST(ExifInfo, TagListing) {
    TempFolder folder;
    auto exif = CExifInfo::Load(MakeFixture(folder, "full.jpg", kFullTags).c_str(), nullptr);
    ASSERT_TRUE(exif);
    const std::string all = exif->FormatAllTags();
    EXPECT_NE(all.find("Make:  Canon\r\n"), std::string::npos) << all;
    EXPECT_NE(all.find(":  Sunset über the bay\r\n"), std::string::npos);
    // GPS tags keep their own names although Interoperability tags share their numbers.
    EXPECT_NE(all.find("GPSLatitudeRef:  N\r\n"), std::string::npos) << all;
    // GPSLatitudeRef and InteroperabilityIndex are both tag number 1. A name looked up by number
    // alone, without the directory it came from, could print the wrong one.
    EXPECT_EQ(all.find("InteroperabilityIndex"), std::string::npos);

    // The bounded form keeps whole lines only.
    char buffer[60];
    // Sixty bytes are too few for this listing, so the call has to stop early; its result must
    // still be an exact beginning of the full text.
    const size_t used = exif->FormatAllTags(buffer, sizeof buffer);
    EXPECT_LT(used, sizeof buffer);
    EXPECT_EQ(std::string(buffer, used), all.substr(0, used));
    // Ending in a line break shows that no line was cut. At least one line has to fit, or used - 2
    // would wrap around and substr would throw.
    EXPECT_EQ(std::string(buffer, used).substr(used - 2), "\r\n");

    // 40091 is 0x9C9B, the XPTitle tag.
    ExifEntry* entry = exif->FindEntry(40091);
    ASSERT_NE(entry, nullptr);
    char line[16];
    // The title alone is longer than this buffer, so the returned length must be that of the cut
    // text and not of the full line.
    const size_t length = FormatExifEntryLine(entry, line, sizeof line);
    EXPECT_EQ(length, std::strlen(line));
    EXPECT_LT(length, sizeof line);
}

TEST(ExifInfo, WriteApp1KeepsTheLengthHonest) {
    TempFolder folder;
    const std::string jpeg = MakeFixture(folder, "full.jpg", kFullTags);
    auto exif = CExifInfo::Load(jpeg.c_str(), nullptr);
    ASSERT_TRUE(exif);
    const auto plainJpeg = ReadFileBytes(MakeFixture(folder, "plain.jpg", ""));

    // The segment, then the encoder's output (starting with its own FF D8), makes a valid file.
    auto writeWithPicture = [&](CExifInfo& info, const std::string& name) {
        CMemStream stream(nullptr, 1024);
        const int written = info.WriteApp1(&stream);
        std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.Tell());
        // WriteApp1 has already put an FF D8 in front of its segment, so the file holds that
        // marker twice; the length check below shows how readers get past the second one.
        bytes.insert(bytes.end(), plainJpeg.begin(), plainJpeg.end());
        WriteFileBytes(folder / name, bytes);
        return std::make_pair(written,
                              std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.Tell()));
    };
    auto [written, segment] = writeWithPicture(*exif, "rewritten.jpg");
    ASSERT_EQ(written, 1);
    ASSERT_GT(segment.size(), 6u);
    EXPECT_EQ(segment[0], 0xFF);
    EXPECT_EQ(segment[1], 0xD8);
    EXPECT_EQ(segment[2], 0xFF);
    EXPECT_EQ(segment[3], 0xE1);
    // The length field counts its own two bytes, the EXIF block, and two bytes more: the FF D8
    // with which the encoder's output begins. A reader that skips the segment by its length
    // therefore steps over the second start marker and lands on the encoder's next segment. With a
    // plain length it would meet a start marker in the middle of the file.
    EXPECT_EQ(static_cast<size_t>((segment[4] << 8) | segment[5]), segment.size() - 6 + 4);
    EXPECT_EQ(ExifTool(folder / "rewritten.jpg", "Model"), "Canon EOS 40D");
    Magick("identify", Quote(folder / "rewritten.jpg"));

    // A thumbnail too large for the segment is left out; the tags are kept.
    ExifData* data = exif->Data();
    // A segment length has 16 bits, so 70000 bytes cannot fit whatever else is in the block.
    const unsigned bigSize = 70000;
    auto* big = static_cast<unsigned char*>(std::malloc(bigSize));
    std::memset(big, 0x11, bigSize);
    // The original pointer is kept because libexif frees whatever data->data holds when the data
    // is released. It has to be put back before big is freed, or big would be freed twice and the
    // original lost.
    unsigned char* oldThumbnail = data->data;
    const unsigned oldSize = data->size;
    data->data = big;
    data->size = bigSize;
    auto [writtenBig, bigSegment] = writeWithPicture(*exif, "no-thumbnail.jpg");
    EXPECT_EQ(writtenBig, 1);
    EXPECT_LE(bigSegment.size(), 65535u);
    // The thumbnail may be left out of the written bytes only; the loaded data must be the same
    // after the call as before it.
    EXPECT_EQ(data->data, big) << "the thumbnail stays with the data";
    EXPECT_EQ(ExifTool(folder / "no-thumbnail.jpg", "Model"), "Canon EOS 40D");
    data->data = oldThumbnail;
    data->size = oldSize;
    std::free(big);

    // Tags alone too large: nothing is written, so the encoder's file stays valid without EXIF.
    ExifEntry* comment = exif_entry_new();
    comment->tag = EXIF_TAG_USER_COMMENT;
    comment->format = EXIF_FORMAT_UNDEFINED;
    // An UNDEFINED component is one byte, so components and size have to agree.
    comment->components = 70000;
    comment->size = 70000;
    comment->data = static_cast<unsigned char*>(std::calloc(1, 70000));
    exif_content_add_entry(data->ifd[EXIF_IFD_EXIF], comment);
    // The directory took its own reference when the entry was added, so this gives up only ours
    // and the entry lives on with the data.
    exif_entry_unref(comment);
    auto [writtenHuge, hugeSegment] = writeWithPicture(*exif, "without-exif.jpg");
    EXPECT_EQ(writtenHuge, 0);
    // The stream must stay empty, not hold a started header, because the picture is appended
    // straight after whatever was written.
    EXPECT_TRUE(hugeSegment.empty());
    Magick("identify", Quote(folder / "without-exif.jpg"));
}

TEST(ExifInfo, WriteApp1LengthForAThousandBytes) {
    // A block whose saved form is exactly 1000 bytes: FF D8 FF E1 03 EC, then the data.
    ExifData* seed = exif_data_new();
    ASSERT_NE(seed, nullptr);
    unsigned char* saved = nullptr;
    unsigned int savedSize = 0;
    // libexif allocates the saved block and the caller frees it.
    exif_data_save_data(seed, &saved, &savedSize);
    exif_data_unref(seed);
    auto exif = CExifInfo::LoadFromData(saved, savedSize);
    // Freed before the object is used, so the loaded data must not point into this buffer.
    std::free(saved);
    ASSERT_TRUE(exif);
    ExifEntry* comment = exif_entry_new();
    comment->tag = EXIF_TAG_USER_COMMENT;
    comment->format = EXIF_FORMAT_UNDEFINED;
    exif_content_add_entry(exif->Data()->ifd[EXIF_IFD_EXIF], comment);
    savedSize = 0;
    // The size of the headers and directories around the comment is not assumed. The comment grows
    // byte by byte and the block is saved again each time, until the whole comes to exactly 1000.
    for (unsigned length = 8; length < 1000 && savedSize != 1000; ++length) {
        // On the first pass data is still null, which free accepts.
        std::free(comment->data);
        comment->data = static_cast<unsigned char*>(std::calloc(1, length));
        comment->size = comment->components = length;
        saved = nullptr;
        exif_data_save_data(exif->Data(), &saved, &savedSize);
        std::free(saved);
    }
    // Our reference is held until here because the loop keeps changing the entry after it was
    // added.
    exif_entry_unref(comment);
    ASSERT_EQ(savedSize, 1000u);
    CMemStream stream(nullptr, 2048);
    ASSERT_EQ(exif->WriteApp1(&stream), 1);
    // 0x03EC is 1004: 1000 bytes of data, two for the length field and two for the encoder's FF D8
    // that follows.
    const uint8_t expected[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x03, 0xEC};
    EXPECT_EQ(std::memcmp(stream.GetData(), expected, sizeof expected), 0);
    // Six header bytes and 1000 of data. The FF D8 counted in the length is not written here; the
    // encoder supplies it.
    EXPECT_EQ(stream.Tell(), 1006);
}

TEST(IptcInfo, TextsMatchExifTool) {
    TempFolder folder;
    const std::string jpeg = MakeFixture(folder, "full.jpg", kFullTags);
    CFileStream stream(jpeg.c_str(), kFileOpenRead);
    CIptcInfo iptc;
    ASSERT_EQ(CIptcInfo::Load(&stream, &iptc), 1);
    // Entries of a repeatable field are joined with one blank, so exiftool is told to use the same
    // separator.
    EXPECT_STREQ(iptc.Text(IptcField::Keywords), ExifTool(jpeg, "Keywords", "-sep ' '").c_str());
    EXPECT_STREQ(iptc.Text(IptcField::Keywords), "sun beach");
    EXPECT_STREQ(iptc.Text(IptcField::SupplementalCategory), "one two");
    EXPECT_STREQ(iptc.Text(IptcField::ByLine), ExifTool(jpeg, "By-line").c_str());
    EXPECT_STREQ(iptc.Text(IptcField::Caption), ExifTool(jpeg, "Caption-Abstract").c_str());
    EXPECT_STREQ(iptc.Text(IptcField::City), "Porto");
    EXPECT_STREQ(iptc.Text(IptcField::CopyrightNotice), "(c) Jo");
    EXPECT_STREQ(iptc.Text(IptcField::ObjectName), "Title");
    // A field that the file does not have is a null pointer, not an empty string; callers must
    // test for it before using the text.
    EXPECT_EQ(iptc.Text(IptcField::Headline), nullptr);
    EXPECT_GT(iptc.payloadEnd, iptc.payloadStart);
    iptc.Free();
    EXPECT_EQ(iptc.Text(IptcField::City), nullptr);

    CFileStream plain(MakeFixture(folder, "plain.jpg", "").c_str(), kFileOpenRead);
    // The same object is used again after Free. A file without an APP13 segment gives 0.
    EXPECT_EQ(CIptcInfo::Load(&plain, &iptc), 0);
}

// A file whose APP13 segment follows the JPEG tables (as some editors write it): exiftool reads its texts,
// and so must we. The segment exiftool wrote is moved behind the last table before the scan.
TEST(IptcInfo, TextsAfterTheTablesMatchExifTool) {
    TempFolder folder;
    const std::string written = MakeFixture(folder, "front.jpg", kFullTags);
    std::vector<uint8_t> bytes = ReadFileBytes(written);
    // The full size of a segment in the file: two marker bytes plus the big-endian length, which
    // already includes its own two bytes. A length of 00 10 gives 18.
    const auto lengthAt = [&](size_t at) { return size_t{2} + (size_t{bytes[at + 2]} << 8 | bytes[at + 3]); };
    // Walks from segment to segment, starting behind the two-byte start marker. It cannot go on
    // past the scan (DA), since the picture data after it has no lengths to follow. The marker is
    // compared before that stop, so the scan itself can be looked up too.
    const auto segmentAt = [&](uint8_t marker) {
        for (size_t at = 2; at + 4 <= bytes.size() && bytes[at] == 0xFF; at += lengthAt(at)) {
            if (bytes[at + 1] == marker) return at;
            if (bytes[at + 1] == 0xDA) break;
        }
        return std::string::npos;
    };
    const size_t app13 = segmentAt(0xED);
    ASSERT_NE(app13, std::string::npos);
    const std::vector<uint8_t> segment(bytes.begin() + static_cast<long>(app13),
                                       bytes.begin() + static_cast<long>(app13 + lengthAt(app13)));
    bytes.erase(bytes.begin() + static_cast<long>(app13),
                bytes.begin() + static_cast<long>(app13 + segment.size()));
    // Makes sure there is a table in front of the scan, since otherwise the move would not test
    // what it is meant to.
    ASSERT_NE(segmentAt(0xDB), std::string::npos);
    // Looked up only after the erase, because removing the segment has shifted everything behind
    // it.
    const size_t scan = segmentAt(0xDA);
    ASSERT_NE(scan, std::string::npos);
    bytes.insert(bytes.begin() + static_cast<long>(scan), segment.begin(), segment.end());
    const std::string jpeg = folder / "behind.jpg";
    WriteFileBytes(jpeg, bytes);
    // Shows that the moved segment is still readable to exiftool; if it were not, the expected
    // texts below would be empty.
    ASSERT_EQ(ExifTool(jpeg, "City"), "Porto");

    CFileStream stream(jpeg.c_str(), kFileOpenRead);
    CIptcInfo iptc;
    ASSERT_EQ(CIptcInfo::Load(&stream, &iptc), 1);
    ASSERT_NE(iptc.Text(IptcField::Keywords), nullptr);
    EXPECT_STREQ(iptc.Text(IptcField::Keywords), ExifTool(jpeg, "Keywords", "-sep ' '").c_str());
    EXPECT_STREQ(iptc.Text(IptcField::City), ExifTool(jpeg, "City").c_str());
    EXPECT_STREQ(iptc.Text(IptcField::Caption), ExifTool(jpeg, "Caption-Abstract").c_str());
}

// Files that declare UTF-8 carry an envelope record (1:90) before the texts; every text after it counts.
TEST(IptcInfo, TextsAfterTheCharacterSetRecordMatchExifTool) {
    TempFolder folder;
    const std::string jpeg =
        MakeFixture(folder, "utf8.jpg",
                    "-IPTC:CodedCharacterSet=UTF8 -IPTC:Keywords=a '-IPTC:Keywords=über' "
                    "-IPTC:Keywords=c '-IPTC:By-line=Jö Writer' "
                    "'-IPTC:Caption-Abstract=Caption ü' -IPTC:City=Porto");
    // Confirms that the envelope record really was written, since the test has no point without
    // it.
    ASSERT_EQ(ExifTool(jpeg, "CodedCharacterSet"), "UTF8");
    CFileStream stream(jpeg.c_str(), kFileOpenRead);
    CIptcInfo iptc;
    ASSERT_EQ(CIptcInfo::Load(&stream, &iptc), 1);
    ASSERT_NE(iptc.Text(IptcField::Keywords), nullptr);
    EXPECT_STREQ(iptc.Text(IptcField::Keywords), ExifTool(jpeg, "Keywords", "-sep ' '").c_str());
    EXPECT_STREQ(iptc.Text(IptcField::Keywords), "a über c");
    ASSERT_NE(iptc.Text(IptcField::ByLine), nullptr);
    EXPECT_STREQ(iptc.Text(IptcField::ByLine), ExifTool(jpeg, "By-line").c_str());
    ASSERT_NE(iptc.Text(IptcField::Caption), nullptr);
    EXPECT_STREQ(iptc.Text(IptcField::Caption), ExifTool(jpeg, "Caption-Abstract").c_str());
    // City is dataset 90 of record 2 and the character set is dataset 90 of record 1, so a reader
    // that looks at the dataset number alone would take the escape sequence for the city.
    EXPECT_STREQ(iptc.Text(IptcField::City), ExifTool(jpeg, "City").c_str());
}

namespace {

// A JPEG-like stream: SOI, the given segments, EOI.
std::vector<uint8_t> Segments(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& segments) {
    std::vector<uint8_t> bytes = {0xFF, 0xD8};
    for (const auto& [marker, payload] : segments) {
        bytes.push_back(0xFF);
        bytes.push_back(marker);
        // The length counts its own two bytes but not the marker: a payload of three bytes is
        // stored as 00 05.
        const size_t length = payload.size() + 2;
        bytes.push_back(static_cast<uint8_t>(length >> 8));
        bytes.push_back(static_cast<uint8_t>(length));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

std::vector<uint8_t> IptcPayload(const std::vector<uint8_t>& records) {
    std::vector<uint8_t> payload = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
    // A resource of another kind first, then the IPTC one with a two-character name.
    const uint8_t other[] = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 2, 0x1C, 0x02};
    // This resource has an empty name and two data bytes, 1C 02, which look like the start of an
    // IPTC record. A search for those bytes that does not walk the resources by size would begin
    // in the wrong place.
    payload.insert(payload.end(), std::begin(other), std::end(other));
    const uint8_t head[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 2, 'a', 'b', 0};
    // The name is a length byte and "ab", three bytes, so a zero pads it to an even length. The
    // size that follows has to be read after that padding.
    payload.insert(payload.end(), std::begin(head), std::end(head));
    const uint32_t size = static_cast<uint32_t>(records.size());
    for (int i = 3; i >= 0; --i)
        payload.push_back(static_cast<uint8_t>(size >> (8 * i)));
    payload.insert(payload.end(), records.begin(), records.end());
    return payload;
}

std::vector<uint8_t> Record(uint8_t dataset, const std::string& text) {
    // The marker byte, record 2, the dataset and a big-endian length: (25, "sun") becomes 1C 02 19
    // 00 03 and the three letters.
    std::vector<uint8_t> record = {0x1C, 2, dataset, static_cast<uint8_t>(text.size() >> 8),
                                   static_cast<uint8_t>(text.size())};
    record.insert(record.end(), text.begin(), text.end());
    return record;
}

// Takes the bytes by value because the stream wants a writable pointer. Both bytes and stream are
// gone when the tests read the texts, so the info has to hold copies of its own.
int LoadIptc(std::vector<uint8_t> bytes, CIptcInfo* info) {
    CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
    return CIptcInfo::Load(&stream, info);
}

}  // namespace

TEST(IptcInfo, SegmentOrderAndRecordRules) {
    auto records = Record(25, "sun");
    const auto more = Record(25, "beach");
    records.insert(records.end(), more.begin(), more.end());
    const auto payload = IptcPayload(records);

    CIptcInfo info;
    ASSERT_EQ(LoadIptc(Segments({{0xE0, {1, 2, 3}}, {0xED, payload}}), &info), 1);
    EXPECT_STREQ(info.Text(IptcField::Keywords), "sun beach");

    // The tables (DQT, DHT) may come first; the scan ends the search.
    ASSERT_EQ(LoadIptc(Segments({{0xDB, {0, 0}}, {0xC4, {0, 0}}, {0xED, payload}}), &info), 1);
    EXPECT_STREQ(info.Text(IptcField::Keywords), "sun beach");
    EXPECT_EQ(LoadIptc(Segments({{0xDA, {0, 0}}, {0xED, payload}}), &info), 0);
    // A segment length below 2 ends the search instead of looping.
    auto broken = Segments({{0xE0, {}}, {0xED, payload}});
    // Byte 5 is the low half of the first segment's length, after FF D8 FF E0 00. It turns the
    // valid 2 of an empty segment into 1.
    broken[5] = 1;
    EXPECT_EQ(LoadIptc(broken, &info), 0);

    // A record that claims more than its block holds ends the walk; what came before stays.
    auto overlong = Record(90, "Porto");
    // Claims 0x4000, that is 16384 bytes, where a single one follows.
    overlong.insert(overlong.end(), {0x1C, 2, 25, 0x40, 0x00, 'x'});
    ASSERT_EQ(LoadIptc(Segments({{0xED, IptcPayload(overlong)}}), &info), 1);
    EXPECT_STREQ(info.Text(IptcField::City), "Porto");
    // Earlier loads filled Keywords in this same object, so the null also shows that no text
    // survives from one Load to the next.
    EXPECT_EQ(info.Text(IptcField::Keywords), nullptr);

    // Records of other numbers and empty datasets are passed by; the texts after them still count.
    std::vector<uint8_t> mixed = {0x1C, 1, 90, 0, 3, 0x1B, '%', 'G'};
    const auto keyword = Record(25, "sun");
    // The list opens with a 1:90 record, which must not be taken for City, 2:90.
    mixed.insert(mixed.end(), keyword.begin(), keyword.end());
    // A caption of length 0 has to leave the field null, as checked below, not set it to an empty
    // text.
    mixed.insert(mixed.end(), {0x1C, 2, 120, 0, 0});
    const auto city = Record(90, "Porto");
    mixed.insert(mixed.end(), city.begin(), city.end());
    mixed.insert(mixed.end(), {0x1C, 3, 10, 0, 1, 'x'});
    const auto second = Record(25, "sea");
    mixed.insert(mixed.end(), second.begin(), second.end());
    ASSERT_EQ(LoadIptc(Segments({{0xED, IptcPayload(mixed)}}), &info), 1);
    // The 3:10 record between the two keywords neither ends the walk nor adds its "x".
    EXPECT_STREQ(info.Text(IptcField::Keywords), "sun sea");
    EXPECT_STREQ(info.Text(IptcField::City), "Porto");
    EXPECT_EQ(info.Text(IptcField::Caption), nullptr);

    // An APP13 without IPTC still counts as read.
    EXPECT_EQ(LoadIptc(Segments({{0xED, {'P', 'h', 'o', 't', 'o'}}}), &info), 1);
}

// There are no expectations on the results, as a damaged file may load or be refused; the test
// fails only if the reader crashes or a checking tool stops it.
TEST(IptcInfo, DamagedSegmentsNeverCrash) {
    auto records = Record(120, "A caption that is long enough");
    const auto more = Record(25, "kw");
    records.insert(records.end(), more.begin(), more.end());
    const auto bytes = Segments({{0xE1, {'E', 'x', 'i', 'f', 0, 0}}, {0xED, IptcPayload(records)}});
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(3);
    for (size_t at = 0; at < bytes.size(); ++at) {
        // 0 and FF push every length and size byte to its extremes, and the random value adds
        // something in between.
        for (const uint8_t value : {uint8_t{0}, uint8_t{0xFF}, static_cast<uint8_t>(random())}) {
            auto changed = bytes;
            changed[at] = value;
            CIptcInfo info;
            LoadIptc(changed, &info);
        }
    }
    // Every cut from nothing to one byte short of the whole. At 0 the vector is empty and its data
    // pointer may be null.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CIptcInfo info;
        LoadIptc(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), &info);
    }
}

TEST(ExifInfo, DamagedBlocksNeverCrash) {
    TempFolder folder;
    const auto bytes = ReadFileBytes(MakeFixture(folder, "full.jpg", kFullTags));
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        auto changed = bytes;
        // Three bytes are changed in each round, at offsets from 2 to 1201 or up to the end of a
        // shorter file. The start marker is spared so that the changes fall in the segments near
        // the front.
        for (int k = 0; k < 3; ++k)
            changed[2 + random() % 1200 % (changed.size() - 2)] = static_cast<uint8_t>(random());
        CMemStream stream(changed.data(), static_cast<int>(changed.size()));
        auto exif = CExifInfo::Load(nullptr, &stream);
        // Refusing the file is a proper answer; the calls below need a loaded object.
        if (!exif) continue;
        char text[kExifItemTextSize];
        for (int item :
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34}) {
            exif->GetItemText(item, 0, text, sizeof text);
        }
        SYSTEMTIME time;
        exif->GetDateTimeOriginal(&time);
        // The width comes before the equivalent, as that calculation needs it; in the other order
        // it would stop at once and test little.
        exif->GetCcdWidthText(4000, text, sizeof text);
        exif->Get35mmEquivalentText(text, sizeof text);
        exif->FormatAllTags();
        CMemStream out(nullptr, 1024);
        // Writing is tried as well, since whatever damaged values survived loading are then
        // encoded again.
        exif->WriteApp1(&out);
    }
}
