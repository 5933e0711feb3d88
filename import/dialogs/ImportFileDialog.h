// The import-files chooser: the folders and media files of one folder in a list with a multiple selection,
// the file-name box, a preview of the chosen file and the selection count. Its import button gives a file
// list and a folder set (each selected folder with its sub-folders), which the caller takes.
#pragma once

#include <memory>
#include <string>

#include "import/dialogs/ChooserList.h"
#include "import/dialogs/ImportFileSelection.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"
#include "shell/app/MediaImages.h"
#include "shell/skin/GraphStatic.h"
#include "shell/skin/PreviewStatic.h"

class CImportFileDialog : public CDialog {
  public:
    static constexpr UINT kTemplate = 1003;
    static constexpr UINT kImportButton = 1101;
    static constexpr UINT kList = 1121;
    static constexpr UINT kUpButton = 1090;
    static constexpr UINT kFolderText = 1091;
    static constexpr UINT kFileNameBox = 1148;

    // The initial folder: Option.ini [Import] FileSelPath, or the documents folder when it is empty or gone,
    // or the home folder when that is missing too. The preview shows files through the maker's media objects.
    CImportFileDialog(CWnd* parent, const MediaObjectMaker& mediaObjects);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Shows another folder in the list.
    void OpenFolder(const std::string& folder);
    // The import button: collects the results and ends the dialog with IDOK when there are any.
    void OnImportButton();

    // The results, taken by the caller after IDOK (null when nothing was chosen).
    std::unique_ptr<ImportFileList> TakeFiles() { return std::move(m_files); }
    std::unique_ptr<CFolderSet> TakeFolders() { return std::move(m_folders); }

    CChooserList& List() { return m_list; }
    std::string CountText() const { return m_count.GetWindowText(); }
    const std::string& PreviewPath() const { return m_previewPath; }
    bool ImportEnabled() const { return m_importButton.m_hWnd && m_importButton.IsWindowEnabled(); }

  protected:
    afx_msg void OnUp();
    afx_msg void OnImportCommand() { OnImportButton(); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

  private:
    ImportFileSelectionInput SelectionInput() const;
    // The path typed into the file-name box (a name joined to the folder shown, "~" the home folder); empty
    // when the box holds nothing typed or only the names the list's selection put there.
    std::string TypedPath() const;
    void SetItemText(UINT id, const std::string& text);
    void OnSelectionChange();
    void UpdateButtons();
    void UpdateSelectionInfo();

    std::string m_initialFolder;
    CChooserList m_list;
    CButton m_importButton;
    CPreviewStatic m_preview;
    CGraphStatic m_previewLabel;
    CGraphStatic m_count;
    std::string m_previewPath;
    std::unique_ptr<ImportFileList> m_files;
    std::unique_ptr<CFolderSet> m_folders;
};
