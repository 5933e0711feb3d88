// Feeds arbitrary bytes to the skin container reader and the layout parser. A file is either refused with
// EMyUIError or parsed into elements whose images hold what their sizes promise. Each input is parsed with a
// small table of its own and with every name the windows' class tables ask for, so the shipped containers
// (the seeds) are taken apart element by element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/services/MyError.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinLayout.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const SkinElementClass kTable[] = {
    {"Main", 3, 0, 0, 0, 0, 0}, {"Close", 0, 101, 0, 0, 0, 0}, {"Scroll", 2, 102, 0, 0, 0, 0},
    {"Rect", 4, 0, 0, 0, 0, 0}, {"Link", 5, 103, 0, 0, 0, 0},  {"", 0, 0, 0, 0, 0, 0},
};

// Every entry of every window's class table, ended by an empty entry.
const SkinElementClass* AllWindowsTable() {
    static const std::vector<SkinElementClass> table = [] {
        std::vector<SkinElementClass> all;
        for (const SkinContainerTables& container : AllSkinContainerTables())
            for (const SkinElementClass* classes : container.tables)
                for (const SkinElementClass* entry = classes; entry->name[0]; ++entry)
                    all.push_back(*entry);
        all.push_back(SkinElementClass{});
        return all;
    }();
    return table.data();
}

void CheckImage(const CDIB* image) {
    if (!image) return;
    Check(image->pixels != nullptr && image->width > 0 && image->height > 0);
    // Touch the last byte: the block must hold every row.
    volatile uint8_t last =
        image->pixels[size_t(image->stride) * size_t(image->height - 1) + size_t(image->rowBytes) - 1];
    (void)last;
}

void ParseWith(const uint8_t* data, size_t size, const SkinElementClass* table) {
    try {
        SkinContainer container("fuzz");
        container.LoadFromBytes(data, size);
        CSkinLayout layout(&container, table);
        for (const auto& group : layout.Groups()) {
            Check(group->background != nullptr);
            CheckImage(group->background.get());
            for (const auto& child : group->children)
                if (const auto* control = dynamic_cast<const SkinControlElement*>(child.get()))
                    for (const auto& image : control->images)
                        CheckImage(image.get());
        }
        layout.Resize(640, 480);
        layout.ShiftPositions(3, 4);
        RECT rect{};
        int extra = 0;
        layout.GetItemRect("Rect", &rect, &extra);
        (void)layout.GetBounds();
    } catch (const EMyUIError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParseWith(data, size, kTable);
    ParseWith(data, size, AllWindowsTable());
    return 0;
}
