// The media file-type table against the masks of Option.ini, and the open-file dialogs' filter text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/app/MediaFileTypes.h"
#include "shell/app/OptionConfig.h"

namespace {

// Checks which paths count as media under given type masks, the order of the type table, and the
// text of the open-file filter. Masks sets the two fields that the first test varies, one for
// pictures and one for videos, so each case spells out its whole configuration. The filter test
// splits the text with Entries and compares the leading groups with literal lists and the rest
// with the table itself. A change to the table therefore has to be matched in the row counts and
// perhaps in those lists.
COptionConfig Masks(DWORD pictures, DWORD videos) {
    COptionConfig options;
    options.m_pictureTypeMask = pictures;
    options.m_videoTypeMask = videos;
    return options;
}

TEST(UtilitiesFileTypesTest, ExtensionsAreTakenByTheBitOfTheirKind) {
    struct Case {
        const char* path;
        DWORD pictureMask;
        DWORD videoMask;
        BOOL supported;
        BOOL picture;  // when supported
    };
    // A file is taken only if its kind's bit is set in the mask for its group. ORF uses picture
    // bit 0x400, so 0x3FF, which has every lower bit, refuses it even with all video bits set. The
    // bit is not the row number: JPG is row 0 but is taken by 0x2. The last three paths have no
    // usable extension; in the final one the dot belongs to a folder.
    const Case cases[] = {
        {"/p/photo.ORF", 0x400, 0, 1, 1},
        {"/p/photo.orf", 0x400, 0xFFFFFFFF, 1, 1},
        {"/p/photo.orf", 0x3FF, 0xFFFFFFFF, 0, 0},
        {"/p/clip.dat", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        {"/p/CLIP.DAT", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        {"/p/movie.mts", 0, 0x400, 1, 0},
        {"/p/movie.MTS", 0xFFFFFFFF, 0x3FF, 0, 0},
        {"/p/a.avi", 0, 0x2, 1, 0},
        {"/p/a.wmv", 0, 0x2, 0, 0},
        {"/p/a.asf", 0, 0x2, 0, 0},
        {"/p/a.mpg", 0, 0x2, 0, 0},
        {"/p/a.wmv", 0, 0x4, 1, 0},
        {"/p/a.jpg", 0x2, 0, 1, 1},
        {"/p/a.jpeg", 0x1, 0, 0, 0},
        {"/p/a.png", 0x10, 0, 1, 1},
        {"/p/a.emf", 0x200, 0, 1, 1},
        {"/p/a.264", 0, 0x200, 1, 0},
        {"/p/a.3g2", 0, 0x80, 1, 0},
        {"/p/a.srf", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},  // in the dialogs' patterns, not in the table
        {"/p/noextension", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        {"/p/emptyextension.", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        {"/p.jpg/file", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.path) + " pictures " + std::to_string(test.pictureMask) + " videos " +
                     std::to_string(test.videoMask));
        // Neither TRUE nor FALSE, so a supported file whose kind was not written fails the
        // comparison below.
        BOOL picture = -1;
        EXPECT_EQ(IsSupportedMediaFile(test.path, &picture, Masks(test.pictureMask, test.videoMask)),
                  test.supported);
        if (test.supported) {
            EXPECT_EQ(picture, test.picture);
        }
    }
    // A null path is refused even with every bit set, and the kind's pointer may be null too.
    EXPECT_EQ(IsSupportedMediaFile(nullptr, nullptr, Masks(~0u, ~0u)), 0);
}

TEST(UtilitiesFileTypesTest, TableHoldsPicturesThenVideosInOrder) {
    const auto table = MediaFileTypeTable();
    ASSERT_EQ(table.size(), 49u);
    // kPictureTypeRows is the boundary: the row before it is the last picture type and the row at
    // it the first video type.
    EXPECT_STREQ(table[0].name, "JPG");
    EXPECT_STREQ(table[kPictureTypeRows - 1].name, "ORF");
    EXPECT_STREQ(table[kPictureTypeRows].name, "MPG");
    EXPECT_STREQ(table[table.size() - 1].name, "MTS");
}

// The filter split at its nulls; the list ends with an empty entry (the double null).
std::vector<std::string> Entries(const std::string& filter) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < filter.size()) {
        // When no null is left, end is npos and substr takes the rest of the text. "A\0B\0" gives
        // A and B, since start then equals the size; one more null would add an empty entry.
        const std::size_t end = filter.find('\0', start);
        entries.push_back(filter.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

TEST(UtilitiesFileTypesTest, FilterListsTheGroupsThenEveryTableRow) {
    const std::string filter = BuildMediaFileFilter();
    ASSERT_GE(filter.size(), 2u);
    // The file dialogs find the end of the list by two nulls in a row, one closing the last
    // pattern and one closing the list.
    EXPECT_EQ(filter.substr(filter.size() - 2), std::string(2, '\0'));
    // Dropping the final null keeps Entries from returning an empty last entry, which would upset
    // the count.
    const auto entries = Entries(filter.substr(0, filter.size() - 1));
    // Each of the 4 groups and 49 rows gives a name and a pattern, 106 entries in all.
    ASSERT_EQ(entries.size(), 2 * (4 + 49));
    const std::vector<std::string> groups = {
        "Media files",
        "*.JPG;*.JPEG;*.BMP;*.PNG;*.GIF;*.TIF;*.TIFF;*.PSD;*.MPG;*.MPEG;*.AVI;*.WMV;*.ASF;*.MOV;*.QT;*.FLV;*."
        "MP4;"
        "*.3GP;*.TS;*.M2T;*.M2TS;*.MTS;*.VOB;*.MOD;*.TGA;*.PCX;*.WMF;*.EMF;*.M4V;*.3G2;*.NEF;*.NRW;*.CRW;*."
        "RAW;"
        "*.DNG;*.CR2;*.PEF;*.SR2;*.X3F;*.ARW;*.SRF;*.RAF;*.MRW;*.MEF;*.3FR;*.ORF;*.DCR;*.DCS;*.KDC;*.ERF;*."
        "DAT;"
        "*.264",
        "Picture files",
        "*.JPG;*.JPEG;*.BMP;*.PNG;*.GIF;*.TIF;*.TIFF;*.PSD;*.TGA;*.PCX;*.WMF;*.EMF;*.NEF;*.NRW;*.CRW;*.RAW;*."
        "DNG;"
        "*.CR2;*.PEF;*.SR2;*.X3F;*.ARW;*.SRF;*.RAF;*.MRW;*.MEF;*.3FR;*.ORF;*.DCR;*.DCS;*.KDC;*.ERF",
        "Movie files",
        "*.MPG;*.MPEG;*.AVI;*.WMV;*.ASF;*.MOV;*.QT;*.FLV;*.MP4;*.3GP;*.3G2;*.TS;*.M2T;*.M2TS;*.MTS;*.VOB;*."
        "MOD;"
        "*.DAT;*.264",
        "All files",
        "*.*",
    };
    for (std::size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(entries[i], groups[i]) << i;
    const auto table = MediaFileTypeTable();
    for (std::size_t row = 0; row < table.size(); ++row) {
        const std::string pattern = std::string("*.") + table[row].name;
        // The groups fill entries 0 to 7, so row 0 is at 8 and 9 and row 48 at 104 and 105. A
        // row's pattern also serves as its visible name, so both entries are equal.
        EXPECT_EQ(entries[8 + 2 * row], pattern);
        EXPECT_EQ(entries[8 + 2 * row + 1], pattern);
    }
}

}  // namespace
