// The navigation list over a library made by the project's own import, with a host that records what the
// list hands it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browse/lists/TagNavList.h"
#include "browse/tests/browse_test_util.h"
#include "browse/tests/nav_list_host_fake.h"
#include "platform/ui/Headless.h"
#include "tests/support/HeadlessScreen.h"

namespace browsetest {

namespace headless = platform::ui::headless;

// Puts a CTagNavList over a freshly imported library and gives tests the text forms they compare.
// SetUp imports the media and makes the tag tables and an owner window, but no list: a test adds
// its tags with AddTags and then calls OpenList. SearchRows prints what a statement finds in the
// database and EntryLines prints the list's groups in the same form, so the two can be compared as
// strings.
inline constexpr const char* kTagTables =
    "create table if not exists Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on "
    "conflict "
    "ignore);"
    "create table if not exists Tbl_Event(id integer primary key,name text,position integer default 0,status "
    "integer default 0);";

class NavList : public ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        media = ImportAll();
        ASSERT_EQ(media.size(), 6u);
        SqlWrite(std::string(kTagTables));
        owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 400),
                       nullptr, 0);
    }
    // The list is a child of the owner window and refers to the model, so it is destroyed ahead of
    // both.
    void TearDown() override {
        list.reset();
        owner.DestroyWindow();
        ModelLibrary::TearDown();
    }

    // Tags named as given, each holding the media at the given fixture indexes; ids in order.
    std::vector<std::int64_t> AddTags(const std::vector<std::pair<std::string, std::vector<int>>>& tags) {
        std::string linked;
        // Positions count down, so in descending order of position the tags stand as the caller
        // named them: 1000, 999, 998.
        int position = 1000;
        for (const auto& [name, members] : tags) {
            // Names go into the statement as they are and the links find their tag by name, so
            // names must be free of single quotes and different from each other.
            linked += "insert into Tbl_Event(name,position) values('" + name + "'," +
                      std::to_string(position--) + ");";
            // Members are indexes into media, 0 to 5 for the six imported files, and not media
            // ids.
            for (int member : members)
                linked += "insert into Tbl_EventMedia(id,media_id) select id," +
                          std::to_string(media[size_t(member)]) + " from Tbl_Event where name='" + name +
                          "';";
        }
        SqlWrite(linked);
        std::vector<std::int64_t> ids;
        for (const auto& tag : tags)
            ids.push_back(std::stoll(Sql("select id from Tbl_Event where name='" + tag.first + "';")));
        return ids;
    }

    // The list over the tags view, at the size given.
    void OpenList(int width = 240, int height = 300) {
        model.SetCurrentView(kTagCategory);
        list = std::make_unique<CTagNavList>(model, ops, navHost);
        // A failed assertion here ends only OpenList, not the calling test.
        ASSERT_TRUE(list->Create(&owner, CRect(0, 0, width, height), 7));
        ASSERT_EQ(list->SetCategory(kNoCategory), 1);
        list->Refresh(-1);
    }

    CTagTree* Node(std::int64_t id) { return model.FindCategoryItem(kTagCategory, id); }

    // "id|type|status" lines of the result rows of a search statement, the has-place bit as the list sets it.
    std::string SearchRows(const std::string& statement) {
        // The statement becomes a subquery, which may not contain its closing semicolon. Without
        // one, the whole text is kept.
        const std::string inner = statement.substr(0, statement.find_last_of(';'));
        // The bit is combined with OR, so a status of 1 with a place prints as 4097. The statement
        // must return place_id besides the three printed columns.
        return Sql(
            "select media_id, media_type, status | (case when place_id > 0 then 4096 else 0 end) from (" +
            inner + ");");
    }

    // Entries must be CMedia objects, since the cast's result is used directly. A medium in two
    // groups gives two lines.
    static std::string EntryLines(const CTagTable::NodeList& groups) {
        std::string text;
        for (const auto& group : groups)
            for (const CLibraryEntry* entry : *group->children) {
                const auto* media = dynamic_cast<const CMedia*>(entry);
                text += std::to_string(media->mediaId) + "|" + std::to_string(media->mediaType) + "|" +
                        std::to_string(media->status) + "\n";
            }
        return text;
    }

    std::string MediaLines(const CTagTable::NodeList& groups) {
        std::string text;
        for (const auto& group : groups)
            for (const CLibraryEntry* entry : *group->children)
                text += std::to_string(entry->EntryId()) + "\n";
        return text;
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    RecordingNavHost navHost;
    std::vector<std::int64_t> media;
    CWnd owner;
    // Empty until OpenList. It is declared last because it refers to navHost, and members are
    // destroyed in reverse order.
    std::unique_ptr<CTagNavList> list;
};

}  // namespace browsetest
