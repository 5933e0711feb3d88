// The folders the user ticked in the import-from-folders tree, kept between runs in DudozIdovuz.ini. Only
// folders whose state differs from what they would inherit from their parent have a node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFolderSet;

// Folder states. Bit 0: the folder's own files are imported. A partial state is its base state + 0xF0.
inline constexpr std::uint8_t kFolderNotImported = 0;
inline constexpr std::uint8_t kFolderImported = 1;    // with all its sub-folders
inline constexpr std::uint8_t kFolderLoadedOnly = 2;  // accepted when loaded, never made by the tree
inline constexpr std::uint8_t kFolderPartialNotImported = 0xF0;
inline constexpr std::uint8_t kFolderPartialImported = 0xF1;
inline constexpr std::uint8_t kFolderPartialLoadedOnly = 0xF2;

// True for the six states above.
bool IsKnownFolderState(unsigned state);
// The base state of a partial state (0xF1 gives 1); other states are returned unchanged.
std::uint8_t BaseFolderState(std::uint8_t state);

struct FolderSelectionNode {
    std::uint8_t state = kFolderNotImported;
    std::string path;  // no trailing "/"
};

class CFolderSelectionStore {
  public:
    // The store reads and writes DudozIdovuz.ini in the common data folder; tests name another file.
    CFolderSelectionStore() = default;
    explicit CFolderSelectionStore(std::string iniPath) : m_iniPath(std::move(iniPath)) {}

    // Loads the tree selection path and the nodes; a missing or unreadable file gives an empty store.
    void Load();
    // Rewrites the file whole from the store; false when it could not be written (the old file stays).
    bool Save();

    void LoadTreeSelPath();
    void LoadNodes();

    // The node with exactly that path, or null.
    FolderSelectionNode* FindNode(const std::string& path);
    const FolderSelectionNode* FindNode(const std::string& path) const;
    // Sets the node's state, or appends a new node.
    void SetNode(const std::string& path, std::uint8_t state);
    // Removes the node with exactly that path; the following nodes move down one place.
    void RemoveNode(const std::string& path);
    // Removes the nodes of the folders below the path (the tree's desktop and documents folders stay).
    void RemoveNodesUnder(const std::string& path);
    // The number of nodes with bit 0 set.
    int CountSelected() const;

    const std::vector<FolderSelectionNode>& Nodes() const { return m_nodes; }
    const std::string& TreeSelPath() const { return m_treeSelPath; }
    void SetTreeSelPath(std::string path) { m_treeSelPath = std::move(path); }
    const std::string& IniPath() const { return m_iniPath; }

  private:
    void EnsureIniPath();

    std::string m_iniPath;
    std::vector<FolderSelectionNode> m_nodes;
    std::string m_treeSelPath;
};

// The state a new tree item starts with: its node's state, else 0 without a parent, else the parent's state
// (a partial parent gives its base state).
std::uint8_t EffectiveStatus(const std::string& path, const CFolderSelectionStore& store, bool hasParent,
                             std::uint8_t parentState);

// The folders to scan for the stored choice: a folder in state 1 with its sub-folders; a partial folder
// (0xF1) without them, plus each of its sub-folders that has no node of its own, with theirs.
std::unique_ptr<CFolderSet> BuildFolderSet(const CFolderSelectionStore& store);

// Enters the sub-folders of `folder` that have no node in the store, each with its sub-folders.
void AddUnlistedSubfolders(const std::string& folder, const CFolderSelectionStore& store, CFolderSet& set);
