// The map pages' picture of the grid's focused medium, through the local web server, after each change the
// grid makes to it: the focus moved by a click or a key, the medium's thumbnail updated, another list shown.
// The reply the server kept before must not answer the request after.
#include <gtest/gtest.h>

#include <functional>

#include "browse/tests/grid_view_support.h"
#include "browse/tests/web_test_util.h"

namespace {

using gridtest::ColourLoader;
namespace headless = platform::ui::headless;

// The grid's loader with a picture that changes when `version` does, as a thumbnail rewritten in the
// library would.
class VersionedLoader : public IThumbLoader {
  public:
    explicit VersionedLoader(const int& version) : version(version) {}
    std::unique_ptr<CImgBlock> Load(const CMedia& media, int size) override {
        auto block = ColourLoader().Load(media, size);
        const BlockLock locked(block.get());
        locked.pixels()[0] = static_cast<uint8_t>(version * 50);
        return block;
    }

  private:
    const int& version;
};

class GridServedThumbnailsThreads : public gridtest::GridWindow {
  protected:
    void SetUp() override {
        GridWindow::SetUp();
        grid.SetThumbSource(std::make_unique<VersionedLoader>(version), nullptr);
        grid.ResetAndScrollTo(0);  // laid out anew with this loader
        Settle();
        ASSERT_NE(server->Port(), 0);
        // What the program's source reads: the focused medium's thumbnail from the grid's cache.
        server->SetThumbnailSource({[this]() -> std::unique_ptr<CImgBlock> {
                                        CMedia* focused = grid.GetFocusedItem(nullptr);
                                        return focused ? grid.GetThumbCache()->LoadThumbnail(*focused, 220)
                                                       : nullptr;
                                    },
                                    nullptr});
    }

    int version = 0;
    webtest::StartedSharedServer server;
};

TEST_F(GridServedThumbnailsThreads, EachChangeOfTheFocusedPictureIsServedAtTheNextRequest) {
    CTagTable::NodeList other = gridtest::MakeGroups({10});
    for (CLibraryEntry* child : *other[0]->children)
        static_cast<CMedia*>(child)->mediaId += 100000;  // other media than the first list's
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a click focuses another medium",
         [&] {
             ClickOn({0, 5});
         }},
        {"a key moves the focus",
         [&] {
             headless::PressKey(VK_RIGHT);
             Settle();
         }},
        {"the focused medium's thumbnail is updated",
         [&] {
             ++version;
             grid.RefreshItemThumbnail(grid.GetFocusedItem(nullptr), nullptr, 0);
         }},
        {"another list is shown",
         [&] {
             grid.SetMediaList(&other);
             Settle();
         }},
    };
    ClickOn({0, 1});
    for (const Change& change : changes) {
        const std::string before = server.Get("/getviewthumb");
        ASSERT_EQ(before.substr(0, 2), "\xff\xd8") << change.name;
        ASSERT_EQ(server.Get("/getviewthumb?t=2"), before) << change.name;
        ASSERT_EQ(server->KeptThumbnailReplies(), 1u) << change.name;
        change.make();
        EXPECT_NE(server.Get("/getviewthumb"), before) << change.name;
    }
    grid.SetMediaList(&list);
}

}  // namespace
