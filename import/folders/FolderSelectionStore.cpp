/*
 * Keeps the ticked folders as a flat list of path and state, moves that list to and from the INI
 * file, and turns it into the set of folders to scan. Load fills the list from the numbered Node
 * sections, and Save writes them anew. A folder without a node takes its state from its parent
 * through EffectiveStatus, and BuildFolderSet applies the same rule on disk: sub-folders of a
 * partly imported folder that have no node are looked up and entered.
 */
#include "import/folders/FolderSelectionStore.h"

#include <algorithm>
#include <string_view>

#include "import/folders/FolderPaths.h"
#include "import/folders/FolderScan.h"
#include "import/folders/FolderSet.h"
#include "import/folders/TreeTopFolders.h"
#include "platform/base/Folders.h"
#include "platform/base/IniDocument.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "shell/app/AppFolders.h"

namespace {

constexpr const char* kIniName = "DudozIdovuz.ini";
constexpr const char* kMainSection = "Main";

std::string ReadProfileText(const char* section, const char* key, const std::string& file) {
    // Paths have no fixed limit here; a value longer than the buffer is read again with room for it.
    std::string value(4096, '\0');
    for (;;) {
        // A value that does not fit is cut to the buffer size less one. With 4096 bytes a result
        // of 4095 therefore asks for another round with 8192; at 1 MiB the loop ends whatever came
        // back.
        const DWORD got = GetPrivateProfileStringA(section, key, "", value.data(),
                                                   static_cast<DWORD>(value.size()), file.c_str());
        if (got + 1 < value.size() || value.size() >= (1u << 20)) {
            value.resize(got);
            return value;
        }
        value.resize(value.size() * 2);
    }
}

std::string NodeSection(int index) {
    return "Node" + std::to_string(index);
}

}  // namespace

bool IsKnownFolderState(unsigned state) {
    // Accepts 0 to 2 and 0xF0 to 0xF2; values between or above these ranges are refused.
    return state <= kFolderLoadedOnly ||
           (state >= kFolderPartialNotImported && state <= kFolderPartialLoadedOnly);
}

std::uint8_t BaseFolderState(std::uint8_t state) {
    // The sum wraps in eight bits: 0xF1 + 16 is 0x101, kept as 1. State 1 gives 17, which is above
    // 2, so the state comes back as it was.
    const auto base = static_cast<std::uint8_t>(state + 16);
    return base <= kFolderLoadedOnly ? base : state;
}

void CFolderSelectionStore::EnsureIniPath() {
    // A path given to the constructor is kept; otherwise the default is looked up on first need,
    // and IniPath() is empty until then.
    if (m_iniPath.empty()) m_iniPath = GetIniPath(kIniName, true, true);
}

void CFolderSelectionStore::Load() {
    EnsureIniPath();
    LoadTreeSelPath();
    LoadNodes();
}

void CFolderSelectionStore::LoadTreeSelPath() {
    EnsureIniPath();
    m_treeSelPath = ReadProfileText(kMainSection, "TreeSelPath", m_iniPath);
    // A remembered folder that has since gone is replaced by the documents folder.
    if (m_treeSelPath.empty() || !PathFileExistsA(m_treeSelPath.c_str())) {
        m_treeSelPath = platform::SpecialFolder(CSIDL_PERSONAL);
    }
}

void CFolderSelectionStore::LoadNodes() {
    EnsureIniPath();
    const int total = static_cast<int>(GetPrivateProfileIntA(kMainSection, "Total", 0, m_iniPath.c_str()));
    for (int i = 0; i < total; ++i) {
        const std::string section = NodeSection(i);
        const std::string path = ReadProfileText(section.c_str(), "Path", m_iniPath);
        const unsigned state = GetPrivateProfileIntA(section.c_str(), "Status", 0, m_iniPath.c_str()) & 0xFFu;
        // Folders that no longer exist are passed over, so the next Save drops their sections. If
        // two sections name the same path, SetNode lets the later state win.
        if (!path.empty() && PathFileExistsA(path.c_str()) && IsKnownFolderState(state)) {
            SetNode(path, static_cast<std::uint8_t>(state));
        }
    }
}

bool CFolderSelectionStore::Save() {
    EnsureIniPath();
    // Starting from an empty document keeps Node sections of an earlier, longer list out of the
    // new file.
    auto ini = platform::IniDocument::Parse("");
    ini.Set(kMainSection, "TreeSelPath", m_treeSelPath);
    ini.Set(kMainSection, "Total", std::to_string(m_nodes.size()));
    int written = 0;
    for (const auto& node : m_nodes) {
        // A path with a line break cannot be one INI value; it is not kept.
        if (node.path.find_first_of("\r\n") != std::string::npos) continue;
        // The number rises only for nodes that are written, because LoadNodes reads Node0 up to
        // Total - 1 without gaps. Three nodes with the second one skipped give Node0, Node1 and a
        // Total of 2.
        const std::string section = NodeSection(written++);
        ini.Set(section, "Path", node.path);
        ini.Set(section, "Status", std::to_string(node.state));
    }
    ini.Set(kMainSection, "Total", std::to_string(written));
    // The text is complete by now, so only its serialising and the replacement of the file happen
    // under the two locks.
    const std::lock_guard guard(platform::IniFileLock());
    const platform::FolderLock folderLock(m_iniPath);
    return platform::ReplaceFileContent(m_iniPath, ini.Serialize());
}

FolderSelectionNode* CFolderSelectionStore::FindNode(const std::string& path) {
    const auto found =
        std::find_if(m_nodes.begin(), m_nodes.end(), [&](const auto& node) { return node.path == path; });
    // The pointer leads into the vector: adding or removing a node can make it invalid, so it must
    // not be kept across SetNode or RemoveNode.
    return found == m_nodes.end() ? nullptr : &*found;
}

const FolderSelectionNode* CFolderSelectionStore::FindNode(const std::string& path) const {
    return const_cast<CFolderSelectionStore*>(this)->FindNode(path);
}

void CFolderSelectionStore::SetNode(const std::string& path, std::uint8_t state) {
    if (auto* node = FindNode(path)) {
        node->state = state;
    } else {
        m_nodes.push_back({state, path});
    }
}

void CFolderSelectionStore::RemoveNode(const std::string& path) {
    const auto found =
        std::find_if(m_nodes.begin(), m_nodes.end(), [&](const auto& node) { return node.path == path; });
    if (found != m_nodes.end()) m_nodes.erase(found);
}

void CFolderSelectionStore::RemoveNodesUnder(const std::string& path) {
    std::erase_if(m_nodes, [&](const FolderSelectionNode& node) {
        // Tree top folders have items of their own at the top of the tree, so a change to a folder
        // that contains them on disk leaves their nodes alone.
        return IsBelowFolder(node.path, path) && !IsTreeTopFolder(node.path);
    });
}

int CFolderSelectionStore::CountSelected() const {
    // Bit 0 is set in 1 and 0xF1, so a folder in state 0xF0 is not counted, though folders below
    // it may be.
    return static_cast<int>(std::count_if(m_nodes.begin(), m_nodes.end(),
                                          [](const auto& node) { return (node.state & 1) != 0; }));
}

std::uint8_t EffectiveStatus(const std::string& path, const CFolderSelectionStore& store, bool hasParent,
                             std::uint8_t parentState) {
    // The folder's own node wins over anything inherited. Without one, a parent in state 0xF1
    // gives 1 and a parent in state 0xF0 gives 0.
    if (const auto* node = store.FindNode(path)) return node->state;
    if (!hasParent) return kFolderNotImported;
    return BaseFolderState(parentState);
}

void AddUnlistedSubfolders(const std::string& folder, const CFolderSelectionStore& store, CFolderSet& set) {
    for (const auto& entry : ListFolderEntries(folder)) {
        if (!entry.isFolder || !IsScannableEntry(entry)) continue;
        // A folder with a node speaks for itself: BuildFolderSet enters it from its own state or
        // leaves it out.
        if (store.FindNode(entry.fullPath)) continue;
        set.Insert({entry.fullPath, 1});
    }
}

std::unique_ptr<CFolderSet> BuildFolderSet(const CFolderSelectionStore& store) {
    auto set = std::make_unique<CFolderSet>();
    for (const auto& node : store.Nodes()) {
        if ((node.state & 1) == 0) continue;
        const bool partial = node.state >= kFolderPartialNotImported;
        // With "/a" in 0xF1, "/a/b" in 0 and "/a/c" without a node, the set gets "/a" alone and
        // "/a/c" with its sub-folders; "/a/b" stays out.
        if (partial) AddUnlistedSubfolders(node.path, store, *set);
        set->Insert({node.path, partial ? 0 : 1});
    }
    // A node can still lie below a folder taken whole, such as a tree top folder that
    // RemoveNodesUnder kept; without this step it would be in the set twice over.
    set->RemoveCoveredFolders();
    return set;
}
