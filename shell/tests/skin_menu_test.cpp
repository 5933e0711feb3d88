// The skinned popup menu: item texts that do not fit, the measured sizes (the text column lines up after the
// first item's text height or image width), the faces drawn in the skin colours, and a whole menu shown for
// an owner that picks an item with the keyboard and receives the command.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bmp_test_file.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WinMenu.h"
#include "shell/skin/SkinMenu.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace {

namespace headless = platform::ui::headless;

// A window procedure is a plain function and cannot carry captured variables, so the running test
// puts its lambda here and OwnerProc calls it.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> gOwnerHandler;

// A handler result of -1 means "not handled" and passes the message on to the default procedure,
// so a handler cannot use -1 as a real answer.
LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (gOwnerHandler) {
        const LRESULT r = gOwnerHandler(hwnd, message, wParam, lParam);
        if (r != -1) return r;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A COLORREF keeps red in its lowest byte, while a captured pixel keeps blue there. The colour
// 0x332211 therefore becomes 0x112233.
uint32_t AsPixel(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

class SkinMenuTest : public ::testing::Test {
  protected:
    // The registration result is not checked, since the class may still be there from an earlier
    // test with the same name and procedure.
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "SkinMenuOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "SkinMenuOwner", "", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
        SetFocus(owner);
    }
    void TearDown() override {
        // The handler goes first, so that the messages sent while the owner is destroyed do not
        // run a test's lambda.
        gOwnerHandler = nullptr;
        DestroyWindow(owner);
        MSG msg;
        // Removing a WM_PAINT does not end it: the message comes back as long as the window has an
        // invalid region. Without the ValidateRect this loop would not finish.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
    }

    // Shows the items with TrackSkinMenu; each time the menu loop waits, step(n, popup window) plays the
    // n-th step of the script (false once the script is over: Esc then closes the menu). Returns the
    // commands the owner received.
    std::vector<UINT> Run(SkinMenuItems items, const std::function<bool(int, HWND)>& step) {
        std::vector<UINT> commands;
        int idle = 0;
        // The lambda refers to locals of this call, so it must be taken out again before
        // returning. Messages it only records are answered with -1 and still get their default
        // handling; WM_ENTERIDLE is the one it answers itself.
        gOwnerHandler = [&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            // Opening a submenu sends this message too, so the handle is overwritten and the last
            // opened menu is the one kept.
            if (m == WM_INITMENUPOPUP) shown = reinterpret_cast<HMENU>(w);
            if (m == WM_COMMAND) commands.push_back(LOWORD(w));
            if (m != WM_ENTERIDLE) return -1;
            // For a menu, the lParam of WM_ENTERIDLE is the popup's window. A step that returns
            // true is expected to have pressed a key itself, which brings the loop to its next
            // wait and so to the next step.
            if (!step(idle++, reinterpret_cast<HWND>(l))) headless::PressKey(VK_ESCAPE);
            return 0;
        };
        // The call returns only when the menu has closed, so the script runs inside it, through
        // the owner's messages.
        TrackSkinMenu(owner, 50, 40, std::move(items), dir.Path().c_str());
        MSG msg;
        // Messages still queued when the menu closes are delivered while the handler is in place,
        // so a posted command is counted as well.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        gOwnerHandler = nullptr;
        return commands;
    }

    // Members are constructed before SetUp and destroyed after TearDown, so this screen exists for
    // the owner window's whole life. Its fixed character width is what makes the measured sizes
    // below exact numbers.
    test_support::ScopedFixedPitchScreen screen;
    test_support::TempDir dir{"skinmenu"};
    HWND owner = nullptr;
    HMENU shown = nullptr;  // the menu opened last
};

// The item pointer travels in itemData, as the system would pass it for an owner-drawn menu. Sizes
// start at 0, so what comes back was written by MeasureItem.
MEASUREITEMSTRUCT Measure(CSkinMenu& menu, size_t index) {
    MEASUREITEMSTRUCT m{ODT_MENU, 0, 0, 0, 0, reinterpret_cast<ULONG_PTR>(menu.Items()[index].get())};
    menu.MeasureItem(&m);
    return m;
}

}  // namespace

TEST_F(SkinMenuTest, TextsThatDoNotFitAreLeftEmpty) {
    // The limits are 259 characters for the text and 31 for the accelerator. One character more
    // leaves the field empty; it is not cut to fit.
    const std::string fits(259, 'a'), tooLong(260, 'a');
    EXPECT_EQ(std::string(CSkinMenuItem(1, fits.c_str()).m_text), fits);
    EXPECT_EQ(std::string(CSkinMenuItem(1, tooLong.c_str()).m_text), "");
    EXPECT_EQ(std::string(CSkinMenuItem(1, "x", std::string(31, 'k').c_str()).m_accelerator),
              std::string(31, 'k'));
    EXPECT_EQ(std::string(CSkinMenuItem(1, "x", std::string(32, 'k').c_str()).m_accelerator), "");
    const auto separator = CSkinMenuItem::MakeSeparator();
    EXPECT_TRUE(separator->m_separator);
    EXPECT_EQ(separator->m_commandId, 0u);
    EXPECT_TRUE(separator->m_enabled);
}

TEST_F(SkinMenuTest, ItemsWithoutImagesLineUpAfterAColumnAsWideAsTheTextHeight) {
    // The fixed-pitch engine: the menu font (12 pixels) is 12 high and 6 wide per character.
    SkinMenuItems items;
    items.push_back(std::make_unique<CSkinMenuItem>(1, "Open"));
    items.push_back(std::make_unique<CSkinMenuItem>(2, "Paste", "Ctrl+V"));
    items.push_back(CSkinMenuItem::MakeSeparator());
    CSkinMenu menu(std::move(items), dir.Path());
    // The first item has to be measured first, because it fixes the image column for the whole
    // menu: with no image, the column is as wide as the text is high, 12.
    const auto open = Measure(menu, 0);
    EXPECT_EQ(menu.ImageColumnWidth(), 12);
    EXPECT_EQ(open.itemHeight, 20u);               // text height + 8
    // "Open" is 4 x 6 = 24 wide, so the item is 24 + 24 + 13 = 61.
    EXPECT_EQ(open.itemWidth, 24u + 2 * 12 + 13);  // text + two columns + 13
    const auto paste = Measure(menu, 1);
    // "Paste" is 30 wide and "Ctrl+V" 36, which makes 30 + 24 + 13 + 36 + 8 = 111.
    EXPECT_EQ(paste.itemWidth, 30u + 2 * 12 + 13 + 36 + 8);  // and the accelerator + 8
    EXPECT_EQ(Measure(menu, 2).itemHeight, 4u);
}

TEST_F(SkinMenuTest, TheFirstImageSetsTheColumnAndAMissingImageIsTriedAgain) {
    skintest::WriteBmp(dir.File("Copy.bi"), 16, 14, 0x0000FF, 0xFF00FF);
    SkinMenuItems items;
    items.push_back(std::make_unique<CSkinMenuItem>(1, "Copy"));
    // An image is named without folder or extension; the menu looks for Copy.bi in the directory
    // it was constructed with.
    items.back()->m_imageName = "Copy";
    items.push_back(std::make_unique<CSkinMenuItem>(2, "Later"));
    items.back()->m_imageName = "Later";
    CSkinMenu menu(std::move(items), dir.Path());
    const auto copy = Measure(menu, 0);
    EXPECT_EQ(menu.ImageColumnWidth(), 16);
    EXPECT_EQ(copy.itemHeight, 14u + 4);
    // The sum is the image, the column it sets, the text (4 x 6) and 4 more: 60 in all.
    EXPECT_EQ(copy.itemWidth, 16u + 16 + 24 + 4);
    EXPECT_EQ(Measure(menu, 1).itemHeight, 12u + 8);  // no file yet: measured as text
    EXPECT_EQ(menu.Items()[1]->m_image, nullptr);
    skintest::WriteBmp(dir.File("Later.bi"), 10, 10, 0x00FF00, 0x00FF00);
    // The failed load was not remembered as final: measuring again finds the new file, and the
    // height changes from 20 to 10 + 4 = 14.
    EXPECT_EQ(Measure(menu, 1).itemHeight, 10u + 4);
}

TEST_F(SkinMenuTest, TrackSkinMenuShowsTheSkinFacesAndSendsTheChosenCommand) {
    SkinMenuItems items;
    items.push_back(std::make_unique<CSkinMenuItem>(301, "First"));
    items.push_back(CSkinMenuItem::MakeSeparator());
    items.push_back(std::make_unique<CSkinMenuItem>(302, "Greyed"));
    items.back()->m_enabled = 0;
    items.push_back(std::make_unique<CSkinMenuItem>(303, "Third", "F3"));
    items.back()->m_checked = 1;  // building clears it
    headless::Image face;
    std::vector<RECT> rects;
    // Three Down keys lead from First over Greyed to Third. At the fourth wait the picture and the
    // rectangles are taken before Enter is pressed, because both need the menu to be open.
    const auto commands = Run(std::move(items), [&](int step, HWND popup) {
        if (step < 3) {  // First, then the greyed one (Down skips the separator), then Third
            headless::PressKey(VK_DOWN);
            return true;
        }
        if (step > 3) return false;
        face = headless::CaptureWindow(popup);
        rects = platform::ui::GetShownMenuItemRects(shown);
        headless::PressKey(VK_RETURN);
        return true;
    });
    EXPECT_EQ(commands, std::vector<UINT>{303});
    EXPECT_FALSE(IsMenu(shown));  // gone with its items
    // The separator has a rectangle too, so the indexes here are those of the item list.
    ASSERT_EQ(rects.size(), 4u);
    const SkinMenuColors colours = GetSkinMenuColors();
    RECT window{};
    // The rectangles are in screen coordinates and the picture starts at the popup's corner, so
    // that corner is worked out from the first item and the border of 2.
    window.left = rects[0].left - 2;  // the popup's border
    window.top = rects[0].top - 2;
    auto at = [&](const RECT& r, int dx, int dy) {
        return face.At(r.left - window.left + dx, r.top - window.top + dy);
    };
    EXPECT_EQ(face.At(0, 0), AsPixel(colours.background));  // the menu's background brush
    EXPECT_EQ(at(rects[0], 1, 1), AsPixel(colours.background));
    EXPECT_EQ(at(rects[3], 1, 1), AsPixel(colours.selection));        // the selected item
    EXPECT_EQ(at(rects[1], 5, 1), AsPixel(kSkinMenuSeparatorColor));  // the separator's first gradient row
    // Where the letters put their pixels depends on the font, so the whole item is searched for at
    // least one pixel of the expected text colour.
    bool selectedText = false, greyText = false;
    for (int y = rects[3].top; y < rects[3].bottom; ++y)
        for (int x = rects[3].left; x < rects[3].right; ++x)
            selectedText |=
                at(rects[3], x - rects[3].left, y - rects[3].top) == AsPixel(colours.selectedText);
    for (int y = rects[2].top; y < rects[2].bottom; ++y)
        for (int x = rects[2].left; x < rects[2].right; ++x)
            greyText |= at(rects[2], x - rects[2].left, y - rects[2].top) == AsPixel(kSkinMenuGreyTextColor);
    EXPECT_TRUE(selectedText);
    EXPECT_TRUE(greyText);
}

TEST_F(SkinMenuTest, AGreyedItemCannotBeChosenAndTooManyItemsShowAnEmptyMenu) {
    // Down and Enter on the greyed item, then Esc.
    auto downAndEnter = [](int step, HWND) {
        if (step > 0) return false;
        headless::PressKey(VK_DOWN);
        headless::PressKey(VK_RETURN);
        return true;
    };
    SkinMenuItems one;
    one.push_back(std::make_unique<CSkinMenuItem>(5, "Off"));
    one.back()->m_enabled = 0;
    // Enter on the greyed item sends nothing and leaves the menu open; the next wait ends the
    // script and Esc closes it.
    EXPECT_TRUE(Run(std::move(one), downAndEnter).empty());
    // GetMenuItemCount answers -1 for a handle that is no longer a menu.
    EXPECT_EQ(GetMenuItemCount(shown), -1);  // gone after the call
    SkinMenuItems many;
    // A list this long is dropped as a whole: the menu still opens, but with no items, and not
    // with the first part of them.
    for (int i = 0; i < 1001; ++i)
        many.push_back(std::make_unique<CSkinMenuItem>(1000 + i, "Item"));
    int count = -1;
    EXPECT_TRUE(Run(std::move(many), [&](int step, HWND) {
                    // The count is taken at the first wait, while the menu exists. It starts at
                    // -1, so a script that did not run cannot pass for an empty menu.
                    if (step == 0) count = GetMenuItemCount(shown);
                    return downAndEnter(step, nullptr);
                }).empty());
    EXPECT_EQ(count, 0);
}

TEST_F(SkinMenuTest, AnItemImageIsDrawnOverTheMenuColourOrTintedWhenSelected) {
    skintest::WriteBmp(dir.File("Tinted.bi"), 12, 12, 0x0000FF, 0xFF00FF, true);
    SkinMenuItems items;
    items.push_back(std::make_unique<CSkinMenuItem>(1, "Tint"));
    items.back()->m_imageName = "Tinted";
    items.back()->m_selectTint = 1;
    CSkinMenu menu(std::move(items), dir.Path());
    // The item is measured before it is drawn, as in a shown menu; measuring is also when the
    // image file is looked for.
    Measure(menu, 0);
    const SkinMenuColors colours = GetSkinMenuColors();
    // The item is painted straight onto the owner window, whose picture then serves as the result,
    // so no menu has to be open. Both calls draw at the same place, and the second must cover the
    // selection colour left by the first.
    auto draw = [&](UINT state) {
        HDC dc = GetDC(owner);
        DRAWITEMSTRUCT dis{ODT_MENU,
                           0,
                           1,
                           ODA_DRAWENTIRE,
                           state,
                           nullptr,
                           dc,
                           RECT{0, 0, 120, 16},
                           reinterpret_cast<ULONG_PTR>(menu.Items()[0].get())};
        menu.DrawItem(&dis);
        ReleaseDC(owner, dc);
        return headless::CaptureWindow(owner);
    };
    // The image lies at (2, (16 - 12) / 2) = (2, 2).
    const auto selected = draw(ODS_SELECTED);
    EXPECT_EQ(selected.At(2, 2), AsPixel(colours.selection));  // the corner takes the selection colour
    EXPECT_EQ(selected.At(8, 8), 0x0000FFu);
    EXPECT_EQ(selected.At(100, 8), AsPixel(colours.selection));
    const auto normal = draw(0);
    // The area behind the image takes the system menu colour, whereas the rest of the item at
    // (100, 8) has the skin's own background.
    EXPECT_EQ(normal.At(2, 2), AsPixel(GetSysColor(COLOR_MENU)));  // the corner colour is left out
    EXPECT_EQ(normal.At(8, 8), 0x0000FFu);
    EXPECT_EQ(normal.At(100, 8), AsPixel(colours.background));
}

TEST_F(SkinMenuTest, ASubmenuOpensWithTheSameSkin) {
    SkinMenuItems inner;
    inner.push_back(std::make_unique<CSkinMenuItem>(711, "Inner one"));
    inner.push_back(std::make_unique<CSkinMenuItem>(712, "Inner two"));
    SkinMenuItems items;
    items.push_back(std::make_unique<CSkinMenuItem>(0, "More"));
    // The parent item owns the inner menu, so moving the outer list into Run carries the submenu
    // along with it.
    items.back()->m_submenu = std::make_unique<CSkinMenu>(std::move(inner), dir.Path());
    headless::Image submenuFace;
    // By the third wait the submenu is open, so the window passed to the step is the submenu's and
    // the capture shows its face. Its first item is already selected then; one Down moves to 712
    // before Enter.
    const auto commands = Run(std::move(items), [&](int step, HWND popup) {
        switch (step) {
            case 0:
                headless::PressKey(VK_DOWN);
                return true;
            case 1:
                headless::PressKey(VK_RIGHT);  // opens "More" on its first item
                return true;
            case 2:
                submenuFace = headless::CaptureWindow(popup);
                headless::PressKey(VK_DOWN);
                headless::PressKey(VK_RETURN);
                return true;
            default:
                return false;
        }
    });
    EXPECT_EQ(commands, std::vector<UINT>{712});
    const SkinMenuColors colours = GetSkinMenuColors();
    // An image that was not filled in would make the pixel checks meaningless, so the test stops
    // here if the script did not reach its capture.
    ASSERT_GT(submenuFace.width, 0);
    EXPECT_EQ(submenuFace.At(0, 0), AsPixel(colours.background));  // the brush set for the submenus too
    EXPECT_EQ(submenuFace.At(6, 6), AsPixel(colours.selection));   // its first item selected, drawn skinned
}
