/*
 * Carries a click on one folder through the tree and into the selection store. SetItemState
 * changes the item, records it, then lets UpdateParentState walk up to the root while
 * SetSubtreeState walks down. New items get their state from the store and their parent, so items
 * may be made late, when a folder is expanded, and still show the right tick.
 */
#include "import/folders/FolderTreeModel.h"

namespace {

void SetSubtreeState(FolderTreeItem& item, std::uint8_t state) {
    for (auto& child : item.children) {
        child->state = state;
        SetSubtreeState(*child, state);
    }
}

FolderTreeItem* FindIn(const std::vector<std::unique_ptr<FolderTreeItem>>& items, const std::string& path) {
    for (const auto& item : items) {
        if (item->path == path) return item.get();
        if (FolderTreeItem* found = FindIn(item->children, path)) return found;
    }
    return nullptr;
}

}  // namespace

FolderTreeItem* CFolderTreeModel::AddRoot(const std::string& path, const std::string& name) {
    auto item = std::make_unique<FolderTreeItem>();
    item->path = path;
    item->name = name;
    item->state = EffectiveStatus(path, m_store, false, kFolderNotImported);
    // The vector holds owning pointers, so the item stays at its address when more are added, and
    // the returned pointer remains usable.
    m_roots.push_back(std::move(item));
    return m_roots.back().get();
}

FolderTreeItem* CFolderTreeModel::AddChild(FolderTreeItem* parent, const std::string& path,
                                           const std::string& name) {
    auto item = std::make_unique<FolderTreeItem>();
    item->path = path;
    item->name = name;
    item->parent = parent;
    // The parent must not be null and must already have its state, because the child may inherit
    // it.
    item->state = EffectiveStatus(path, m_store, true, parent->state);
    parent->children.push_back(std::move(item));
    return parent->children.back().get();
}

void CFolderTreeModel::RemoveChildren(FolderTreeItem* item) {
    // Frees the whole branch; pointers to items in it must not be used afterwards.
    item->children.clear();
}

std::uint8_t CFolderTreeModel::ClickedState(std::uint8_t current) {
    // States 0 and 0xF0 become 1; states 1, 2, 0xF1 and 0xF2 become 0.
    return BaseFolderState(current) == kFolderNotImported ? kFolderImported : kFolderNotImported;
}

void CFolderTreeModel::SetItemState(std::uint8_t state, FolderTreeItem* item) {
    item->state = state;
    // This has to come before UpdateParentState, which may change the parent's state compared
    // here. A partial parent counts as different: state 1 below 0xF1 gets a node.
    if (FolderSelectionNode* node = m_store.FindNode(item->path)) {
        node->state = state;
    } else if (!item->parent || item->parent->state != state) {
        m_store.SetNode(item->path, state);
    }
    if (item->parent) UpdateParentState(state, item->parent);
    SetSubtreeState(*item, state);
    m_store.RemoveNodesUnder(item->path);
}

// The clicked state travels up: a parent whose children all have it again takes it whole; a parent with
// children that differ becomes partial (and stays partial).
void CFolderTreeModel::UpdateParentState(std::uint8_t state, FolderTreeItem* parent) {
    // Say "/a" and its two children are in state 1. Setting one child to 0 makes "/a" 0xF1;
    // setting it back to 1 leaves no child that differs, and the base state is 1 too, so "/a"
    // returns to 1. If "/a" starts at 0, ticking all its children only makes it 0xF0, since its
    // own files are still not chosen.
    for (; parent; parent = parent->parent) {
        bool childDiffers = false;
        for (const auto& child : parent->children)
            childDiffers = childDiffers || child->state != state;
        if (!childDiffers && BaseFolderState(parent->state) == state) {
            parent->state = state;
            if (state != kFolderNotImported)
                m_store.SetNode(parent->path, state);
            else
                m_store.RemoveNode(parent->path);
        } else if (!parent->IsPartial()) {
            // Done only for a state that is not partial yet; adding 0xF0 to 0xF1 would wrap to
            // 0xE1, which is no known state.
            parent->state = static_cast<std::uint8_t>(parent->state + kFolderPartialNotImported);
            m_store.SetNode(parent->path, parent->state);
        }
    }
}

void CFolderTreeModel::ClearAll() {
    // The argument refers to the very node being removed. That holds because RemoveNode has
    // finished comparing paths before it erases.
    while (!m_store.Nodes().empty())
        m_store.RemoveNode(m_store.Nodes().front().path);
    for (auto& root : m_roots) {
        root->state = kFolderNotImported;
        SetSubtreeState(*root, kFolderNotImported);
    }
}

FolderTreeItem* CFolderTreeModel::Find(const std::string& path) const {
    return FindIn(m_roots, path);
}
