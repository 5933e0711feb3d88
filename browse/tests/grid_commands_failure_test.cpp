// The grid's tagging and deleting commands when the library cannot take the change: another program holds
// its lock, its disk is full, or a page of its file is damaged. The user is told why, the library is left as
// it was, and no file goes to the Trash while its medium stays in the library.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "browse/grid/GridContextMenu.h"
#include "browse/tests/grid_commands_support.h"
#include "core/db/CppSQLite3.h"
#include "tests/support/Env.h"
#include "tests/support/SqliteTrouble.h"

namespace {

using gridcmdtest::GridCommandsLibrary;
namespace fs = std::filesystem;

enum class Trouble { kBusy, kFull, kDamaged };

const char* NameOf(Trouble trouble) {
    switch (trouble) {
        case Trouble::kBusy:
            return "busy";
        case Trouble::kFull:
            return "full";
        case Trouble::kDamaged:
            return "damaged";
    }
    return "";
}

class GridCommandsTrouble : public GridCommandsLibrary {
  protected:
    // Sets the trouble up on the library's table; the result ends it (the other program's lock) when it
    // goes.
    std::shared_ptr<void> Provoke(Trouble trouble, const std::string& table) {
        CppSQLite3DB* connection = db.GetConnection(FALSE);
        switch (trouble) {
            case Trouble::kBusy:
                connection->SetBusyTimeout(20);
                return std::make_shared<test_support::HeldWriteLock>(library + "/mmdb");
            case Trouble::kFull: {
                // The database may not grow, and the table's pages are filled to the last byte.
                const int pages = connection->QueryInt("PRAGMA main.page_count;");
                connection->QueryInt(("PRAGMA main.max_page_count=" + std::to_string(pages) + ";").c_str());
                for (int n = 1; n < 100000; ++n) {
                    try {
                        connection->Execute(
                            ("insert into " + table + " values(999," + std::to_string(n) + ");").c_str());
                    } catch (const CppSQLite3Exception& e) {
                        EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_FULL) << e.what();
                        break;
                    }
                }
                return {};
            }
            case Trouble::kDamaged:
                Damage(table);
                return {};
        }
        return {};
    }
    // Damages the table's first page.
    void Damage(const std::string& table) const {
        const int root = std::stoi(Sql("select rootpage from sqlite_master where name='" + table + "';"));
        test_support::DamagePage(library + "/mmdb", root, std::stoi(Sql("pragma page_size;")));
    }
    std::string Links() const { return Sql("select id||':'||media_id from Tbl_EventMedia where id<999;"); }
};

constexpr const char* kReason[] = {"the library is in use by another program", "disk full",
                                   "the library file is damaged"};

std::string ReasonOf(Trouble trouble) {
    return kReason[static_cast<int>(trouble)];
}

TEST_F(GridCommandsTrouble, AttachingATagSaysWhyTheLibraryDidNotTakeIt) {
    for (const Trouble trouble : {Trouble::kBusy, Trouble::kFull, Trouble::kDamaged}) {
        SCOPED_TRACE(NameOf(trouble));
        messages.clear();
        Select({ids[0], ids[1]});
        const auto held = Provoke(trouble, "Tbl_EventMedia");
        EXPECT_EQ(grid.AttachSelectionToCategory(nullptr, 1, kTagCategory), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "The tag could not be attached: " + ReasonOf(trouble) + ".");
        if (trouble != Trouble::kDamaged) {
            EXPECT_EQ(Links(), "");
        }
        if (trouble == Trouble::kDamaged) break;  // the library stays damaged
        db.GetConnection(FALSE)->QueryInt("PRAGMA main.max_page_count=1073741823;");
        db.GetConnection(FALSE)->SetBusyTimeout(60000);
    }
}

TEST_F(GridCommandsTrouble, DetachingTagsAndPlacesSaysWhyTheLibraryDidNotTakeIt) {
    SqlWrite(
        "insert into Tbl_Place(id,name,position,longitude,latitude) values (900,'Harbour',9,1.0,2.0);"
        "insert into Tbl_EventMedia values (1," +
        std::to_string(ids[0]) + "),(1," + std::to_string(ids[1]) + ");");
    frame.navTag = 1;
    ShowAllMedia();
    {
        const auto held = Provoke(Trouble::kBusy, "");
        Select({ids[0], ids[1]});
        grid.OnMediaCommand(gridcmd::kDetachSelectedTag);
        EXPECT_EQ(grid.DetachTagFromMedia(kTagCategory, ids[1], 1), 0);
        EXPECT_EQ(grid.AttachSelectionToCategory(nullptr, 900, kPlaceCategory), 0);
        EXPECT_EQ(grid.DetachTagFromMedia(kPlaceCategory, ids[1], 900), 0);
        grid.OnMediaCommand(gridcmd::kDetachAll);
    }
    const std::string busy = ReasonOf(Trouble::kBusy) + ".";
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "The tag could not be detached: " + busy,
                            "The tag could not be detached: " + busy,
                            "The place could not be attached: " + busy,
                            "The place could not be detached: " + busy,
                            "The tags could not be detached: " + busy,
                        }));
    EXPECT_EQ(Links(), "1:" + std::to_string(ids[0]) + "\n1:" + std::to_string(ids[1]) + "\n");

    messages.clear();
    db.GetConnection(FALSE)->SetBusyTimeout(60000);
    Provoke(Trouble::kDamaged, "Tbl_EventMedia");
    grid.OnMediaCommand(gridcmd::kDetachSelectedTag);
    EXPECT_EQ(messages, std::vector<std::string>{
                            "The tag could not be detached: " + ReasonOf(Trouble::kDamaged) + "."});
}

class GridCommandsTroubleTrash : public GridCommandsTrouble {
  protected:
    test_support::ScopedEnv data_{"XDG_DATA_HOME", dir.File("data")};
    test_support::ScopedEnv home_{"VISTRELLE_HOME", std::nullopt};
};

// The medium stays in the library: its file must stay where the library finds it.
TEST_F(GridCommandsTroubleTrash, AMediumTheLibraryKeepsKeepsItsFile) {
    for (const Trouble trouble : {Trouble::kBusy, Trouble::kDamaged}) {
        SCOPED_TRACE(NameOf(trouble));
        messages.clear();
        // Another medium each time: a second click on the same cell would be a double click.
        const std::int64_t id = ids[trouble == Trouble::kBusy ? 1 : 2];
        const std::string path = PathOf(id);
        Select({id});
        const auto held = Provoke(trouble, "Tbl_Media");
        grid.OnMediaCommand(gridcmd::kDeleteToTrash);
        EXPECT_TRUE(fs::exists(path));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "The media could not be removed from the library: " + ReasonOf(trouble) +
                                   ". Their files were not moved to the Trash.");
        if (trouble == Trouble::kBusy) {
            EXPECT_EQ(Sql("select count(*) from Tbl_Media;"), std::to_string(ids.size()) + "\n");
        }
        db.GetConnection(FALSE)->SetBusyTimeout(60000);
    }
    // Removing from the library only (the files stay anyway) says so too.
    messages.clear();
    Select({ids[3], ids[4]});
    grid.OnMediaCommand(gridcmd::kRemoveFromLibrary);
    EXPECT_EQ(messages, std::vector<std::string>{"The media could not be removed from the library: " +
                                                 ReasonOf(Trouble::kDamaged) + "."});
}

}  // namespace
