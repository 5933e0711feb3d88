// The contact sheet of the English skin set: every container drawn at its design size by the skin reader and
// layout (group backgrounds, buttons in their normal look, sliders with the thumb at the middle, items
// outlined) into one PNG in the build folder, for a person to look at. The test checks what the drawing can:
// every container has a design size, its elements lie inside it, and every pixel of it is covered by a
// group's picture or a top-level item (a child window's place): a pane shows no unpainted gap at its design
// size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/services/MyError.h"
#include "skin_set_util.h"
#include "skinc_test_util.h"

namespace fs = std::filesystem;
using namespace skinctest;

namespace {

// A 24-bit drawing surface, rows top to bottom, B G R.
class Sheet {
  public:
    Sheet(int width, int height)
        : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height) * 3) {
        // A checker shows where no group paints.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Put(x, y, ((x / 8 + y / 8) % 2) ? 0xFF00FF : 0xC000C0, 255);
    }

    // The image's pixels over the sheet (32-bit images blended by their alpha).
    void Draw(CDIB* image, int left, int top) {
        if (!image) return;
        BlockLock lock(image);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const uint8_t* p = lock.pixels() + size_t(y) * size_t(image->stride) +
                                   size_t(x) * size_t(image->BytesPerPixel());
                Put(left + x, top + y, uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0],
                    image->bitsPerPixel == 32 ? p[3] : 255);
            }
    }

    // Top-level items (the places of child windows): a light hatch inside a dashed outline; items inside
    // groups (edit fields and texts over the group's picture) get the outline alone. What neither a group nor
    // an item covers keeps the checker.
    void Item(const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Put(x, y, ((x + y) / 6) % 2 ? 0xDCE0E6 : 0xE9EBEF, 255);
        Outline(r, 0x5A7FB5);
    }

    void Outline(const RECT& r, uint32_t colour) {
        for (int x = r.left; x < r.right; ++x)
            if ((x / 3) % 2 == 0) Put(x, r.top, colour, 255), Put(x, r.bottom - 1, colour, 255);
        for (int y = r.top; y < r.bottom; ++y)
            if ((y / 3) % 2 == 0) Put(r.left, y, colour, 255), Put(r.right - 1, y, colour, 255);
    }

    void WriteBmp(const fs::path& path) const {
        const uint32_t rowBytes = (uint32_t(m_width) * 3 + 3) & ~3u;
        std::string bmp = "BM";
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bmp += char(v >> (8 * i));
        };
        u32(54 + rowBytes * uint32_t(m_height)), u32(0), u32(54), u32(40), u32(uint32_t(m_width)),
            u32(uint32_t(m_height));
        bmp += std::string("\x01\x00\x18\x00", 4);
        u32(0), u32(rowBytes * uint32_t(m_height)), u32(2835), u32(2835), u32(0), u32(0);
        for (int y = m_height - 1; y >= 0; --y) {
            bmp.append(reinterpret_cast<const char*>(&m_pixels[size_t(y) * size_t(m_width) * 3]),
                       size_t(m_width) * 3);
            bmp.append(rowBytes - uint32_t(m_width) * 3, '\0');
        }
        std::ofstream(path, std::ios::binary) << bmp;
    }

  private:
    void Put(int x, int y, uint32_t rgb, int alpha) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
        uint8_t* q = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 3];
        const uint8_t src[3] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
        for (int i = 0; i < 3; ++i)
            q[i] = uint8_t((src[i] * alpha + q[i] * (255 - alpha) + 127) / 255);
    }

    int m_width, m_height;
    std::vector<uint8_t> m_pixels;
};

void DrawControl(Sheet& sheet, const SkinControlElement& control) {
    if (control.kind == 0) {
        sheet.Draw(control.images.empty() ? nullptr : control.images[0].get(), control.designX,
                   control.designY);
        return;
    }
    CDIB* track = control.images.size() > 0 ? control.images[0].get() : nullptr;
    CDIB* thumb = control.images.size() > 1 ? control.images[1].get() : nullptr;
    sheet.Draw(track, control.designX, control.designY);
    if (thumb) {
        const bool horizontal =
            control.orientation == 1 || (control.orientation == -1 && control.width >= control.height);
        sheet.Draw(thumb, control.designX + (horizontal ? (control.width - thumb->width) / 2 : 0),
                   control.designY + (horizontal ? 0 : (control.height - thumb->height) / 2));
    }
}

}  // namespace

TEST(SkinContactSheetTest, EveryContainerIsDrawnAtItsDesignSize) {
    SetSkinFolder(BuiltSkinFolder());
    const fs::path folder = fs::path(VISTRELLE_CONTACT_SHEET_DIR) / "skin-contact-sheet";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string montage =
        "montage -background '#f0f0f0' -font DejaVu-Sans -pointsize 14 -geometry +12+12 "
        "-tile 4x";
    for (const SkinContainerTables& container : AllSkinContainerTables()) {
        SCOPED_TRACE(container.container);
        const std::vector<SkinElementClass> table = MergedTable(container);
        std::unique_ptr<CSkinLayout> read;
        try {
            read = std::make_unique<CSkinLayout>(container.container, table.data());
        } catch (const EMyUIError&) {
            ADD_FAILURE() << "container " << container.container << " cannot be read";
            continue;
        }
        CSkinLayout& layout = *read;
        const int width = layout.Container()->designWidth, height = layout.Container()->designHeight;
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        Sheet sheet(width, height);
        std::vector<bool> covered(size_t(width) * size_t(height), false);
        const auto cover = [&](const SkinElement& e) {
            for (int y = std::max(0, int(e.designY)); y < std::min(height, e.designY + e.height); ++y)
                for (int x = std::max(0, int(e.designX)); x < std::min(width, e.designX + e.width); ++x)
                    covered[size_t(y) * size_t(width) + size_t(x)] = true;
        };
        const auto inside = [&](const SkinElement& e) {
            EXPECT_GE(e.designX, 0) << e.name;
            EXPECT_GE(e.designY, 0) << e.name;
            EXPECT_LE(e.designX + e.width, width) << e.name;
            EXPECT_LE(e.designY + e.height, height) << e.name;
        };
        for (const auto& group : layout.Groups()) {
            inside(*group);
            cover(*group);
            sheet.Draw(group->background.get(), group->designX, group->designY);
        }
        for (const auto& group : layout.Groups())
            for (const auto& child : group->children) {
                inside(*child);
                if (const auto* control = dynamic_cast<const SkinControlElement*>(child.get()))
                    DrawControl(sheet, *control);
                else
                    sheet.Outline(child->DesignRect(), 0x5A7FB5);
            }
        for (const auto& item : layout.Items()) {
            inside(*item);
            cover(*item);
            sheet.Item(item->DesignRect());
        }
        EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0);
        const fs::path file = folder / (std::string(container.container) + ".bmp");
        sheet.WriteBmp(file);
        montage += " -label " +
                   Quote(std::string(container.container) + " " + std::to_string(width) + "x" +
                         std::to_string(height)) +
                   " " + Quote("bmp:" + file.string());
    }
    const fs::path sheetPath = fs::path(VISTRELLE_CONTACT_SHEET_DIR) / "skin-contact-sheet.png";
    const RunResult run = RunCommand(montage + " " + Quote(sheetPath.string()));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(sheetPath));
    SetSkinFolder("");
}
