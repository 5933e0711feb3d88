// The folder set an import scans: its order keeps every folder's sub-folders directly after it, covered
// folders go, and the stored tree choice becomes the folders to scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/folders/FolderPaths.h"
#include "import/folders/FolderSelectionStore.h"
#include "import/folders/FolderSet.h"
#include "import/folders/TreeTopFolders.h"
#include "tests/support/TempDir.h"

namespace {

// A plain copy of a set entry that can be compared and printed, so that whole sets are checked in
// one expectation.
struct Entry {
    std::string path;
    int include;
    bool operator==(const Entry&) const = default;
};

// Copies the entries in the set's own order, so each comparison checks the order as well as the
// content.
std::vector<Entry> Listed(const CFolderSet& set) {
    std::vector<Entry> out;
    for (const auto& entry : set)
        out.push_back({entry.path, entry.includeSubfolders});
    return out;
}

// GoogleTest finds this function through the namespace of Entry, so the two must stay together. A
// failed comparison then shows entries such as "/p/a(1)".
void PrintTo(const Entry& entry, std::ostream* os) {
    *os << entry.path << "(" << entry.include << ")";
}

}  // namespace

// Characters that sort below "/" in byte order (blank, "!", "-", ".") must not come between a folder and the
// folders below it.
TEST(ImportFolderSet, SubFoldersFollowTheirFolderDirectly) {
    CFolderSet set;
    // The paths go in unsorted, so the order read back is the set's own.
    for (const char* path : {"/p/a b", "/p/a!", "/p/a-c", "/p/a.d", "/p/a/z", "/p/a", "/p/a/b/c", "/p/A"})
        set.Insert({path, 0});
    std::vector<std::string> order;
    for (const auto& entry : set)
        order.push_back(entry.path);
    // In plain byte order "/p/a b" would come before "/p/a/b/c", since a blank sorts below the
    // slash. Here everything below /p/a comes first and the longer sibling names follow. /p/A is a
    // folder of its own and sorts before /p/a.
    EXPECT_EQ(order, (std::vector<std::string>{"/p/A", "/p/a", "/p/a/b/c", "/p/a/z", "/p/a b", "/p/a!",
                                               "/p/a-c", "/p/a.d"}));
}

TEST(ImportFolderSet, InsertingAPresentPathKeepsTheFirstEntry) {
    CFolderSet set;
    EXPECT_TRUE(set.Insert({"/p/a", 1}).second);
    // The second insert does not merge the flags: it reports false and points to the entry already
    // there, whose flag is still 1.
    const auto again = set.Insert({"/p/a", 0});
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->includeSubfolders, 1);
    EXPECT_EQ(set.Size(), 1u);
}

// A table of sets before and after RemoveCoveredFolders.
TEST(ImportFolderSet, RemoveCoveredFoldersTable) {
    struct Case {
        const char* name;
        std::vector<Entry> in;
        std::vector<Entry> out;
    };
    // A folder covers what lies below it only when its own flag is 1; the flag of the covered
    // folder does not matter. In the last case /p has 0 and covers nothing, /p/a has 1 and removes
    // /p/a/b, and /p/c stays because only /p lies above it.
    const std::vector<Case> cases = {
        {"covered sub-folder goes", {{"/p/a", 1}, {"/p/a/b", 1}}, {{"/p/a", 1}}},
        {"flag cleared covers nothing", {{"/p/a", 0}, {"/p/a/b", 1}}, {{"/p/a", 0}, {"/p/a/b", 1}}},
        {"a run of covered folders",
         {{"/p/a", 1}, {"/p/a/b", 0}, {"/p/a/b/c", 1}, {"/p/a/d", 1}, {"/p/ab", 1}},
         {{"/p/a", 1}, {"/p/ab", 1}}},
        {"a name with the folder as prefix is no sub-folder",
         {{"/p/a", 1}, {"/p/a b", 1}, {"/p/a-b/c", 1}, {"/p/a.x", 0}},
         {{"/p/a", 1}, {"/p/a b", 1}, {"/p/a-b/c", 1}, {"/p/a.x", 0}}},
        {"letter case makes another folder",
         {{"/p/Photos", 1}, {"/p/photos/x", 1}},
         {{"/p/Photos", 1}, {"/p/photos/x", 1}}},
        {"the root covers everything", {{"/", 1}, {"/a", 0}, {"/b/c", 1}}, {{"/", 1}}},
        {"inner covering folder",
         {{"/p", 0}, {"/p/a", 1}, {"/p/a/b", 1}, {"/p/c", 1}},
         {{"/p", 0}, {"/p/a", 1}, {"/p/c", 1}}},
    };
    for (const auto& c : cases) {
        CFolderSet set;
        for (const auto& entry : c.in)
            set.Insert({entry.path, entry.include});
        set.RemoveCoveredFolders();
        EXPECT_EQ(Listed(set), c.out) << c.name;
    }
}

// A folder is not below itself, and the match must end at a slash, so /ab is not below /a. The
// root needs care in each helper: the parent of /b.jpg is "/", not an empty string, and joining to
// "/" adds no second slash.
TEST(ImportFolderSet, FolderPathHelpers) {
    EXPECT_TRUE(IsBelowFolder("/a/b", "/a"));
    EXPECT_TRUE(IsBelowFolder("/a/b", "/"));
    EXPECT_FALSE(IsBelowFolder("/a", "/a"));
    EXPECT_FALSE(IsBelowFolder("/ab", "/a"));
    EXPECT_FALSE(IsBelowFolder("/x/a/b", "/a")) << "only at the start of the path";
    EXPECT_EQ(ParentFolderOf("/a/b.jpg"), "/a");
    EXPECT_EQ(ParentFolderOf("/b.jpg"), "/");
    EXPECT_EQ(JoinFolderPath("/", "x"), "/x");
    EXPECT_EQ(JoinFolderPath("/a", "x"), "/a/x");
}

// The folders really exist, because the sub-folders of a partial folder are read from disk. The
// folder other lies beside top and is not below it.
class ImportBuildFolderSet : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"top/A", "top/B", "top/C/deep", "top/.hidden", "other"})
            std::filesystem::create_directories(dir / folder);
    }
    std::string Path(const std::string& name) const { return dir / name; }

    test_support::TempDir dir{"folderset"};
};

// A partial folder: its own files without sub-folders, each sub-folder without a node with its sub-folders,
// a sub-folder whose node says "not imported" not at all; a hidden folder never.
TEST_F(ImportBuildFolderSet, PartialFolderYieldsItsUnlistedSubfolders) {
    // The store is filled in memory and neither loaded nor saved, so the file it names need not
    // exist.
    CFolderSelectionStore store(dir / "DudozIdovuz.ini");
    store.SetNode(Path("top"), kFolderPartialImported);
    store.SetNode(Path("top/B"), kFolderNotImported);
    const auto set = BuildFolderSet(store);
    // top gets 0, since a 1 would bring B back in. A and C have no node and get 1, so C/deep needs
    // no entry of its own.
    EXPECT_EQ(Listed(*set), (std::vector<Entry>{{Path("top"), 0}, {Path("top/A"), 1}, {Path("top/C"), 1}}));
}

TEST_F(ImportBuildFolderSet, StatesTable) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::uint8_t>> nodes;
        std::vector<Entry> out;
    };
    // Bit 0 decides whether a folder is scanned, and a high digit F marks it as partial. In the
    // last case top and top/C are both 0xF1, so each is listed with 0 and the folders below are
    // listed one by one, down to top/C/deep with 1.
    const std::vector<Case> cases = {
        {"imported folder with its sub-folders", {{"top", 1}}, {{"top", 1}}},
        {"a sub-folder of an imported folder is covered", {{"top", 1}, {"top/A", 1}}, {{"top", 1}}},
        {"states without bit 0 scan nothing",
         {{"top", 0}, {"other", 2}, {"top/A", 0xF0}, {"top/B", 0xF2}},
         {}},
        {"partial folder with an imported sub-folder node",
         {{"top", 0xF1}, {"top/C", 1}},
         {{"top", 0}, {"top/A", 1}, {"top/B", 1}, {"top/C", 1}}},
        {"partial sub-folder below a partial folder",
         {{"top", 0xF1}, {"top/C", 0xF1}},
         {{"top", 0}, {"top/A", 1}, {"top/B", 1}, {"top/C", 0}, {"top/C/deep", 1}}},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty store, so no node carries over from the case before.
        CFolderSelectionStore store(dir / "DudozIdovuz.ini");
        for (const auto& [path, state] : c.nodes)
            store.SetNode(Path(path), state);
        std::vector<Entry> expected;
        for (const auto& entry : c.out)
            expected.push_back({Path(entry.path), entry.include});
        EXPECT_EQ(Listed(*BuildFolderSet(store)), expected) << c.name;
    }
}

// The base state is what is left without the partial mark: 0xF1 gives 1. A folder's own node wins
// over its parent. Without a node it takes the base of the parent's state, because a new item has
// no sub-folder choices of its own to be partial about.
TEST(ImportFolderStates, BaseAndEffectiveStates) {
    EXPECT_EQ(BaseFolderState(0xF0), 0);
    EXPECT_EQ(BaseFolderState(0xF1), 1);
    EXPECT_EQ(BaseFolderState(0xF2), 2);
    EXPECT_EQ(BaseFolderState(1), 1);
    CFolderSelectionStore store("/nonexistent/DudozIdovuz.ini");
    store.SetNode("/p/a", 0xF1);
    EXPECT_EQ(EffectiveStatus("/p/a", store, true, 0), 0xF1) << "its own node";
    // The parent state passed here is 1, but it is ignored because the flag says there is no
    // parent.
    EXPECT_EQ(EffectiveStatus("/p/b", store, false, 1), 0) << "no parent";
    EXPECT_EQ(EffectiveStatus("/p/b", store, true, 0xF1), 1) << "partial parent gives its base";
    EXPECT_EQ(EffectiveStatus("/p/b", store, true, 0xF0), 0);
    EXPECT_EQ(EffectiveStatus("/p/b", store, true, 1), 1);
}

// Removing the nodes below a folder matches the folder at the start of a node's path only, and keeps the
// tree's desktop and documents folders.
TEST(ImportFolderStore, RemoveNodesUnderTakesOnlyFoldersBelow) {
    // These two folders are set for the whole program and not for one store, so the test empties
    // them again at its end.
    SetTreeTopFolders("/p/a/Desktop", "/p/a/Documents");
    CFolderSelectionStore store("/nonexistent/DudozIdovuz.ini");
    for (const char* path : {"/p/a", "/p/a/b", "/p/a/Desktop", "/p/ab", "/q/p/a/c", "/p/a/b/c", "/p/A/b"})
        store.SetNode(path, 1);
    store.RemoveNodesUnder("/p/a");
    std::vector<std::string> left;
    for (const auto& node : store.Nodes())
        left.push_back(node.path);
    // Only /p/a/b and /p/a/b/c are gone. The folder /p/a keeps its own node, Desktop is one of the
    // tree's top folders, /p/ab and /q/p/a/c merely contain the text, and /p/A/b differs in case.
    // The remaining nodes keep the order in which they were set.
    EXPECT_EQ(left, (std::vector<std::string>{"/p/a", "/p/a/Desktop", "/p/ab", "/q/p/a/c", "/p/A/b"}));
    SetTreeTopFolders("", "");
}
