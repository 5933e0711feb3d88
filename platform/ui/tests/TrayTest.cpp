// The tray icon registry: an icon shows only through a presenter, a presenter installed later shows the icons
// added before, the tip and balloon texts are bounded on a character boundary, and deleting forgets the icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Tray.h"

namespace {

using namespace platform::ui;

class FakePresenter : public TrayPresenter {
  public:
    void Show(const TrayIcon& icon) override { tips.push_back(icon.tip); }
    bool IsShown(HWND, UINT) override { return embedded; }
    void Remove(HWND, UINT) override { ++removed; }
    void ShowBalloon(const TrayIcon&, const std::string& title, const std::string& text) override {
        balloons.push_back(title + "|" + text);
    }

    bool embedded = true;
    std::vector<std::string> tips;
    std::vector<std::string> balloons;
    int removed = 0;
};

HWND Window(int n) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(0x7000 + n));
}

TEST(TrayIcon, ShowsOnlyThroughAPresenterThatEmbedsIt) {
    SetTrayPresenter(nullptr);
    EXPECT_FALSE(AddTrayIcon({Window(1), 100, WM_USER + 111, "Vistrelle"}));
    EXPECT_FALSE(TrayIconShown(Window(1), 100));
    auto presenter = std::make_shared<FakePresenter>();
    SetTrayPresenter(presenter);
    EXPECT_TRUE(TrayIconShown(Window(1), 100));  // the icon added before shows now
    // A desktop without a notification area: the icon is kept, not shown.
    presenter->embedded = false;
    EXPECT_FALSE(AddTrayIcon({Window(2), 100, WM_USER + 111, "other"}));
    EXPECT_FALSE(TrayIconShown(Window(2), 100));
    presenter->embedded = true;  // the area takes it in later
    EXPECT_TRUE(TrayIconShown(Window(2), 100));
    EXPECT_TRUE(DeleteTrayIcon(Window(1), 100));
    EXPECT_TRUE(DeleteTrayIcon(Window(2), 100));
    EXPECT_FALSE(DeleteTrayIcon(Window(2), 100));
    EXPECT_FALSE(TrayIconShown(Window(1), 100));
    EXPECT_EQ(presenter->removed, 2);
    SetTrayPresenter(nullptr);
}

TEST(TrayIcon, TipAndBalloonAreBoundedOnACharacterBoundary) {
    auto presenter = std::make_shared<FakePresenter>();
    SetTrayPresenter(presenter);
    std::string long_text;
    while (long_text.size() < 400)
        long_text += "\xC3\xA9";
    ASSERT_TRUE(AddTrayIcon({Window(3), 100, WM_USER + 111, "a" + long_text}));
    ASSERT_FALSE(presenter->tips.empty());
    EXPECT_EQ(presenter->tips.back().size(), 127u);  // "a" and 63 two-byte characters
    EXPECT_TRUE(ShowTrayBalloon(Window(3), 100, "Update", long_text));
    ASSERT_EQ(presenter->balloons.size(), 1u);
    EXPECT_EQ(presenter->balloons[0].size(), std::string("Update|").size() + 254);
    EXPECT_FALSE(ShowTrayBalloon(Window(4), 100, "Update", "x"));
    DeleteTrayIcon(Window(3), 100);
    SetTrayPresenter(nullptr);
}

}  // namespace
