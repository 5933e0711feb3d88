// The reader against an independent one (tools/skinui.py, Python's struct): the same element trees for a
// container and for every one-byte damage of it, and the same files refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/services/MyError.h"
#include "shell/skin/SkinLayout.h"
#include "skin_file_writer.h"
#include "tests/support/Commands.h"

namespace {

using namespace skintest;

const SkinElementClass kTable[] = {
    {"Main", 3, 0, 0, 0, 0, 0}, {"Close", 0, 101, 0, 0, 0, 0}, {"Scroll", 2, 102, 0, 0, 0, 0},
    {"Rect", 4, 0, 0, 0, 0, 0}, {"Pane", 3, 0, 0, 0, 0, 0},    {"", 0, 0, 0, 0, 0, 0},
};
constexpr const char* kNames = "Main,Close,Scroll,Rect,Pane";

std::string ImageText(const CDIB* image) {
    if (!image) return "-";
    uint32_t sum = 0;
    const int rowBytes = image->width * image->BytesPerPixel();
    for (int y = 0; y < image->height; ++y)
        for (int i = 0; i < rowBytes; ++i)
            sum += image->pixels[size_t(y) * size_t(image->stride) + size_t(i)];
    std::ostringstream out;
    out << image->width << "x" << image->height << "x" << image->bitsPerPixel << ":" << sum;
    return out.str();
}

std::string Geometry(const SkinElement& e) {
    std::ostringstream out;
    out << e.name << " " << e.designX << " " << e.designY << " " << e.width << " " << e.height << " "
        << e.anchors << " " << e.split;
    return out.str();
}

// The tree in the reference reader's words, or "error".
std::string Dump(const Bytes& file) {
    std::ostringstream out;
    try {
        SkinContainer container("reference");
        container.LoadFromBytes(file.data(), file.size());
        CSkinLayout layout(&container, kTable);
        out << "header " << container.header1 << " " << container.header2 << " " << container.designHeight
            << " " << container.designWidth << "\n";
        // Groups and items interleave in file order in the reference; this layout keeps them apart, so the
        // test files put every item after the groups.
        for (const auto& group : layout.Groups()) {
            out << "group " << Geometry(*group) << " " << group->stretchHorizontal << " " << group->split2
                << " " << ImageText(group->background.get()) << "\n";
            for (const auto& child : group->children) {
                if (const auto* item = dynamic_cast<const SkinItem*>(child.get())) {
                    out << "  item " << Geometry(*item) << " " << item->value << "\n";
                    continue;
                }
                const auto& control = dynamic_cast<const SkinControlElement&>(*child);
                out << "  " << (control.kind == kSkinKindSlider ? "slider " : "button ") << Geometry(control);
                if (control.kind == kSkinKindSlider) out << " " << control.orientation;
                for (const auto& image : control.images)
                    out << " " << ImageText(image.get());
                out << "\n";
            }
        }
        for (const auto& item : layout.Items())
            out << "item " << Geometry(*item) << " " << item->value << "\n";
    } catch (const EMyUIError&) {
        return "error\n";
    }
    return out.str();
}

Bytes ReferenceFile() {
    return ContainerFile({
        GroupRecord({"Main", 3, 2, 2, 5, 6, 4, 3}, ImageBlock(4, 3),
                    {ButtonRecord({"close", 0, 1, -1, 150, 4, 3, 2}, 0b10000101),
                     ItemRecord({"Other", 4, 0, -1, 1, 1, 1, 1}, 1),
                     SliderRecord({"Scroll", 2, 0, -1, 60, 70, 80, 9}, -1),
                     ItemRecord({"Rect", 4, 12, -1, 20, 30, 40, 50}, 77)}),
        GroupRecord({"Pane", 3, 0, 1, 0, 0, 2, 2}, ImageBlock(2, 2, 24), {}, 0, 3),
        ItemRecord({"RECT", 4, 0, -1, 1, 2, 3, 4}, -5),
    });
}

TEST(SkinReferenceTest, TreesAgreeForAFileAndEveryOneByteDamage) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("skin_reference_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const Bytes original = ReferenceFile();
    std::vector<Bytes> files = {original};
    // Each byte set to 0x00 and to 0xFF: sizes, counts, kinds, names and pixels all get their turn.
    for (size_t i = 0; i < original.size(); ++i)
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF)}) {
            if (original[i] == value) continue;
            Bytes damaged = original;
            damaged[i] = value;
            files.push_back(damaged);
        }
    files.push_back(Bytes(original.begin(), original.begin() + 100));

    std::string expected;
    std::string command =
        "python3 " + test_support::Quote(VISTRELLE_SOURCE_DIR "/tools/skinui.py") + " dump --names " + kNames;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto path = (folder / (std::to_string(i) + ".ui")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(files[i].data()), std::streamsize(files[i].size()));
        command += " " + path;
        expected += "== " + path + "\n" + Dump(files[i]);
    }
    const auto result = test_support::RunCommand(command);
    ASSERT_TRUE(result.Ok()) << result.errors;
    EXPECT_EQ(result.output, expected);
    // The undamaged file parses, and some damages are refused, so both sides of the comparison are exercised.
    EXPECT_NE(Dump(original), "error\n");
    EXPECT_NE(expected.find("error"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
