// The items of the import-from-folders tree and their selection states, apart from the control that draws
// them: a click on an item's state image toggles the folder, its sub-folders follow, its ancestors become
// partial or full again, and the folder selection store keeps what differs from the inherited state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/folders/FolderSelectionStore.h"

struct FolderTreeItem {
    std::string path;  // the folder; no trailing "/" (the root "/" keeps its slash)
    std::string name;  // what the tree shows
    std::uint8_t state = kFolderNotImported;
    FolderTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<FolderTreeItem>> children;
    bool expanded = false;

    bool IsPartial() const { return state >= kFolderPartialNotImported; }
};

class CFolderTreeModel {
  public:
    explicit CFolderTreeModel(CFolderSelectionStore& store) : m_store(store) {}

    // Adds a root item (a drive or a special folder) or a sub-folder item; its state comes from the store
    // (EffectiveStatus).
    FolderTreeItem* AddRoot(const std::string& path, const std::string& name);
    FolderTreeItem* AddChild(FolderTreeItem* parent, const std::string& path, const std::string& name);
    // Forgets the item's children (a collapsed item is read from the disk again when expanded).
    static void RemoveChildren(FolderTreeItem* item);

    // The state a click on the item's state image gives: not imported -> imported, anything else -> not.
    static std::uint8_t ClickedState(std::uint8_t current);
    // Gives the item the state, records it in the store, carries it up to the ancestors and down to the
    // descendants (whose nodes the store forgets).
    void SetItemState(std::uint8_t state, FolderTreeItem* item);
    // Empties the store and gives every item state 0.
    void ClearAll();

    const std::vector<std::unique_ptr<FolderTreeItem>>& Roots() const { return m_roots; }
    // The item of that path among the items made so far, or null.
    FolderTreeItem* Find(const std::string& path) const;

  private:
    void UpdateParentState(std::uint8_t state, FolderTreeItem* parent);

    CFolderSelectionStore& m_store;
    std::vector<std::unique_ptr<FolderTreeItem>> m_roots;
};
