// The folder tree of the import-from-folders dialog: the desktop and documents folders and the fixed drives
// (USB disks and removable drives left out), filled lazily as folders are expanded. Each row shows an
// expander, the folder's selection state and its name; a click on the state toggles the folder (through the
// model of FolderTreeModel.h), a click on the name selects it. The window layer has no system tree view, so
// the control draws its rows itself on the placeholder window of the dialog template.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/folders/FolderTreeModel.h"
#include "platform/ui/Afx.h"

class CDirTreeCtrl : public CWnd {
  public:
    static constexpr int kRowHeight = 20;
    static constexpr int kIndent = 16;
    static constexpr int kStateWidth = 16;

    explicit CDirTreeCtrl(CFolderSelectionStore& store);

    // Builds the roots: the desktop and documents folders (recorded as the tree's top folders) and the
    // fixed drives that are not on USB. 0 when the drive list cannot be had.
    int Init();
    // The roots given instead of the system's (tests).
    void InitWithRoots(const std::vector<std::string>& roots);

    // Expands or collapses an item; expanding reads its sub-folders from the disk again.
    void Expand(FolderTreeItem* item);
    void Collapse(FolderTreeItem* item);
    // Expands the path's folders from its root down (itself too) and selects it; false when some folder is
    // missing.
    bool SelectPath(const std::string& path);
    FolderTreeItem* Selected() const { return m_selected; }
    std::string GetSelectedPath() const { return m_selected ? m_selected->path : std::string(); }
    void ClearAll();
    CFolderTreeModel& Model() { return *m_model; }

    // Where a point falls: the item and whether on its state image.
    struct Hit {
        FolderTreeItem* item = nullptr;
        bool onExpander = false;
        bool onState = false;
    };
    Hit HitTest(POINT point) const;
    // The client rectangle of an item's row, of its expander and of its state image (empty when the item is
    // not shown).
    RECT RowRect(const FolderTreeItem* item) const;
    RECT ExpanderRect(const FolderTreeItem* item) const;
    RECT StateRect(const FolderTreeItem* item) const;

    // Told of a click on an item's state image and of a new selection.
    std::function<void(FolderTreeItem*)> onStateClick;
    std::function<void(FolderTreeItem*)> onSelChanged;

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

  private:
    struct Row {
        FolderTreeItem* item;
        int depth;
    };
    std::vector<Row> VisibleRows() const;
    void Select(FolderTreeItem* item);
    void AddRoot(const std::string& path, const std::string& name);
    static bool HasSubfolders(const std::string& path);
    void DrawState(HDC dc, const RECT& box, std::uint8_t state) const;
    static int ExpanderLeft(int depth) { return 4 + depth * kIndent; }
    static int StateLeft(int depth) { return ExpanderLeft(depth) + kIndent; }

    CFolderSelectionStore& m_store;
    std::unique_ptr<CFolderTreeModel> m_model;
    std::vector<const FolderTreeItem*> m_withChildren;  // items known to have sub-folders
    FolderTreeItem* m_selected = nullptr;
    int m_topRow = 0;
};
