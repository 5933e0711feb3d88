/*
 * Runs the modal dialog that settles which device source to import from, under what tag name and
 * into which folder, and leaves the answers in public members for the caller. OnInitDialog fills
 * the source combo, shows the default folder and sets up the name box. After that a new source
 * resets the move option, while a new name or folder recomputes the destination path. OnOK checks
 * the name, stores the folder, creates the directory and only then closes with IDOK. The caller
 * has to set cloudMode and tagLookup before the dialog opens, because they are read in
 * OnInitDialog.
 */
#include "import/device/ImportFromDeviceDlg.h"

#include <filesystem>

#include "core/services/PathUtils.h"
#include "import/dialogs/FolderChooserDialog.h"
#include "platform/base/MessageBox.h"
#include "shell/app/MyApp.h"
#include "shell/app/OptionConfig.h"
#include "shell/app/UIConfig.h"

BEGIN_MESSAGE_MAP(CIptFromDeviceDlg, CDialog)
ON_BN_CLICKED(CIptFromDeviceDlg::kBrowse, OnBrowse)
ON_CONTROL(CBN_SELCHANGE, CIptFromDeviceDlg::kSourceCombo, OnSourceChange)
ON_EN_CHANGE(CIptFromDeviceDlg::kTagName, OnTagNameChange)
END_MESSAGE_MAP()

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

void SetItemText(HWND dialog, int id, const std::string& text) {
    ::SetWindowTextA(::GetDlgItem(dialog, id), text.c_str());
}

std::string DefaultDestination() {
    std::string path;
    GetImportDestination(GetAppOptionConfig(), path);
    return path;
}

}  // namespace

CIptFromDeviceDlg::CIptFromDeviceDlg(CWnd* parent, std::vector<DeviceSource> sources, DeviceEventData event)
    : CDialog(kTemplate, parent), m_sources(std::move(sources)), m_event(std::move(event)) {}

// Returns a reference so that OnOK can write the new choice back through it. Without an
// application object or its UI settings, a static int holds the value until the process ends.
int& CIptFromDeviceDlg::RememberedMoveOption() {
    if (CMyApp* app = GetMyApp(); app && app->UIConfig()) return app->UIConfig()->m_importMoveFiles;
    static int withoutApp = 0;
    return withoutApp;
}

BOOL CIptFromDeviceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FillSources();
    if (cloudMode) SetItemText(m_hWnd, kSaveGroup, "Save and Upload");
    m_destinationFolder = DefaultDestination();
    SetItemText(m_hWnd, kDestination, m_destinationFolder);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    CreateTagNameEdit();
    // Selecting an entry from code sends no CBN_SELCHANGE, so the handler is called here to set
    // m_sourceIndex and the move check box for the preselected source.
    OnSourceChange();
    return FALSE;  // the focus is in the tag name
}

void CIptFromDeviceDlg::CreateTagNameEdit() {
    m_tagName.SubclassDlgItem(kTagName, this);
    m_tagName.SetLimitText(CDeviceTagNameEdit::kMaxLength);
    if (tagLookup) {
        m_tagName.SetLookup(tagLookup);
    } else {
        const bool cloud = cloudMode;
        // The flag is captured by value, so changing cloudMode later does not alter the
        // suggestions.
        m_tagName.SetLookup([cloud](const std::string& text) { return SearchLibraryTagNames(text, cloud); });
    }
    m_tagName.SetFocus();
}

void CIptFromDeviceDlg::FillSources() {
    m_combo.SubclassDlgItem(kSourceCombo, this);
    m_combo.ResetContent();
    std::string longest;
    for (const DeviceSource& source : m_sources) {
        m_combo.AddString(source.label.c_str());
        if (source.label.size() > longest.size()) longest = source.label;
    }
    m_combo.FitDroppedWidth(longest.c_str());
    m_combo.SetCurSel(PreselectSourceIndex(m_sources, m_event));
}

void CIptFromDeviceDlg::OnSourceChange() {
    const int selected = m_combo.GetCurSel();
    // A combo without a selection gives -1, which leaves the last valid index in place. With no
    // sources the index stays at -1 and the move option is disabled.
    if (selected != m_sourceIndex && selected >= 0 && selected < static_cast<int>(m_sources.size()))
        m_sourceIndex = selected;
    const bool writable = m_sourceIndex >= 0 && m_sources[static_cast<std::size_t>(m_sourceIndex)].Writable();
    // A source that is not writable shows the box unchecked without touching the remembered value:
    // with 1 remembered, going to such a source and back checks the box again.
    m_moveOption = writable ? RememberedMoveOption() : 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, kMoveOption), writable);
    ::SendMessageA(::GetDlgItem(m_hWnd, kMoveOption), BM_SETCHECK, m_moveOption ? BST_CHECKED : BST_UNCHECKED,
                   0);
}

std::string CIptFromDeviceDlg::TagName() const {
    return TrimBlanks(m_tagName.GetWindowText());
}

void CIptFromDeviceDlg::OnTagNameChange() {
    const std::string name = TagName();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !name.empty());
    UpdateDestination(&name);
}

void CIptFromDeviceDlg::UpdateDestination(const std::string* name) {
    const std::string typed = name ? *name : TagName();
    m_destinationPath = DeviceDestinationPath(m_destinationFolder, typed);
    SetItemText(m_hWnd, kDestination, m_destinationPath);
}

void CIptFromDeviceDlg::OnBrowse() {
    std::string chosen = chooseFolder
                             ? chooseFolder(m_destinationFolder)
                             : ChooseFolder(this, "Select the folder to import into", m_destinationFolder);
    // Trailing slashes go, but the root keeps its own: "/a/b//" becomes "/a/b" and "/" stays.
    while (chosen.size() > 1 && chosen.back() == '/')
        chosen.pop_back();
    // A cancelled chooser gives an empty string, which fails this test and leaves the folder as it
    // was.
    if (!IsFolder(chosen)) return;
    m_destinationFolder = chosen;
    UpdateDestination(nullptr);
}

void CIptFromDeviceDlg::OnOK() {
    const std::string name = TagName();
    if (name.empty()) {
        MessageBoxA(m_hWnd, "Please enter a tag name.", "Vistrelle", MB_OK);
        return;
    }
    // A folder that cannot be kept (missing, or on a removable drive) gives way to the default one.
    if (!SaveImportDestination(GetAppOptionConfig(), m_destinationFolder.c_str()))
        m_destinationFolder = DefaultDestination();
    m_destinationPath = DeviceDestinationPath(m_destinationFolder, name);
    if (!m_destinationFolder.empty() && !IsFolder(m_destinationPath))
        CreateDirectoryChain(m_destinationPath.c_str());
    // The disk is asked again after the creation, so a failure keeps the dialog open for another
    // name. A directory that was there already is accepted.
    if (m_destinationFolder.empty() || !IsFolder(m_destinationPath)) {
        MessageBoxA(m_hWnd, "Please enter a valid tag name.", "Vistrelle", MB_OK);
        return;
    }
    // Clicks on the check box have no handler, so its state is read only now.
    m_moveOption =
        ::SendMessageA(::GetDlgItem(m_hWnd, kMoveOption), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    RememberedMoveOption() = m_moveOption;
    EndDialog(IDOK);
}
