// The import-from-folders dialog (template 1001): the folder tree with the folders' selection states, a
// preview of the selected folder's first picture, Clear all, and OK, which saves the choice to the folder
// selection store (the caller then builds the folder set from it).
#pragma once

#include <string>

#include "import/folders/DirTreeCtrl.h"
#include "import/folders/FolderSelectionStore.h"
#include "platform/ui/Afx.h"
#include "shell/app/MediaImages.h"
#include "shell/skin/PreviewStatic.h"

// The first file of the folder itself (no sub-folders), in listing order, that the import takes; "" when
// there is none. `isPicture` tells a picture from a video.
std::string FirstMediaFile(const std::string& folder, bool* isPicture);

// The frame's command 16112 asks through this (registered with the import commands): runs the dialog over
// the frame and, after OK, reloads `store` with the choice the dialog saved. The preview's media objects come
// from the maker.
int RunImportFoldersDialog(CWnd* frame, CFolderSelectionStore& store, const MediaObjectMaker& mediaObjects);

class CImportHDDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1001;
    static constexpr int kTree = 2001;
    static constexpr int kClearAll = 2002;
    static constexpr int kPreviewPlace = 2004;
    static constexpr int kPreviewSize = 128;

    // The store reads and writes this file (the default store file when empty); the preview shows files
    // through the maker's media objects.
    CImportHDDlg(CWnd* parent, const MediaObjectMaker& mediaObjects, std::string storeFile = {});

    CDirTreeCtrl& Tree() { return m_tree; }
    CFolderSelectionStore& Store() { return m_store; }
    CPreviewStatic& Preview() { return m_preview; }
    // The path shown under the tree.
    const std::string& ShownPath() const { return m_shownPath; }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnClearAll();
    DECLARE_MESSAGE_MAP()

  private:
    void OnTreeClick(FolderTreeItem* item);
    void ShowFolderPreview(FolderTreeItem* item);
    HWND PathLabel() const;

    CFolderSelectionStore m_store;
    CDirTreeCtrl m_tree{m_store};
    CPreviewStatic m_preview;
    std::string m_shownPath;
};
