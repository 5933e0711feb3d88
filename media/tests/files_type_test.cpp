// File-type codes from extensions and back to texts.
#include <gtest/gtest.h>

#include <string>

#include "media/files/Factory.h"
#include "media/files/MediaFileType.h"

namespace {

// Extensions map to numeric codes without regard to case, and codes map back to one canonical text
// each, so the two directions are tested with separate tables. Still and video lookups are
// separate too: each answers -1 for the other's extensions, and ResolveMediaObjectType covers
// both. Only the part after the last dot of the file name counts, so "/photos.2019/readme" and
// "C:\photos.jpg\readme" have no extension.
TEST(MediaFileType, StillCodesFromExtensions) {
    const std::pair<const char*, MediaFileType> cases[] = {
        {"Photo.JPEG", 1},
        {"a.Jpg", 1},
        {"x.jpeg", 1},
        {"/pictures/scan.BMP", 0},
        {"layers.psd", 3},
        {"a.tga", 4},
        {"a.pcx", 5},
        {"a.pgm", 2},
        {"a.png", 16},
        {"a.gif", 17},
        {"a.tiff", 18},
        {"a.TIF", 18},
        {"a.wmf", 32},
        {"a.emf", 33},
        {"camera.NEF", 48},
        {"a.3fr", 54},
        {"a.dng", 57},
        {"a.dcc", 72},
        {"a.KDC", 73},
        {"a.kdc", 73},
        {"archive.tar.gz", -1},
        {"no_extension", -1},
        {"/photos.2019/readme", -1},
        {"C:\\photos.jpg\\readme", -1},
        {"clip.MTS", -1},
        {"a.", -1},
        {"a.sfr", -1},  // only a canonical text, never recognised
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(MediaTypeFromExtension(path), code) << path;
    EXPECT_EQ(MediaTypeFromExtension(nullptr), -1);
}

// Several extensions can share a code, as .mpg, .vob and .dat share 256. The text .h264 is not
// recognised although it is the canonical one of 296, so going from code to text and back may end
// at -1.
TEST(MediaFileType, VideoCodesFromExtensions) {
    const std::pair<const char*, MediaFileType> cases[] = {
        {"clip.MTS", 297}, {"a.mpg", 256}, {"a.VOB", 256},  {"a.dat", 256}, {"a.mod", 257}, {"a.wmv", 288},
        {"a.asf", 289},    {"a.avi", 290}, {"a.qt", 291},   {"a.flv", 292}, {"a.mp4", 293}, {"a.3g2", 294},
        {"a.m4v", 295},    {"a.264", 296}, {"a.m2ts", 297}, {"a.jpg", -1},  {"a", -1},      {"a.h264", -1},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(VideoTypeFromExtension(path), code) << path;
}

// Codes without an assignment give empty texts, also inside a range (58 and 95 are raw codes) and
// just past the last video code (298).
TEST(MediaFileType, CanonicalExtensionsAndFormatNames) {
    const struct {
        MediaFileType code;
        const char* extension;
        const char* name;
    } cases[] = {
        {0, ".bmp", "BMP"},    {1, ".jpg", "JPEG"},  {18, ".tif", "TIF"},    {48, ".nef", "RAW"},
        {54, ".sfr", "RAW"},   {72, ".dcs", "RAW"},  {73, ".kdc", "RAW"},    {256, ".mpg", "MPEG"},
        {257, ".mod", "MPEG"}, {294, ".3gp", "3GP"}, {296, ".h264", "H264"}, {297, ".ts", "TS"},
        {58, "", ""},          {95, "", ""},         {-1, "", ""},           {6, "", ""},
        {298, "", ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that an unknown code has to write an empty text; a buffer left
        // untouched would still read "junk".
        char extension[kMediaTypeTextCapacity] = "junk";
        char name[kMediaTypeTextCapacity] = "junk";
        MediaTypeToExtension(c.code, extension);
        EXPECT_STREQ(extension, c.extension) << c.code;
        // The function returns the caller's buffer, which lets it be used directly inside an
        // expression.
        EXPECT_EQ(MediaTypeToFormatName(c.code, name), name);
        EXPECT_STREQ(name, c.name) << c.code;
    }
    MediaTypeToExtension(1, nullptr);  // nothing happens
}

// The range checks go by number alone. 47 and 48 mark the border where GDI+ types end and raw
// types begin.
TEST(MediaFileType, RangesTheFactoriesTest) {
    EXPECT_TRUE(IsGdiplusType(16));
    EXPECT_TRUE(IsGdiplusType(47));
    EXPECT_FALSE(IsGdiplusType(48));
    EXPECT_TRUE(IsRawType(58));  // unassigned but in the range
    EXPECT_TRUE(IsRawType(95));
    EXPECT_TRUE(IsVideoType(297));
    EXPECT_FALSE(IsVideoType(1));
}

// Only -1 makes the name count, and then both still and video extensions are found. Any real code
// is kept: 4 stays 4 although the name ends in .jpg.
TEST(MediaFileType, MediaObjectCodes) {
    EXPECT_EQ(ResolveMediaObjectType(-1, "clip.MTS"), 297);
    EXPECT_EQ(ResolveMediaObjectType(-1, "a.Jpg"), 1);
    EXPECT_EQ(ResolveMediaObjectType(-1, "name."), -1);
    EXPECT_EQ(ResolveMediaObjectType(-1, nullptr), -1);
    EXPECT_EQ(ResolveMediaObjectType(-1, "a.xyz"), -1);
    EXPECT_EQ(ResolveMediaObjectType(4, "whatever.jpg"), 4);
}

}  // namespace
