// The folder selection store and DudozIdovuz.ini, read back and written by Python's configparser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/folders/FolderSelectionStore.h"
#include "platform/base/Folders.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::Quote;
using test_support::RunCommand;

const std::string kIniTool = std::string(VISTRELLE_SOURCE_DIR) + "/shell/tests/ini_tool.py";

// "section|key|value" lines as configparser reads the file.
std::string DumpWithConfigParser(const std::string& path) {
    const auto result = RunCommand("python3 " + Quote(kIniTool) + " dump " + Quote(path));
    EXPECT_TRUE(result.Ok()) << result.errors;
    return result.output;
}

void WriteWithConfigParser(const std::string& path, const std::string& lines) {
    const std::string input = path + ".lines";
    std::ofstream(input) << lines;
    const auto result =
        RunCommand("python3 " + Quote(kIniTool) + " write " + Quote(path) + " " + Quote(input));
    ASSERT_TRUE(result.Ok()) << result.errors;
}

std::vector<std::pair<std::string, int>> NodesOf(const CFolderSelectionStore& store) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& node : store.Nodes())
        out.emplace_back(node.path, node.state);
    return out;
}

class ImportFolderStoreIni : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"one", "two", "three", "with space"})
            std::filesystem::create_directories(dir / folder);
    }
    std::string Path(const std::string& name) const { return dir / name; }
    test_support::TempDir dir{"folderstore"};
    std::string ini = dir / "DudozIdovuz.ini";
};

// Written by configparser: a node whose folder is gone and one with an unknown state are dropped; the rest
// is saved back renumbered from 0, with the partial state as 241, and configparser reads what we wrote.
TEST_F(ImportFolderStoreIni, RoundTripThroughConfigParser) {
    WriteWithConfigParser(ini, "Main|TreeSelPath|" + Path("two") + "\nMain|Total|5\n" +  //
                                   "Node0|Path|" + Path("one") + "\nNode0|Status|241\n" + "Node1|Path|" +
                                   Path("gone") + "\nNode1|Status|1\n" + "Node2|Path|" + Path("with space") +
                                   "\nNode2|Status|1\n" + "Node3|Path|" + Path("three") +
                                   "\nNode3|Status|7\n" + "Node4|Path|" + Path("two") +
                                   "\nNode4|Status|496\n");
    CFolderSelectionStore store(ini);
    store.Load();
    EXPECT_EQ(store.TreeSelPath(), Path("two"));
    EXPECT_EQ(NodesOf(store), (std::vector<std::pair<std::string, int>>{
                                  {Path("one"), 0xF1}, {Path("with space"), 1}, {Path("two"), 0xF0}}))
        << "496 keeps its low byte 0xF0";
    EXPECT_EQ(store.CountSelected(), 2);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(DumpWithConfigParser(ini),
              "Main|treeselpath|" + Path("two") + "\nMain|total|3\n" +  //
                  "Node0|path|" + Path("one") + "\nNode0|status|241\n" + "Node1|path|" + Path("with space") +
                  "\nNode1|status|1\n" + "Node2|path|" + Path("two") + "\nNode2|status|240\n");
    CFolderSelectionStore again(ini);
    again.Load();
    EXPECT_EQ(NodesOf(again), NodesOf(store));
}

// A repeated path updates the earlier node; paths that differ in letter case are two nodes.
TEST_F(ImportFolderStoreIni, RepeatedPathUpdatesTheEarlierNode) {
    std::filesystem::create_directories(dir / "One");
    WriteWithConfigParser(ini, "Main|Total|3\nNode0|Path|" + Path("one") + "\nNode0|Status|1\n" +
                                   "Node1|Path|" + Path("One") + "\nNode1|Status|0\n" + "Node2|Path|" +
                                   Path("one") + "\nNode2|Status|240\n");
    CFolderSelectionStore store(ini);
    store.Load();
    EXPECT_EQ(NodesOf(store),
              (std::vector<std::pair<std::string, int>>{{Path("one"), 0xF0}, {Path("One"), 0}}));
}

// No file: an empty store, the tree selection in the documents folder.
TEST_F(ImportFolderStoreIni, MissingFileGivesAnEmptyStore) {
    CFolderSelectionStore store(dir / "absent.ini");
    store.Load();
    EXPECT_TRUE(store.Nodes().empty());
    EXPECT_EQ(store.TreeSelPath(), platform::SpecialFolder(CSIDL_PERSONAL));
}

// Saving replaces the whole file: keys of an older file that the store does not hold are gone.
TEST_F(ImportFolderStoreIni, SaveWritesTheFileWhole) {
    WriteWithConfigParser(ini, "Main|Total|2\nMain|Extra|x\nNode0|Path|" + Path("one") +
                                   "\nNode0|Status|1\nNode1|Path|" + Path("two") + "\nNode1|Status|1\n");
    CFolderSelectionStore store(ini);
    store.Load();
    store.RemoveNode(Path("one"));
    store.SetTreeSelPath(Path("three"));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(DumpWithConfigParser(ini), "Main|treeselpath|" + Path("three") + "\nMain|total|1\n" +
                                             "Node0|path|" + Path("two") + "\nNode0|status|1\n");
}

}  // namespace
