// Files from other programs: file URIs and URI lists as drag sources and the clipboard offer them, a drag
// from outside walked over the registered targets, and the clipboard's files.
#include <string>
#include <vector>

#if __has_include(<glib.h>)
#include <glib.h>
#endif

#include "platform/ui/FileDrop.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
using platform::ui::ExternalDrag;
using platform::ui::FileListData;

namespace {

// Each row gives a URI and the path expected from it, with no value where the URI must be refused.
// An empty or localhost host means this machine. Escapes are decoded once, and one that is cut
// short, is not hexadecimal, or yields a slash or a zero byte refuses the whole URI.
TEST(FileUri, LocalFileUrisDecodeToPathsAndOthersAreRefused) {
    const struct {
        const char* uri;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///home/ann/beach.jpg", "/home/ann/beach.jpg"},
        {"file:///home/ann/my%20trip/%C3%A9t%C3%A9.jpg", "/home/ann/my trip/\xC3\xA9t\xC3\xA9.jpg"},
        {"file:///100%25%2a.jpg", "/100%*.jpg"},
        {"FILE:///upper/scheme.jpg", "/upper/scheme.jpg"},
        {"file://localhost/x.jpg", "/x.jpg"},
        {"file://LocalHost/x.jpg", "/x.jpg"},
        {"file:/one/slash.jpg", "/one/slash.jpg"},
        {"file:///a.jpg#fragment", "/a.jpg"},
        {"file:///a.jpg?query", "/a.jpg"},
        {"file://far.example.org/x.jpg", std::nullopt},  // another machine's file
        {"http://example.org/x.jpg", std::nullopt},
        {"smb://server/share/x.jpg", std::nullopt},
        {"trash:///x.jpg", std::nullopt},
        {"file:relative.jpg", std::nullopt},
        {"file://", std::nullopt},
        {"file:", std::nullopt},
        {"fil", std::nullopt},
        {"file:///a%2Fb.jpg", std::nullopt},  // an encoded slash names no file
        {"file:///a%00b.jpg", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%", std::nullopt},
        {"file:///a%zz.jpg", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ui::FileUriToPath(c.uri), c.path) << c.uri;
}

// GLib's own decoder as the reference for the escapes (this build links it with GTK).
TEST(FileUri, EscapesDecodeAsGLibDecodesThem) {
#if __has_include(<glib.h>)
    for (const char* uri : {"file:///home/ann/my%20trip/%C3%A9t%C3%A9.jpg", "file:///100%25%2a%7e.jpg",
                            "file:///plain/name.jpg", "file:///a%2Fb.jpg", "file:///a%00b.jpg", "file:///a%2",
                            "file:///a%zz.jpg", "http://example.org/x.jpg", "file:relative.jpg"}) {
        gchar* host = nullptr;
        gchar* path = g_filename_from_uri(uri, &host, nullptr);
        // A path that GLib returns together with a host counts as refused here. The localhost form
        // accepted in the table above would not fit this comparison and is not in the list.
        const std::optional<std::string> reference =
            path && !host ? std::optional<std::string>(path) : std::nullopt;
        // Both strings belong to the caller, and g_free accepts null, so refused URIs need no
        // special case.
        g_free(path);
        g_free(host);
        EXPECT_EQ(platform::ui::FileUriToPath(uri), reference) << uri;
    }
#else
    // Without the header the test fails instead of passing with nothing compared.
    FAIL() << "GLib is needed as the reference";
#endif
}

// Lines may end in CR LF or a bare LF, and blanks around a URI are trimmed. A line that gives no
// local path is skipped without spoiling the rest, so a list can come out empty.
TEST(FileUri, UriListsSkipCommentsBlankLinesAndForeignUris) {
    const struct {
        const char* text;
        std::vector<std::string> files;
    } cases[] = {
        {"file:///a.jpg\r\nfile:///b%20c.jpg\r\n", {"/a.jpg", "/b c.jpg"}},
        {"# dragged from the file manager\r\nfile:///a.jpg\r\n\r\nhttp://x.org/y.jpg\r\nfile:///z.png",
         {"/a.jpg", "/z.png"}},
        {"file:///lf/only.jpg\nfile:///lf/two.jpg\n", {"/lf/only.jpg", "/lf/two.jpg"}},
        {"  file:///padded.jpg \t\r\n", {"/padded.jpg"}},
        {"#file:///commented.jpg\r\n", {}},
        {"", {}},
        {"\r\n\r\n", {}},
        {"https://only.example/remote.jpg\r\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ui::FilesFromUriList(c.text), c.files) << c.text;
}

TEST(FileUri, CopiedFilesStartWithTheirAction) {
    using Files = std::vector<std::string>;
    // The first line must be the action, copy or cut, and is not itself a file. A list that starts
    // straight with a URI gives no files at all, and neither does an action with nothing after it.
    EXPECT_EQ(platform::ui::FilesFromCopiedFiles("copy\nfile:///a.jpg\nfile:///b.jpg"),
              (Files{"/a.jpg", "/b.jpg"}));
    EXPECT_EQ(platform::ui::FilesFromCopiedFiles("cut\r\nfile:///a.jpg\r\n"), (Files{"/a.jpg"}));
    EXPECT_EQ(platform::ui::FilesFromCopiedFiles("file:///a.jpg\nfile:///b.jpg"), Files{});
    EXPECT_EQ(platform::ui::FilesFromCopiedFiles("copy"), Files{});
}

// Accepts a drag when its data offers files. DragOver is not given the data object, so the answer
// found in DragEnter is kept for the calls that follow.
class FileTarget : public IDropTarget {
  public:
    FileTarget(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL p, DWORD* effect) override {
        offered_ = data && data->HasFormat(CF_HDROP);
        Note("enter", keys, p);
        *effect = offered_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT DragOver(DWORD keys, POINTL p, DWORD* effect) override {
        Note("over", keys, p);
        *effect = offered_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT DragLeave() override {
        log_->push_back(name_ + " leave");
        return S_OK;
    }
    // Logs the drop first and then one line for each file, in the order the data lists them.
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL p, DWORD* effect) override {
        Note("drop", keys, p);
        std::vector<std::string> files;
        if (data && data->GetFiles(&files))
            for (const auto& f : files)
                log_->push_back(name_ + " file " + f);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

  private:
    void Note(const char* what, DWORD keys, POINTL p) {
        log_->push_back(DropCallNote(name_, what, keys, p.x, p.y));
    }
    std::string name_;
    std::vector<std::string>* log_;
    // Set anew at each enter, so one drag's answer does not carry over to the next.
    bool offered_ = false;
};

// Registers left, covering x 200 to 300, and right, covering 400 to 500. The child inner, at
// 210,10 to 260,60 on the screen, is not registered, so a point over it must reach the target of
// left.
class FileDrag : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        left = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
        inner = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, left);
        right = Make(WS_POPUP | WS_VISIBLE, 400, 0, 100, 100);
        ASSERT_EQ(RegisterDragDrop(left, &leftTarget), S_OK);
        ASSERT_EQ(RegisterDragDrop(right, &rightTarget), S_OK);
    }
    void TearDown() override {
        RevokeDragDrop(left);
        RevokeDragDrop(right);
        UiTest::TearDown();
    }
    static std::unique_ptr<IDataObject> Files(std::vector<std::string> paths) {
        return std::make_unique<FileListData>(std::move(paths));
    }

    HWND left = nullptr, inner = nullptr, right = nullptr;
    std::vector<std::string> log;
    // The targets are members, so they are still alive when TearDown revokes their registrations.
    FileTarget leftTarget{"left", &log};
    FileTarget rightTarget{"right", &log};
};

TEST_F(FileDrag, FilesFromOutsideEnterMoveLeaveAndDropLikeTheProgramsOwnDrags) {
    {
        // The drag lives in its own block so that whatever its destructor sends is in the log
        // before the comparison.
        ExternalDrag drag(Files({"/p/a.jpg", "/p/b c.jpg"}), DROPEFFECT_COPY | DROPEFFECT_MOVE);
        EXPECT_EQ(drag.MoveTo(POINT{100, 50}), DWORD(DROPEFFECT_NONE));  // over no target
        EXPECT_EQ(drag.MoveTo(POINT{220, 20}), DWORD(DROPEFFECT_COPY));  // the child: its registered parent
        EXPECT_EQ(drag.MoveTo(POINT{230, 25}), DWORD(DROPEFFECT_COPY));
        // Goes straight from one target to the other: left gets its leave before right is entered.
        EXPECT_EQ(drag.MoveTo(POINT{450, 50}), DWORD(DROPEFFECT_COPY));
        // The drop point differs from the last move, and the target is dragged over it once before
        // the drop.
        EXPECT_EQ(drag.Drop(POINT{460, 60}), DWORD(DROPEFFECT_COPY));
    }
    // The calls carry L up to and including the drop, although no button was pressed on the
    // headless mouse. In a drag started by DoDragDrop the drop comes without it.
    EXPECT_EQ(log,
              (std::vector<std::string>{"left enter 220,20 L", "left over 230,25 L", "left leave",
                                        "right enter 450,50 L", "right over 460,60 L", "right drop 460,60 L",
                                        "right file /p/a.jpg", "right file /p/b c.jpg"}));
}

TEST_F(FileDrag, DataWithoutFilesIsRefusedAndNeverDropped) {
    {
        // An empty list does not offer CF_HDROP, so the target answers none from the enter
        // onwards.
        ExternalDrag drag(Files({}), DROPEFFECT_COPY);
        EXPECT_FALSE(drag.Data().HasFormat(CF_HDROP));
        EXPECT_EQ(drag.MoveTo(POINT{250, 50}), DWORD(DROPEFFECT_NONE));
        EXPECT_EQ(drag.Drop(POINT{250, 50}), DWORD(DROPEFFECT_NONE));
    }
    // Dropping still drags over the point once more. As the answer stays none, the target is then
    // left, not dropped on.
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 250,50 L", "left over 250,50 L", "left leave"}));
}

TEST_F(FileDrag, ADragThatEndsWithoutADropLeavesItsTarget) {
    {
        ExternalDrag drag(Files({"/p/a.jpg"}), DROPEFFECT_COPY);
        // There is no Drop after this, so the end of the block has to send the leave.
        drag.MoveTo(POINT{450, 50});
    }
    EXPECT_EQ(log, (std::vector<std::string>{"right enter 450,50 L", "right leave"}));
    log.clear();
    {
        // Only the effects the other program allows: a target asking for copy gets nothing from a move.
        ExternalDrag drag(Files({"/p/a.jpg"}), DROPEFFECT_MOVE);
        // The target answers copy and the source allows move; they share nothing, so the result is
        // none.
        EXPECT_EQ(drag.MoveTo(POINT{450, 50}), DWORD(DROPEFFECT_NONE));
        EXPECT_EQ(drag.Drop(POINT{450, 50}), DWORD(DROPEFFECT_NONE));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"right enter 450,50 L", "right over 450,50 L", "right leave"}));
}

TEST(FileClipboard, TheProcessClipboardOrTheDisplaysReaderGivesTheFiles) {
    // The clipboard's files are shared by the whole process, so the test starts from an empty
    // list. An empty list gives no data object at all rather than an empty one.
    platform::ui::SetClipboardFiles({});
    EXPECT_EQ(platform::ui::GetClipboardFileData(), nullptr);
    platform::ui::SetClipboardFiles({"/p/a.jpg"});
    auto data = platform::ui::GetClipboardFileData();
    ASSERT_NE(data, nullptr);
    std::vector<std::string> files;
    EXPECT_TRUE(data->HasFormat(CF_HDROP));
    EXPECT_TRUE(data->GetFiles(&files));
    EXPECT_EQ(files, std::vector<std::string>{"/p/a.jpg"});
    // A display's clipboard replaces the process's own, also when it holds nothing.
    std::vector<std::string> display{"/d/x.png", "/d/y.png"};
    // The reader captures display by reference and is asked again at each query, so later changes
    // to display show up. It must be removed before display goes out of scope.
    platform::ui::SetClipboardFileReader([&](std::vector<std::string>* out) {
        *out = display;
        return !display.empty();
    });
    data = platform::ui::GetClipboardFileData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->GetFiles(&files));
    EXPECT_EQ(files, display);
    // The process's own list still holds a.jpg, so the null result shows that an empty display
    // does not fall back to it.
    display.clear();
    EXPECT_EQ(platform::ui::GetClipboardFileData(), nullptr);
    // Takes the reader out and empties the list, so that later tests find neither.
    platform::ui::SetClipboardFileReader({});
    platform::ui::SetClipboardFiles({});
}

}  // namespace
