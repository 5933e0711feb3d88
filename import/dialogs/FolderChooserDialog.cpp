/*
 * Lets the user walk through the folders in a modal dialog and hands back the one chosen. The list
 * sends its notices to OnCommand, which opens the folder they ask for through OpenFolder, as the
 * Up button does. OnOK then combines the folder shown with the selected row.
 */
#include "import/dialogs/FolderChooserDialog.h"

#include "import/dialogs/FolderChoice.h"

BEGIN_MESSAGE_MAP(CFolderChooserDialog, CDialog)
ON_BN_CLICKED(CFolderChooserDialog::kUpButton, OnUp)
END_MESSAGE_MAP()

CFolderChooserDialog::CFolderChooserDialog(CWnd* parent, std::string title, const std::string& preselected)
    : CDialog(kTemplate, parent),
      m_title(std::move(title)),
      m_initialFolder(InitialChooserFolder(preselected)) {}

BOOL CFolderChooserDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_title.empty()) SetWindowText(m_title.c_str());
    // Has to come before OpenFolder, because the list applies this filter while it reads the
    // folder.
    m_list.SetFoldersOnly(true);
    m_list.Create(CRect(12, 44, 428, 348), this, kList);
    OpenFolder(m_initialFolder);
    m_list.SetFocus();
    return FALSE;
}

void CFolderChooserDialog::OpenFolder(const std::string& folder) {
    m_list.ShowFolder(folder);
    if (CWnd* text = GetDlgItem(static_cast<int>(kFolderText))) text->SetWindowText(folder.c_str());
}

void CFolderChooserDialog::OnUp() {
    const std::string parent = m_list.ParentFolder();
    if (!parent.empty()) OpenFolder(parent);
}

BOOL CFolderChooserDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kList) {
        if (HIWORD(wParam) == CChooserList::kOpenFolder) {
            const std::string folder = m_list.FolderToOpen();
            // The path is empty at the root, where Backspace has nowhere to go.
            if (!folder.empty()) OpenFolder(folder);
        }
        // Selection notices end here too; the selection is read only in OnOK.
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CFolderChooserDialog::OnOK() {
    m_chosen = ChosenFolder(m_list.Folder(), m_list.SelectedNames());
    CDialog::OnOK();
}

std::string ChooseFolder(CWnd* parent, const std::string& title, const std::string& preselected) {
    CFolderChooserDialog dialog(parent, title, preselected);
    // Cancelling gives an empty string, so callers must test for it.
    return dialog.DoModal() == IDOK ? dialog.Chosen() : std::string();
}
