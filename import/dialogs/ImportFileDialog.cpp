/*
 * Shows one folder in a list, copies the names of the selected files into an edit box, and turns
 * the list and box together into a file list and a folder set for the caller. A list change runs
 * through OnSelectionChange, which writes the box first, because the buttons, the count and the
 * preview are then worked out from the box text. The dialog ends with IDOK in two ways: the import
 * button, which collects the selection, and OK on a typed path of an existing file. OK on a folder
 * only moves the list there. Both successful ends store the file's folder in the ini file, where
 * the constructor reads it next time.
 */
#include "import/dialogs/ImportFileDialog.h"

#include "import/folders/FolderPaths.h"
#include "platform/base/Folders.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/base/Resources.h"
#include "shell/app/AppFolders.h"

namespace {

constexpr UINT kImportText = 105;
constexpr UINT kPreviewText = 106;
constexpr UINT kInitialCountText = 107;
constexpr const char* kImportSection = "Import";
constexpr const char* kFileSelPathKey = "FileSelPath";

// LoadStringA returns the number of characters copied, so a missing string and an empty one both
// give the fallback. Text beyond 511 characters is cut to fit the buffer.
std::string ResourceText(UINT id, const char* fallback) {
    char text[512] = {};
    return LoadStringA(AfxGetResourceHandle(), id, text, sizeof(text)) > 0 ? text : fallback;
}

std::string OptionIni() {
    return GetIniPath("Option.ini", true, true);
}

// The names as the file-name box shows them: one name plain, several each in double quotes.
std::string FileNameBoxText(const std::vector<std::string>& names) {
    // A single name must stay without quotes: TypedPath compares the box with it to recognise a
    // selection, and a box without quotes is later read as one whole name, spaces included. Two
    // files give "a.jpg" "b.jpg", and no files give an empty text.
    if (names.size() == 1) return names.front();
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "\"" : " \"") + name + "\"";
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CImportFileDialog, CDialog)
ON_COMMAND(CImportFileDialog::kUpButton, OnUp)
ON_COMMAND(CImportFileDialog::kImportButton, OnImportCommand)
END_MESSAGE_MAP()

CImportFileDialog::CImportFileDialog(CWnd* parent, const MediaObjectMaker& mediaObjects)
    : CDialog(kTemplate, parent), m_preview(FilePreviewLoader(mediaObjects)) {
    char folder[4096] = {};
    GetPrivateProfileStringA(kImportSection, kFileSelPathKey, "", folder, sizeof(folder),
                             OptionIni().c_str());
    m_initialFolder = folder;
    // The stored folder may have been removed since it was saved, so it has to exist now, not just
    // be set.
    if (m_initialFolder.empty() || !PathIsDirectoryA(m_initialFolder.c_str())) {
        m_initialFolder = platform::SpecialFolder(CSIDL_PERSONAL);
    }
    // A home without a documents folder: the chooser starts in the home folder rather than in nothing.
    if (m_initialFolder.empty() || !PathIsDirectoryA(m_initialFolder.c_str())) {
        m_initialFolder = platform::HomeFolder();
    }
}

BOOL CImportFileDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The import button is made in code, so it does not get the template's font by itself. The
    // dialog's own font is fetched here and handed to it below.
    const HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    m_list.Create(CRect(12, 44, 472, 384), this, kList);
    const int x = 484;
    m_previewLabel.Create(ResourceText(kPreviewText, "Preview").c_str(), this, CRect(x, 44, x + 80, 60));
    m_preview.Create("", WS_CHILD | WS_VISIBLE, CRect(x + 6, 64, x + 6 + 128, 64 + 128), this, 0xFFFF);
    m_count.Create(ResourceText(kInitialCountText, "").c_str(), this, CRect(x, 300, x + 132, 332));
    m_count.m_format = DT_WORDBREAK;
    m_importButton.Create(ResourceText(kImportText, "Import").c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                          CRect(x, 340, x + 132, 365), this, kImportButton);
    if (font) {
        m_importButton.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    // This comes after all the controls are created, since opening a folder ends in writing the
    // count, the preview and the button state.
    OpenFolder(m_initialFolder);
    m_list.SetFocus();
    // FALSE tells the dialog manager that the focus has been placed already; with TRUE it would
    // move it away from the list to its default control.
    return FALSE;
}

// The list has to change first: OnSelectionChange reads the folder and the selection back from it,
// not from the argument.
void CImportFileDialog::OpenFolder(const std::string& folder) {
    m_list.ShowFolder(folder);
    SetItemText(kFolderText, folder);
    OnSelectionChange();
}

void CImportFileDialog::SetItemText(UINT id, const std::string& text) {
    if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->SetWindowText(text.c_str());
}

// An empty parent means there is nothing above the folder shown, and the list stays as it is.
void CImportFileDialog::OnUp() {
    const std::string parent = m_list.ParentFolder();
    if (!parent.empty()) OpenFolder(parent);
}

BOOL CImportFileDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Typing re-evaluates only the buttons. The count and preview keep their state until the
    // list's selection changes, and as UpdateButtons does not write to the box, this cannot loop.
    if (LOWORD(wParam) == kFileNameBox && HIWORD(wParam) == EN_CHANGE) {
        UpdateButtons();
        return TRUE;
    }
    // Notifications from the list end here, including codes that are not acted on; they do not
    // reach the base class.
    if (LOWORD(wParam) == kList) {
        if (HIWORD(wParam) == CChooserList::kSelectionChanged) {
            OnSelectionChange();
        } else if (HIWORD(wParam) == CChooserList::kOpenFolder) {
            const std::string folder = m_list.FolderToOpen();
            if (!folder.empty()) OpenFolder(folder);
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Gathers the state of the controls into plain data, so that CollectSelection can work without a
// window. If the box is missing, its text stays empty and no file names result.
ImportFileSelectionInput CImportFileDialog::SelectionInput() const {
    ImportFileSelectionInput input;
    input.folder = m_list.Folder();
    input.selectedItems = m_list.SelectedNames();
    if (const CWnd* box = GetDlgItem(static_cast<int>(kFileNameBox)))
        input.fileNameBox = box->GetWindowText();
    input.previousPreview = m_previewPath;
    return input;
}

void CImportFileDialog::OnSelectionChange() {
    // OpenFolder is public and can run without a window; there are no child controls to update
    // then.
    if (!m_hWnd) return;
    // The box is written before the two updates because both read it: UpdateButtons through
    // TypedPath, UpdateSelectionInfo through SelectionInput.
    SetItemText(kFileNameBox, FileNameBoxText(m_list.SelectedFileNames()));
    UpdateButtons();
    UpdateSelectionInfo();
}

std::string CImportFileDialog::TypedPath() const {
    const CWnd* box = GetDlgItem(static_cast<int>(kFileNameBox));
    std::string text = box ? box->GetWindowText() : std::string();
    // Only blanks at the two ends are dropped; those inside a name belong to it.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    // The names the list's selection put there are no typed path.
    const auto files = m_list.SelectedFileNames();
    // A double quote marks the text of a multiple selection, so any text holding one counts as not
    // typed. A single selected file is recognised by its name matching the box exactly, after the
    // trimming above.
    if (text.empty() || text.find('"') != std::string::npos || (files.size() == 1 && files.front() == text))
        return {};
    // The rfind at position 0 is a "starts with" test. "~/Pictures" becomes the home folder plus
    // "/Pictures", while "~abc" is left alone and taken as a name in the folder shown.
    if (text == "~" || text.rfind("~/", 0) == 0) text = platform::HomeFolder() + text.substr(1);
    // Trailing slashes go, so "/a/b//" becomes "/a/b"; the size test keeps the root "/" from
    // becoming empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text.front() == '/' ? text : JoinFolderPath(m_list.Folder(), text);
}

void CImportFileDialog::UpdateButtons() {
    // The button has no window until OnInitDialog creates it. Its state follows the list's
    // selection alone, so a typed path enables Open but not Import.
    if (m_importButton.m_hWnd) m_importButton.EnableWindow(m_list.HasSelection());
    // Open enters a folder: exactly one selected item that is a folder, or a path typed into the box.
    const auto names = m_list.SelectedNames();
    // One selected item with no selected file among the selection must be a folder. OnOK repeats
    // this test, and the two have to agree or Open would be enabled without effect.
    const bool oneFolder = names.size() == 1 && m_list.SelectedFileNames().empty();
    if (CWnd* open = GetDlgItem(IDOK)) open->EnableWindow(oneFolder || !TypedPath().empty());
}

void CImportFileDialog::UpdateSelectionInfo() {
    // With false only the counts and the preview path are worked out; no file list or folder set
    // is built for a mere selection change.
    const ImportFileSelection selection = CollectSelection(SelectionInput(), false);
    if (selection.clearFileNameBox) SetItemText(kFileNameBox, "");
    m_count.SetWindowText(SelectionCountText(selection).c_str());
    m_previewLabel.ShowWindow(selection.fileCount > 0 ? SW_SHOW : SW_HIDE);
    // The preview is set again only when its path differs, so adding files to a selection whose
    // previewed file is still named does not load it anew.
    if (selection.previewPath != m_previewPath) {
        m_previewPath = selection.previewPath;
        m_preview.SetText(m_previewPath.empty() ? nullptr : m_previewPath.c_str());
    }
}

void CImportFileDialog::OnImportButton() {
    ImportFileSelection selection = CollectSelection(SelectionInput(), true);
    // Earlier results are replaced before the check below, so each press reflects the present
    // selection.
    m_files = std::move(selection.files);
    m_folders = std::move(selection.folders);
    // The folder remembered is that of the first file. A selection of folders alone leaves the
    // stored value unchanged.
    if (m_files && !m_files->empty()) {
        WritePrivateProfileStringA(kImportSection, kFileSelPathKey, ParentFolderOf(m_files->front()).c_str(),
                                   OptionIni().c_str());
    }
    // Both results may be null, when the list shows no folder, or present but empty; either way
    // the dialog stays open.
    const bool nothing = (!m_files || m_files->empty()) && (!m_folders || m_folders->Empty());
    if (nothing) return;
    EndDialog(IDOK);
}

// The base OnOK is not called, so Enter or Open closes the dialog only when a typed file is found.
void CImportFileDialog::OnOK() {
    // A typed path: a folder is opened, a file is imported, anything else is said to be missing.
    if (const std::string typed = TypedPath(); !typed.empty()) {
        if (PathIsDirectoryA(typed.c_str())) {
            OpenFolder(typed);
        } else if (PathFileExistsA(typed.c_str())) {
            m_files = std::make_unique<ImportFileList>(ImportFileList{typed});
            // The caller gets just the typed file, with a null folder set.
            m_folders.reset();
            WritePrivateProfileStringA(kImportSection, kFileSelPathKey, ParentFolderOf(typed).c_str(),
                                       OptionIni().c_str());
            EndDialog(IDOK);
        } else {
            const std::string text = "\"" + typed + "\" cannot be found.";
            MessageBoxA(m_hWnd, text.c_str(), "Import files", MB_OK | MB_ICONWARNING);
        }
        return;
    }
    // Without a typed path, OK enters a single selected folder. With a selected file, several
    // items or none, nothing happens and the dialog stays open.
    const auto names = m_list.SelectedNames();
    if (names.size() == 1 && m_list.SelectedFileNames().empty()) {
        OpenFolder(JoinFolderPath(m_list.Folder(), names.front()));
    }
}

// Dropping the results first makes TakeFiles and TakeFolders give null after a cancel.
void CImportFileDialog::OnCancel() {
    m_files.reset();
    m_folders.reset();
    CDialog::OnCancel();
}
