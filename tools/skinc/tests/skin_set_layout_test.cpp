// The geometry of the English skin set: controls do not overlap at the design size, and when a window grows,
// every group child stays on its group's picture (where the picture is drawn for the new size: moved by the
// group's right and bottom anchors, stretched along its stretch direction).
#include <gtest/gtest.h>

#include "skin_set_util.h"

using namespace skinctest;

namespace {

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The group's picture for a size change (dx, dy), as the layout paints it.
RECT PaintedRect(const SkinGroup& group, int dx, int dy) {
    RECT r = group.DesignRect();
    OffsetRect(&r, (group.anchors & SKIN_ANCHOR_RIGHT) ? dx : 0,
               (group.anchors & SKIN_ANCHOR_BOTTOM) ? dy : 0);
    if (group.split >= 0) {
        if (group.stretchHorizontal)
            r.right += dx;
        else
            r.bottom += dy;
    }
    return r;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

}  // namespace

TEST(SkinSetLayoutTest, ControlsDoNotOverlapAtTheDesignSize) {
    ForEachShippedLayout([](CSkinLayout& layout) {
        std::vector<const SkinElement*> controls;
        for (const auto& group : layout.Groups())
            for (const auto& child : group->children)
                if (child->kind != 4) controls.push_back(child.get());
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(Overlap(controls[i]->DesignRect(), controls[j]->DesignRect()))
                    << controls[i]->name << " and " << controls[j]->name;
    });
}

TEST(SkinSetLayoutTest, ChildrenStayOnTheirGroupWhenTheWindowGrows) {
    ForEachShippedLayout([](CSkinLayout& layout) {
        for (const auto& [dx, dy] :
             {std::pair{0, 0}, std::pair{320, 200}, std::pair{97, 0}, std::pair{0, 61}}) {
            layout.Resize(layout.Container()->designWidth + dx, layout.Container()->designHeight + dy);
            for (const auto& group : layout.Groups()) {
                const RECT painted = PaintedRect(*group, dx, dy);
                for (const auto& child : group->children)
                    EXPECT_TRUE(Inside(child->CurrentRect(), painted))
                        << child->name << " at " << Text(child->CurrentRect()) << " off its group "
                        << group->name << " at " << Text(painted) << " for growth " << dx << "," << dy;
            }
        }
    });
}

// The message box fills its text area with WndRect's value (0xRRGGBB) and writes the message over it in grey
// (red 0x4D, green 0x4F, blue 0x53): the two must stand apart.
TEST(SkinSetLayoutTest, MessageAreaColourCarriesTheMessageText) {
    SetSkinFolder(BuiltSkinFolder());
    CSkinLayout layout("messagebox", kMessageBoxClasses);
    RECT area{};
    int colour = -1;
    ASSERT_EQ(layout.GetItemRect("WndRect", &area, &colour), 1);
    const auto luminance = [](int r, int g, int b) { return (r * 299 + g * 587 + b * 114) / 1000; };
    const int fill = luminance((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    EXPECT_GE(fill - luminance(0x4D, 0x4F, 0x53), 125) << std::hex << colour;
    SetSkinFolder("");
}

// A group's picture is the group's size, a button's state pictures fill its rectangle, and a slider's track
// spans it (the thumb fits across it).
TEST(SkinSetLayoutTest, ControlPicturesFitTheirRectangles) {
    ForEachShippedLayout([](CSkinLayout& layout) {
        for (const auto& group : layout.Groups()) {
            EXPECT_EQ(group->background->width, group->width) << group->name;
            EXPECT_EQ(group->background->height, group->height) << group->name;
            for (const auto& child : group->children) {
                const auto* control = dynamic_cast<const SkinControlElement*>(child.get());
                if (!control) continue;
                ASSERT_NE(control->images.at(0), nullptr) << control->name;
                for (size_t slot = 0; slot < control->images.size(); ++slot) {
                    const CDIB* image = control->images[slot].get();
                    if (!image) continue;
                    const bool thumb = control->kind == 2 && slot % 2 == 1;
                    if (thumb) {
                        EXPECT_LE(image->width, control->width) << control->name << " slot " << slot;
                        EXPECT_LE(image->height, control->height) << control->name << " slot " << slot;
                    } else {
                        EXPECT_EQ(image->width, control->width) << control->name << " slot " << slot;
                        EXPECT_EQ(image->height, control->height) << control->name << " slot " << slot;
                    }
                }
            }
        }
    });
}
