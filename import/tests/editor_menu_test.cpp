// The media menu of the image edit view: the local library's commands with their accelerators, and the
// cloud library's six entries.
#include <gtest/gtest.h>

#include <string>

#include "import/editor/ImageEditView.h"

namespace {

// Flattens the menu into one string, a line per item in menu order, so a single comparison covers
// ids, texts, accelerators, separators and their order.
std::string Describe(const SkinMenuItems& items) {
    std::string text;
    for (const auto& item : items) {
        // The conditional takes in the whole concatenation, so a separator gives just "-" and a
        // command gives its id and text, as in "6010 Export".
        text += item->m_separator ? std::string("-") : std::to_string(item->m_commandId) + " " + item->m_text;
        // An empty accelerator adds no brackets; "Ctrl+O" gives "6004 Open File [Ctrl+O]".
        if (!item->m_separator && item->m_accelerator[0])
            text += std::string(" [") + item->m_accelerator + "]";
        text += "\n";
    }
    return text;
}

TEST(EditMediaMenu, LocalLibraryOffersEveryCommand) {
    EXPECT_EQ(Describe(BuildEditMediaMenu(false)),
              "6002 Locate on Disk [Ctrl+Enter]\n"
              "6004 Open File [Ctrl+O]\n"
              "-\n"
              "6007 Remove from Library [Delete]\n"
              "6012 Delete [Ctrl+Delete]\n"
              "6008 Update Thumbnail\n"
              "-\n"
              "6010 Export\n"
              "6013 Upload [Ctrl+U]\n"
              "6011 Set as Desktop Wallpaper\n"
              "-\n"
              "6009 Properties [Alt+Enter]\n");
}

TEST(EditMediaMenu, CloudLibraryHasSixEntries) {
    // Command 6007 reads "Delete" here but "Remove from Library" in the local menu, where 6012 is
    // "Delete".
    EXPECT_EQ(Describe(BuildEditMediaMenu(true)),
              "6007 Delete [Delete]\n"
              "-\n"
              "6010 Export\n"
              "6011 Set as Desktop Wallpaper\n"
              "-\n"
              "6009 Properties [Alt+Enter]\n");
}

}  // namespace
