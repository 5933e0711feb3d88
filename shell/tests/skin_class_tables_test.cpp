// The class tables of the skinned windows: well formed (ended, names that fit, known kinds, ids on every
// control) and taking the elements of a container as their windows need.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/skin/SkinClassTables.h"
#include "skin_file_writer.h"

namespace {

using namespace skintest;

// Walks the class tables of the skinned windows and then lays one of them over container bytes
// built in memory. The first test steps through each listed table up to its empty name and checks
// the entries on the way, so a table left out of this list is not checked. The second builds a
// container, loads it and hands it with a table to a layout, which keeps only the elements the
// table names.
const std::vector<const SkinElementClass*> kAllTables = {
    kMainFrameClasses,       kSearchPaneClasses,    kSplitterClasses,      kAttachTagClasses,
    kMarkerBrowserClasses,   kMiniMapViewClasses,   kVolumeControlClasses, kUpdateTipsClasses,
    kPlayPaneClasses,        kImageEditPaneClasses, kImageEditorClasses,   kImportTipsClasses,
    kWebMediaBrowserClasses, kMediaBrowserClasses,  kEarthViewClasses,     kSingleBrowserClasses,
    kViewSplitVClasses,      kViewSplitHClasses,    kMiniGeotagClasses,    kGeotagClasses,
    kPageViewClasses,        kLoginClasses,         kRegisterClasses,      kProgressTipsClasses,
    kMessageBoxClasses,      kMediaTagsClasses,
};

TEST(SkinClassTablesTest, TablesAreWellFormed) {
    int entries = 0;
    for (size_t t = 0; t < kAllTables.size(); ++t) {
        SCOPED_TRACE(t);
        const SkinElementClass* table = kAllTables[t];
        EXPECT_EQ(table[0].classKind, kSkinKindGroup);  // the window's main group comes first
        int i = 0;
        for (; table[i].name[0]; ++i) {
            SCOPED_TRACE(table[i].name);
            // Bounds the walk: a table without its empty last name stops the test here instead of
            // running on through memory.
            ASSERT_LT(i, 64);
            EXPECT_LT(strnlen(table[i].name, sizeof table[i].name), sizeof table[i].name);
            const int kind = table[i].classKind;
            // The kinds are those of the record writers: 0 button, 2 slider, 3 group, 4 item. Kind
            // 1 is refused.
            EXPECT_TRUE(kind == 0 || kind == 2 || kind == 3 || kind == 4);
            // Controls carry a positive id; groups and items none; only buttons have tooltips.
            EXPECT_EQ(table[i].controlId > 0, kind == 0 || kind == 2);
            if (kind != 0) {
                EXPECT_EQ(table[i].tooltipId, 0);
            }
            EXPECT_EQ(table[i].captionId, 0);
        }
        entries += i;
    }
    // The end entries are not counted. Adding or removing a table entry means changing this total.
    EXPECT_EQ(entries, 207);
    EXPECT_EQ(kPlayPaneClasses[2].tooltipId, 11043);
    EXPECT_STREQ(kViewSplitHClasses[0].name, "ViewSplitH");
}

// "Import" inside the group and the whole group "Main" are in the file but not in the table, so
// both must be dropped without an error.
TEST(SkinClassTablesTest, PlayPaneTableTakesItsControlsFromAContainer) {
    const Bytes file = ContainerFile({
        GroupRecord({"PlayPane", 3, 3, -1, 0, 0, 4, 3}, ImageBlock(4, 3),
                    {SliderRecord({"scroll_play", 2, 0, -1, 5, 5, 50, 8}, 1), ButtonRecord({"Sound", 0}),
                     ButtonRecord({"Stop", 0}), ItemRecord({"Rect_Time", 4, 0, -1, 1, 1, 1, 1}, 0),
                     ButtonRecord({"Import", 0})}),
        ItemRecord({"PlayRect", 4, 0, -1, 0, 20, 200, 80}, 0),
        GroupRecord({"Main", 3, 0, -1, 0, 0, 4, 3}, ImageBlock(4, 3), {}),
    });
    SkinContainer container("VideoPlayer");
    container.LoadFromBytes(file.data(), file.size());
    CSkinLayout layout(&container, kPlayPaneClasses);
    ASSERT_EQ(layout.Groups().size(), 1u);  // "Main" belongs to another window's table
    EXPECT_EQ(layout.Groups()[0]->children.size(), 4u);
    // Names match without regard to case: the file says "scroll_play" and "Stop".
    EXPECT_EQ(layout.FindElementById(101), layout.FindElementByName("Scroll_Play"));
    EXPECT_EQ(layout.FindElementById(107), layout.FindElementByName("stop"));
    EXPECT_EQ(layout.FindElementByName("Import"), nullptr);
    RECT rect{};
    EXPECT_EQ(layout.GetItemRect("PlayRect", &rect, nullptr), 1);
    // Top 20 plus height 80 gives 100.
    EXPECT_EQ(rect.bottom, 100);
}

}  // namespace
