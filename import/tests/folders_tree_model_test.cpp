// The folder tree's click sequences: what each click makes of the clicked folder, its sub-folders and its
// ancestors, what the store keeps, and the folder set an import then scans.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "import/folders/FolderSet.h"
#include "import/folders/FolderTreeModel.h"
#include "tests/support/TempDir.h"

namespace {

// /r with a (holding 1 and 2) and b, all made on disk so the folder set can read them.
class FolderTreeClicks : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"r/a/1", "r/a/2", "r/b"})
            std::filesystem::create_directories(dir / folder);
        Build();
    }
    void Build() {
        model = std::make_unique<CFolderTreeModel>(store);
        FolderTreeItem* r = model->AddRoot(Path("r"), "r");
        FolderTreeItem* a = model->AddChild(r, Path("r/a"), "a");
        model->AddChild(a, Path("r/a/1"), "1");
        model->AddChild(a, Path("r/a/2"), "2");
        model->AddChild(r, Path("r/b"), "b");
    }
    std::string Path(const std::string& relative) const { return dir / relative; }
    void Click(const std::string& relative) {
        FolderTreeItem* item = model->Find(Path(relative));
        ASSERT_TRUE(item) << relative;
        model->SetItemState(CFolderTreeModel::ClickedState(item->state), item);
    }
    // "r=F1 a=F1 1=0 2=1 b=1": the state of every item, in tree order.
    std::string States() const {
        std::string text;
        const std::function<void(const FolderTreeItem&)> add = [&](const FolderTreeItem& item) {
            char state[8];
            std::snprintf(state, sizeof state, "%X", item.state);
            text += (text.empty() ? "" : " ") + item.name + "=" + state;
            for (const auto& child : item.children)
                add(*child);
        };
        for (const auto& root : model->Roots())
            add(*root);
        return text;
    }
    // The store's nodes by path relative to the temporary folder.
    std::map<std::string, int> Nodes() const {
        std::map<std::string, int> nodes;
        for (const FolderSelectionNode& node : store.Nodes())
            nodes[std::filesystem::relative(node.path, dir.Path()).string()] = node.state;
        return nodes;
    }
    // "r/a(0) r/a/2(1)": the folder set, each folder with 1 when its sub-folders are included.
    std::string Set() const {
        std::string text;
        const std::unique_ptr<CFolderSet> set = BuildFolderSet(store);
        for (const FolderSetEntry& entry : *set)
            text += (text.empty() ? "" : " ") + std::filesystem::relative(entry.path, dir.Path()).string() +
                    "(" + std::to_string(entry.includeSubfolders) + ")";
        return text;
    }

    test_support::TempDir dir{"tree"};
    CFolderSelectionStore store{dir / "DudozIdovuz.ini"};
    std::unique_ptr<CFolderTreeModel> model;
};

TEST_F(FolderTreeClicks, ClickSequenceTable) {
    struct Step {
        const char* click;
        const char* states;
        std::map<std::string, int> nodes;
        const char* set;
    };
    // One sequence, step by step: select one sub-folder of an unselected folder, select the whole root,
    // deselect one of two sub-folders, select it again, deselect the root.
    const Step steps[] = {
        {"r/a/1", "r=F0 a=F0 1=1 2=0 b=0", {{"r", 0xF0}, {"r/a", 0xF0}, {"r/a/1", 1}}, "r/a/1(1)"},
        {"r", "r=1 a=1 1=1 2=1 b=1", {{"r", 1}}, "r(1)"},
        {"r/a/1",
         "r=F1 a=F1 1=0 2=1 b=1",
         {{"r", 0xF1}, {"r/a", 0xF1}, {"r/a/1", 0}},
         "r(0) r/a(0) r/a/2(1) r/b(1)"},
        {"r/a/1", "r=1 a=1 1=1 2=1 b=1", {{"r", 1}, {"r/a", 1}, {"r/a/1", 1}}, "r(1)"},
        {"r", "r=0 a=0 1=0 2=0 b=0", {{"r", 0}}, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click);
        Click(step.click);
        EXPECT_EQ(States(), step.states);
        EXPECT_EQ(Nodes(), step.nodes);
        EXPECT_EQ(Set(), step.set);
    }
}

// Items made later (an expanded folder read again) take their state from the store and their parent.
TEST_F(FolderTreeClicks, ItemsMadeAgainTakeTheirStatesFromTheStore) {
    Click("r");
    Click("r/a/1");
    ASSERT_TRUE(store.Save());
    CFolderSelectionStore reloaded(dir / "DudozIdovuz.ini");
    reloaded.Load();
    store = reloaded;
    Build();
    EXPECT_EQ(States(), "r=F1 a=F1 1=0 2=1 b=1");
}

TEST_F(FolderTreeClicks, ClickedStateTable) {
    const std::pair<std::uint8_t, std::uint8_t> table[] = {
        {kFolderNotImported, kFolderImported},        {kFolderImported, kFolderNotImported},
        {kFolderLoadedOnly, kFolderNotImported},      {kFolderPartialNotImported, kFolderImported},
        {kFolderPartialImported, kFolderNotImported}, {kFolderPartialLoadedOnly, kFolderNotImported},
    };
    for (const auto& [state, clicked] : table)
        EXPECT_EQ(CFolderTreeModel::ClickedState(state), clicked) << int(state);
}

TEST_F(FolderTreeClicks, ClearAllEmptiesTheStoreAndEveryItem) {
    Click("r/a");
    Click("r/b");
    model->ClearAll();
    EXPECT_EQ(States(), "r=0 a=0 1=0 2=0 b=0");
    EXPECT_TRUE(store.Nodes().empty());
}

}  // namespace
