// Font swapping on a device context: each new font replaces (and frees) the one made before, and the
// context's original font comes back at the end.
#include <gtest/gtest.h>

#include <cstring>

#include "media/display/TextFont.h"

namespace {

// The struct starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name
// stays terminated even when a longer one is cut.
LOGFONTA Font(const char* face, int height) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// The font is restored before the context is deleted, because GDI cannot delete a font that is
// still selected. A test that has already restored the font makes this a second call on the same
// record.
class TextFontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        record.dc = CreateCompatibleDC(nullptr);
        // Read before any SetTextFont call, so it is the context's own default font.
        original = GetCurrentObject(record.dc, OBJ_FONT);
    }
    void TearDown() override {
        RestoreTextFont(&record);
        DeleteDC(record.dc);
    }
    TextFontRecord record;
    HGDIOBJ original = nullptr;
};

TEST_F(TextFontTest, NewFontReplacesTheOneMadeBefore) {
    const LOGFONTA first = Font("Verdana", 12);
    ASSERT_TRUE(SetTextFont(&record, RGB(1, 2, 3), &first));
    HFONT made = record.createdFont;
    EXPECT_EQ(GetCurrentObject(record.dc, OBJ_FONT), made);
    EXPECT_EQ(record.previousFont, original);

    const LOGFONTA second = Font("Arial", 20);
    ASSERT_TRUE(SetTextFont(&record, RGB(4, 5, 6), &second));
    EXPECT_NE(record.createdFont, made);
    EXPECT_EQ(GetObjectType(made), 0u);  // the first font was deleted
    // Still the context's own font, not the first made one. That one is deleted by now, so
    // restoring it would select a dead handle.
    EXPECT_EQ(record.previousFont, original);
    LOGFONTA selected{};
    ASSERT_GT(GetObjectA(GetCurrentObject(record.dc, OBJ_FONT), sizeof selected, &selected), 0);
    EXPECT_EQ(selected.lfHeight, 20);
    EXPECT_EQ(GetTextColor(record.dc), RGB(4, 5, 6));
}

TEST_F(TextFontTest, WithoutAFontOnlyColourAndBackgroundChange) {
    // Set explicitly so that the TRANSPARENT checked below must come from SetTextFont.
    SetBkMode(record.dc, OPAQUE);
    // The result is false here because no font was passed and none had been made. Further down the
    // same null argument gives true, since a made font is in place.
    EXPECT_FALSE(SetTextFont(&record, RGB(9, 8, 7), nullptr));
    EXPECT_EQ(GetCurrentObject(record.dc, OBJ_FONT), original);
    EXPECT_EQ(GetTextColor(record.dc), RGB(9, 8, 7));
    EXPECT_EQ(GetBkMode(record.dc), TRANSPARENT);

    const LOGFONTA font = Font("Verdana", 12);
    ASSERT_TRUE(SetTextFont(&record, 0, &font));
    HFONT made = record.createdFont;
    EXPECT_TRUE(SetTextFont(&record, RGB(0, 0, 255), nullptr));  // the made font stays
    EXPECT_EQ(GetCurrentObject(record.dc, OBJ_FONT), made);
}

TEST_F(TextFontTest, RestorePutsTheOriginalFontBack) {
    const LOGFONTA font = Font("Verdana", 12);
    ASSERT_TRUE(SetTextFont(&record, 0, &font));
    HFONT made = record.createdFont;
    RestoreTextFont(&record);
    EXPECT_EQ(GetCurrentObject(record.dc, OBJ_FONT), original);
    // GetObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(made), 0u);
    EXPECT_EQ(record.createdFont, nullptr);
}

}  // namespace
