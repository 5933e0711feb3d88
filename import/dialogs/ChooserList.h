// The list of the import-files chooser: the folders and media files of one folder, folders first, with a
// multiple selection (click, Ctrl+click, Shift+click, Ctrl+A). It tells its parent of a changed selection
// (WM_COMMAND with kSelectionChanged) and of a folder to open (kOpenFolder, double click or Enter).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"

class CChooserList : public CWnd {
  public:
    static constexpr UINT kSelectionChanged = 1;
    static constexpr UINT kOpenFolder = 2;
    static constexpr int kRowHeight = 20;

    struct Row {
        std::string name;
        bool folder = false;
    };

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Lists only folders from now on (the folder chooser).
    void SetFoldersOnly(bool foldersOnly) { m_foldersOnly = foldersOnly; }
    // Lists the folder: its sub-folders, then the files the import takes (hidden entries left out).
    void ShowFolder(const std::string& folder);
    const std::string& Folder() const { return m_folder; }
    const std::vector<Row>& Rows() const { return m_rows; }
    // Names of the selected rows in list order.
    std::vector<std::string> SelectedNames() const;
    std::vector<std::string> SelectedFileNames() const;
    bool HasSelection() const { return !m_selected.empty(); }
    // The row the last click or key named (for Enter and double click).
    int FocusRow() const { return m_focus; }
    // The folder a kOpenFolder notice asks for: the focus row's folder, else the parent folder.
    std::string FolderToOpen() const;
    // The folder above the one shown ("" at the root).
    std::string ParentFolder() const;
    // Selection by program (tests and keyboard): selects exactly the rows, or adds to the selection.
    void SelectRows(const std::vector<int>& rows, bool add);

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

  private:
    int RowAt(CPoint point) const;
    int VisibleRows() const;
    void Notify(UINT code);
    void ScrollTo(int row);

    std::string m_folder;
    std::vector<Row> m_rows;
    std::set<int> m_selected;
    int m_focus = -1;
    int m_anchor = -1;
    int m_top = 0;
    bool m_foldersOnly = false;
};
