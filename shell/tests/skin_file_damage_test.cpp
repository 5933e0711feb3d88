// Damaged containers: every size, count and image that does not fit what the file holds refuses the file with
// EMyUIError, never a read past the end or an endless walk.
#include <gtest/gtest.h>

#include <functional>

#include "core/services/MyError.h"
#include "shell/skin/SkinLayout.h"
#include "skin_file_writer.h"

namespace {

using namespace skintest;

// Builds small sound containers, breaks one field in each and expects the parser to refuse the
// result. Parse loads the bytes and then builds a layout with this table, so a fault may be found
// at either stage. The damage is written at offsets worked out from the record layout, and where
// bytes are cut off the record's size is corrected, so that only the intended fault remains. The
// last test holds the opposite line: unusual but valid files must load.
const SkinElementClass kTable[] = {
    {"Main", 3, 0, 0, 0, 0, 0}, {"Close", 0, 101, 0, 0, 0, 0}, {"Scroll", 2, 102, 0, 0, 0, 0},
    {"Rect", 4, 0, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0, 0},
};

// 21 characters of magic and four 32-bit values make 37. The first record starts here with its
// size field.
constexpr size_t kHeader = 37;          // file header
// A record header of 56 bytes, then the stretch direction and the second split of 4 bytes each.
// From here the image holds its size, height, width and depth at +0, +4, +8 and +12.
constexpr size_t kGroupImage = 56 + 8;  // the group's background starts here in its record

Bytes GroupWith(const std::vector<Bytes>& children) {
    return GroupRecord({"Main", 3, 0, -1, 0, 0, 4, 3}, ImageBlock(4, 3), children);
}
// Offset of the child count in a GroupWith record.
size_t ChildCountOffset() {
    // The image takes 16 + 3 rows of 16 = 64 bytes, so the count is at 128 and the first child's
    // size field at 132.
    return kGroupImage + ImageBlock(4, 3).size();
}

void Parse(const Bytes& file) {
    SkinContainer container("damaged");
    container.LoadFromBytes(file.data(), file.size());
    CSkinLayout layout(&container, kTable);
}

// The bytes are made by a function, so each case builds its file only when its turn comes.
struct DamageCase {
    const char* name;
    std::function<Bytes()> make;
};

TEST(SkinFileDamageTest, DamagedFilesAreRefused) {
    const std::vector<DamageCase> cases = {
        {"empty file", [] { return Bytes{}; }},
        {"shorter than the header",
         [] {
             Bytes f = ContainerFile({});
             f.resize(30);
             return f;
         }},
        {"wrong magic",
         [] {
             Bytes f = ContainerFile({});
             f[10] = 'x';
             return f;
         }},
        {"record size 0",
         [] {
             Bytes f = ContainerFile({ItemRecord({"Rect"}, 1)});
             // A walk that advances by this size would stay on the same record.
             SetU32(f, kHeader, 0);
             return f;
         }},
        {"record size below its header",
         [] {
             Bytes f = ContainerFile({ItemRecord({"Rect"}, 1)});
             // The size covers the 56-byte header too, so 20 is too small for any record.
             SetU32(f, kHeader, 20);
             return f;
         }},
        {"record running past the file",
         [] {
             Bytes f = ContainerFile({ItemRecord({"Rect"}, 1)});
             // The record is 56 + 4 = 60 bytes long, so 61 claims one byte more than the file has.
             SetU32(f, kHeader, 61);
             return f;
         }},
        {"a skipped record running past the file",
         [] {
             Bytes f = ContainerFile({ItemRecord({"Unknown"}, 1)});
             // The table does not know the name, but the size must be checked before skipping.
             // Added to offset 37 in 32 bits it would wrap to 21, back inside the header.
             SetU32(f, kHeader, 0xFFFFFFF0u);
             return f;
         }},
        {"trailing bytes shorter than a record",
         [] {
             Bytes f = ContainerFile({ItemRecord({"Rect"}, 1)});
             f.resize(f.size() + 10, 0);
             return f;
         }},
        {"item without its value",
         [] {
             Bytes r = Record({"Rect", 4}, {});
             return ContainerFile({r});
         }},
        {"group without a background",
         [] { return ContainerFile({GroupRecord({"Main"}, AbsentImage(), {})}); }},
        {"background past the group record",
         [] {
             Bytes g = GroupWith({});
             SetU32(g, kGroupImage, 5000);
             return ContainerFile({g});
         }},
        {"background block smaller than its header",
         [] {
             Bytes g = GroupWith({});
             // The block's size includes its own header of 16 bytes.
             SetU32(g, kGroupImage, 10);
             return ContainerFile({g});
         }},
        {"image rows larger than the block",
         [] {
             Bytes g = GroupWith({});
             SetU32(g, kGroupImage + 4, 40);  // height 40 in a block that holds 3 rows
             return ContainerFile({g});
         }},
        {"image of a huge size",
         [] {
             Bytes g = GroupWith({});
             // Multiplied in 32 bits these two wrap to 1, so a check on the wrapped product would
             // let them pass.
             SetU32(g, kGroupImage + 4, 0xFFFFFFFFu);
             SetU32(g, kGroupImage + 8, 0xFFFFFFFFu);
             return ContainerFile({g});
         }},
        {"image of zero width",
         [] {
             Bytes g = GroupWith({});
             SetU32(g, kGroupImage + 8, 0);
             return ContainerFile({g});
         }},
        {"image of an unknown depth",
         [] {
             Bytes g = GroupWith({});
             SetU32(g, kGroupImage + 12, 7);
             return ContainerFile({g});
         }},
        {"child count missing",
         [] {
             Bytes g = GroupWith({});
             // With no children the count is the last field. The size is lowered to match, so the
             // record itself still fits.
             g.resize(g.size() - 4);
             SetU32(g, 0, uint32_t(g.size()));
             return ContainerFile({g});
         }},
        {"negative child count",
         [] {
             Bytes g = GroupWith({});
             SetU32(g, ChildCountOffset(), 0xFFFFFFFFu);
             return ContainerFile({g});
         }},
        {"child count beyond the record",
         [] {
             Bytes g = GroupWith({ItemRecord({"Rect"}, 1)});
             SetU32(g, ChildCountOffset(), 2);
             return ContainerFile({g});
         }},
        {"child count in the millions",
         [] {
             Bytes g = GroupWith({ItemRecord({"Rect"}, 1)});
             SetU32(g, ChildCountOffset(), 50000000);
             return ContainerFile({g});
         }},
        {"child size 0",
         [] {
             Bytes g = GroupWith({ItemRecord({"Rect"}, 1), ItemRecord({"Rect"}, 2)});
             SetU32(g, ChildCountOffset() + 4, 0);
             return ContainerFile({g});
         }},
        {"child running past its group",
         [] {
             Bytes g = GroupWith({ItemRecord({"Rect"}, 1)});
             // The child really has 60 bytes. The three records after the group add 180, so 200
             // still ends inside the file and only the group's own bound can catch it.
             SetU32(g, ChildCountOffset() + 4, 200);
             return ContainerFile(
                 {g, ItemRecord({"Rect"}, 1), ItemRecord({"Rect"}, 1), ItemRecord({"Rect"}, 1)});
         }},
        {"button with its images cut short",
         [] {
             Bytes b = ButtonRecord({"Close"});
             // The cut takes only the padding of the last image's last row, since 3 pixels of 3
             // bytes are padded from 9 to 12. The block must be there in full even so.
             b.resize(b.size() - 3);
             SetU32(b, 0, uint32_t(b.size()));
             return ContainerFile({GroupWith({b})});
         }},
        {"slider without its orientation",
         [] {
             Bytes s = Record({"Scroll", 2}, {});
             return ContainerFile({GroupWith({s})});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another type of exception fails the case too; EXPECT lets the remaining cases run.
        EXPECT_THROW(Parse(c.make()), EMyUIError);
    }
}

TEST(SkinFileDamageTest, SoundEdgesAreAccepted) {
    // Only the header; a group of no children; images with padded rows; a name of 32 characters without its
    // end.
    EXPECT_NO_THROW(Parse(ContainerFile({})));
    Bytes named = ItemRecord({"Rect"}, 3);
    // Bytes 4 to 35 are the name field, directly after the size, so no terminating zero is left in
    // it.
    for (size_t i = 4; i < 36; ++i)
        named[i] = 'R';
    const Bytes file = ContainerFile({GroupWith({}), GroupRecord({"Main"}, ImageBlock(3, 2, 24), {}), named});
    SkinContainer container("edges");
    container.LoadFromBytes(file.data(), file.size());
    CSkinLayout layout(&container, kTable);
    // Both groups are called "Main", and both are kept.
    ASSERT_EQ(layout.Groups().size(), 2u);
    // A row of 9 bytes is padded to 12. The pixel is taken from the second row, where ignoring the
    // padding would read the wrong bytes.
    EXPECT_EQ(PixelOf(layout.Groups()[1]->background.get(), 2, 1), PositionColour(2, 1));
    EXPECT_TRUE(layout.Items().empty());  // 31 characters of R do not name "Rect"
}

}  // namespace
