// What a media record learns from its file and its EXIF texts: the picture time, GPS coordinates, the date
// texts of the properties page, and the file facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/services/WinFileStream.h"
#include "media/items/MediaRecordInfo.h"
#include "media/tests/items_test_util.h"
#include "platform/base/FileTime.h"
#include "tests/support/Env.h"

namespace {

// Sets LANG for a scope (the system language the date texts follow).
class ScopedLang {
  public:
    explicit ScopedLang(const char* lang) : m_lang("LANG", lang) {}

  private:
    test_support::ScopedEnv m_all{"LC_ALL", std::nullopt};
    test_support::ScopedEnv m_messages{"LC_MESSAGES", std::nullopt};
    test_support::ScopedEnv m_lang;
};

}  // namespace

TEST(MediaRecordInfo, PictureTimeIsTheEarlierSetFileTime) {
    struct Case {
        std::int64_t created, modified, expected;
    };
    const std::int64_t may2010 = Ticks(2010, 5, 1, 10, 0);
    const std::int64_t march2009 = Ticks(2009, 3, 1, 8, 0);
    const std::int64_t firstOfMonthMidnight = Ticks(2011, 6, 1, 0, 0, 30);  // seconds are not looked at
    const Case cases[] = {
        {may2010, march2009, march2009},
        {march2009, may2010, march2009},
        {0, march2009, march2009},
        {may2010, 0, may2010},
        {firstOfMonthMidnight, march2009, march2009},
        {may2010, firstOfMonthMidnight, may2010},
        {may2010, may2010, may2010},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        CMediaRecord record;
        record.createTime = c.created;
        record.modifyTime = c.modified;
        ChoosePictureTime(&record);
        EXPECT_EQ(record.pictureTime, c.expected) << c.created << " " << c.modified;
    }
    EXPECT_TRUE(IsUnsetFileTime(0));
    EXPECT_FALSE(IsUnsetFileTime(Ticks(2011, 6, 2)));
}

TEST(MediaRecordInfo, GpsCoordinateTexts) {
    struct Case {
        const char* text;
        const char* reference;
        double expected;
    };
    const Case cases[] = {
        {"37, 25, 19.07", "N", 37.421964},
        {"37, 25, 19.07", "S", -37.421964},
        {"122, 5, 6", "W", -122.085},
        {"122, 5, 6", "west", -122.085},
        {"122, 5, 6", "E", 122.085},
        {"37, 30", "N", 37.5},
        {"37", "N", 360.0},
        {"", "N", 0.0},
        {"37, 25, 19.07", nullptr, 0.0},
        {nullptr, "N", 0.0},
        // Parts that are no finite number of degrees give no coordinate, never NaN or infinity.
        {"nan, 0, 0", "N", 360.0},
        {"10, inf", "E", 360.0},
        {"1e308, 0, 0", "S", 360.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseGpsCoordinate(c.text, c.reference), c.expected)
            << (c.text ? c.text : "(null)") << " " << (c.reference ? c.reference : "(null)");
}

TEST(MediaRecordInfo, FileTimeTextFollowsTheSystemLanguage) {
    const std::int64_t time = Ticks(2011, 1, 14, 9, 5, 7);
    {
        ScopedLang english("en_US.UTF-8");
        EXPECT_EQ(FormatFileTimeText(time, 0), "01/14/2011  09:05:07");
        EXPECT_EQ(FormatFileTimeText(time, 1), "01/14/2011 09:05");
        EXPECT_EQ(FormatFileTimeText(time, 2), "01/14/2011");
        EXPECT_EQ(FormatFileTimeText(time, 3), "");
    }
    {
        ScopedLang chinese("zh_CN.UTF-8");
        EXPECT_EQ(FormatFileTimeText(time, 0), "2011-01-14  09:05:07");
        EXPECT_EQ(FormatFileTimeText(time, 1), "2011-01-14 09:05");
        EXPECT_EQ(FormatFileTimeText(time, 2), "2011-01-14");
    }
    char small[6] = "xxxxx";
    FormatFileTimeText(time, 2, small, sizeof small);
    EXPECT_STREQ(small, "01/14") << "cut to the buffer";
    char untouched[8] = "keep";
    FormatFileTimeText(time, 7, untouched, sizeof untouched);
    EXPECT_STREQ(untouched, "keep");
}

// A name that is not UTF-8 (written under an 8-bit locale) gives a title that can be shown, while the file
// keeps its real name. iconv is the judge of valid UTF-8.
TEST(MediaRecordInfo, NamesThatAreNotUtf8GiveTitlesThatCanBeShown) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"caf\xE9", "caf\xC3\xA9"},                                            // Latin-1 é
        {"caf\xC3\xA9", "caf\xC3\xA9"},                                        // already UTF-8
        {"\xE2\x82\xAC and \xE2\x82", "\xE2\x82\xAC and \xC3\xA2\xC2\x82"},    // a cut sequence
        {"\xC0\xAF\xED\xA0\x80", "\xC3\x80\xC2\xAF\xC3\xAD\xC2\xA0\xC2\x80"},  // overlong, surrogate
        {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},                              // a camera, four bytes
    };
    ItemsTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayNameOf(c.name), c.shown);
        const std::string path = dir.Path() + "/" + c.name + ".jpg";
        WriteBytes(path, "x", 1);
        CMediaRecord record(path);
        CWinFileStream stream(path.c_str());
        ASSERT_TRUE(stream.IsOpen()) << "the file opens by its real name";
        ReadFileInfo(&record, &stream);
        EXPECT_EQ(record.title, c.shown);
        EXPECT_EQ(record.path, path);
        const std::string title = dir.Path() + "/title.txt";
        WriteBytes(title, record.title.data(), record.title.size());
        EXPECT_TRUE(RunQuiet("iconv -f UTF-8 -t UTF-32 '" + title + "' > /dev/null"));
    }
}

TEST(MediaRecordInfo, FileInfoGivesSizeTimesAndTitle) {
    ItemsTempDir dir;
    const std::string path = dir.File("Summer day.at the.lake.jpg");
    const std::string content(1234, 'x');
    WriteBytes(path, content.data(), content.size());
    RunQuiet("touch -m -d '2009-03-01 08:00:00' '" + path + "'");

    CMediaRecord record(path);
    CWinFileStream stream(path.c_str());
    ASSERT_TRUE(stream.IsOpen());
    ReadFileInfo(&record, &stream);
    EXPECT_EQ(record.fileSize, 1234);
    EXPECT_EQ(record.title, "Summer day.at the.lake");
    EXPECT_EQ(record.modifyTime, Ticks(2009, 3, 1, 8, 0)) << "local time of the file";
    EXPECT_NE(record.createTime, 0);

    // A title already set stays; a long name is cut to 200 bytes, never inside a character.
    CMediaRecord titled(path);
    titled.title = "Given";
    ReadFileInfo(&titled, &stream);
    EXPECT_EQ(titled.title, "Given");

    std::string longName;
    for (int i = 0; i < 120; ++i)
        longName += "\xC3\xA9";  // é, two bytes each
    CMediaRecord longRecord(dir.Path() + "/" + longName + ".jpg");
    ReadFileInfo(&longRecord, &stream);
    EXPECT_EQ(longRecord.title.size(), 200u);
}
