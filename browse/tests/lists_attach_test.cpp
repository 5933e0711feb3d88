// The attach-tag popup on the English skin over a fixture library: the list's height for few and many tags,
// attaching to a typed existing tag, making a new tag at the top of the list (read back with the sqlite3
// tool), Enter with only spaces, and the tag the tags view already shows.
#include <gtest/gtest.h>

#include <functional>

#include "browse/lists/AttachTagPopup.h"
#include "browse/tests/browse_test_util.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Pump.h"
#include "tests/support/SqliteTrouble.h"

namespace {

namespace headless = platform::ui::headless;
using browsetest::ModelLibrary;

class AttachHost : public IAttachTagHost {
  public:
    bool AttachSelectionToTag(std::int64_t id) override {
        attached.push_back(id);
        return true;
    }
    std::int64_t NavSelectedTag() override { return navTag; }
    void NavTagsChanged() override { ++navChanges; }

    std::vector<std::int64_t> attached;
    std::int64_t navTag = 0;
    int navChanges = 0;
};

std::function<void(CAttachTagPopup&)> gWhileUp;
CAttachTagPopup* gPopup = nullptr;

void CALLBACK ActWhileUp(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (gPopup && gPopup->GetSafeHwnd()) gWhileUp(*gPopup);
}

class AttachTag : public ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        owner.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 560),
                       nullptr, 0);
        SqlWrite(
            "create table if not exists Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on "
            "conflict ignore);"
            "create table if not exists Tbl_Event(id integer primary key,name text,position integer default "
            "0,status integer default 0);");
    }
    void TearDown() override {
        owner.DestroyWindow();
        SetSkinFolder("");
        ModelLibrary::TearDown();
    }
    void AddTags(int count) {
        std::string sql = "insert into Tbl_Event(id,name,position) values";
        for (int i = 1; i <= count; ++i)
            sql += std::string(i > 1 ? "," : "") + "(" + std::to_string(i) + ",'tag" + std::to_string(i) +
                   "'," + std::to_string(i) + ")";
        SqlWrite(sql + ";");
    }
    // Runs the popup; the action runs once it is up and must end it (or the popup ends itself).
    int Run(CAttachTagPopup& popup, std::function<void(CAttachTagPopup&)> whileUp) {
        gPopup = &popup;
        gWhileUp = std::move(whileUp);
        SetTimer(nullptr, 0, 10, ActWhileUp);
        const int result = popup.Run(&owner);
        gPopup = nullptr;
        return result;
    }
    // Types the text into the edit and presses Enter.
    static void Type(CAttachTagPopup& popup, const std::string& text) {
        popup.Edit().SetFocus();
        headless::TypeText(text);
        headless::PressKey(VK_RETURN);
        headless::ReleaseKey(VK_RETURN);
        test_support::DispatchQueued();
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    CWnd owner;
    AttachHost host;
    const CRect anchor{300, 500, 340, 524};
};

TEST_F(AttachTag, ListHeightFollowsTheTagCountUpToTenRows) {
    struct Case {
        int tags, height;
    };
    // "ListRect" is 132 high: 3 tags (4 rows of 15) keep it; 12 tags give 10 rows of 15.
    for (const Case c : {Case{3, 132}, Case{12, 150}}) {
        SqlWrite("delete from Tbl_Event;");
        model.FreeLists();
        model.SetCurrentView(kTagCategory);
        AddTags(c.tags);
        CAttachTagPopup popup(model, ops, host, anchor);
        int height = 0, count = 0;
        EXPECT_EQ(Run(popup,
                      [&](CAttachTagPopup& p) {
                          CRect list;
                          p.List().GetClientRect(&list);
                          height = list.Height();
                          count = p.List().Count();
                          p.SendMessage(WM_COMMAND, 101);
                      }),
                  2);
        EXPECT_EQ(height, c.height) << c.tags;
        EXPECT_EQ(count, c.tags);
    }
}

TEST_F(AttachTag, TypingAnExistingNameAttachesToThatTag) {
    AddTags(3);
    model.SetCurrentView(kDateCategory);
    CAttachTagPopup popup(model, ops, host, anchor);
    EXPECT_EQ(Run(popup, [](CAttachTagPopup& p) { Type(p, "tag2"); }), 1);
    EXPECT_EQ(host.attached, std::vector<std::int64_t>{2});
    EXPECT_EQ(Sql("select count(*) from Tbl_Event;"), "3\n");
}

TEST_F(AttachTag, ANewNameMakesATagAtTheTopAndAttachesToIt) {
    AddTags(3);
    model.SetCurrentView(kTagCategory);
    CAttachTagPopup popup(model, ops, host, anchor);
    EXPECT_EQ(Run(popup, [](CAttachTagPopup& p) { Type(p, "  Sea 50%  "); }), 1);
    const std::string id = Sql("select id from Tbl_Event where name='Sea 50%';");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(host.attached, std::vector<std::int64_t>{std::stoll(id)});
    EXPECT_EQ(Sql("select name from Tbl_Event order by position desc limit 1;"), "Sea 50%\n");
    EXPECT_EQ(host.navChanges, 1);
}

// A new tag the library cannot take (another program holds its lock), or a name that cannot be looked up
// (the tag table is damaged): the user is told why and nothing is attached, where before the popup closed
// without a word.
TEST_F(AttachTag, ATagTheLibraryCannotTakeOrLookUpIsToldAndNothingIsAttached) {
    AddTags(200);
    model.SetCurrentView(kDateCategory);
    std::vector<std::string> boxes;
    const platform::MessageBoxHandler previous =
        platform::SetMessageBoxHandler([&](HWND, const char* text, const char*, UINT) {
            boxes.emplace_back(text);
            return IDOK;
        });
    db.GetConnection(FALSE)->SetBusyTimeout(20);
    {
        test_support::HeldWriteLock other(library + "/mmdb");
        CAttachTagPopup popup(model, ops, host, anchor);
        EXPECT_EQ(Run(popup, [](CAttachTagPopup& p) { Type(p, "Sea"); }), 1);
    }
    test_support::DamagePage(library + "/mmdb",
                             std::stoi(Sql("select rootpage from sqlite_master where name='Tbl_Event';")),
                             std::stoi(Sql("pragma page_size;")));
    {
        CAttachTagPopup popup(model, ops, host, anchor);
        EXPECT_EQ(Run(popup, [](CAttachTagPopup& p) { Type(p, "tag150"); }), 1);
    }
    platform::SetMessageBoxHandler(previous);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "The tag could not be added: the library is in use by another program.",
                         "The tag could not be looked up: the library file is damaged.",
                     }));
    EXPECT_TRUE(host.attached.empty());
}

TEST_F(AttachTag, OnlySpacesDoNothingAndTheShownTagIsNotAttachedAgain) {
    AddTags(3);
    model.SetCurrentView(kTagCategory);
    host.navTag = 2;
    CAttachTagPopup popup(model, ops, host, anchor);
    bool stillUp = false;
    EXPECT_EQ(Run(popup,
                  [&](CAttachTagPopup& p) {
                      Type(p, "   ");
                      stillUp = p.IsWindowVisible() != FALSE;
                      Type(p, "tag2");
                  }),
              1);
    EXPECT_TRUE(stillUp);
    EXPECT_TRUE(host.attached.empty());
}

}  // namespace
