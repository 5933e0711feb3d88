/*
 * Runs the dialog in which the user ticks folders, and shows a picture from the folder at hand.
 * The dialog edits a store of its own and hands its result over through the INI file: OnOK saves
 * it, and RunImportFoldersDialog then loads the caller's store from there. Clicks and selection
 * changes arrive from the tree through two callbacks, and both end in ShowFolderPreview.
 */
#include "import/folders/ImportFoldersDlg.h"

#include "import/folders/FolderScan.h"
#include "shell/app/MediaFileTypes.h"

BEGIN_MESSAGE_MAP(CImportHDDlg, CDialog)
ON_BN_CLICKED(CImportHDDlg::kClearAll, OnClearAll)
END_MESSAGE_MAP()

std::string FirstMediaFile(const std::string& folder, bool* isPicture) {
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        if (!entry.isFile || !IsScannableEntry(entry)) continue;
        BOOL picture = FALSE;
        if (!IsSupportedMediaFile(entry.fullPath.c_str(), &picture)) continue;
        // The caller may pass null when the kind of file does not matter.
        if (isPicture) *isPicture = picture != FALSE;
        return entry.fullPath;
    }
    return {};
}

int RunImportFoldersDialog(CWnd* frame, CFolderSelectionStore& store, const MediaObjectMaker& mediaObjects) {
    CImportHDDlg dialog(frame, mediaObjects, store.IniPath());
    const int result = static_cast<int>(dialog.DoModal());
    // After Cancel the caller's store is not touched, since the ticks were made in the dialog's
    // own store.
    if (result == IDOK) store.Load();
    return result;
}

CImportHDDlg::CImportHDDlg(CWnd* parent, const MediaObjectMaker& mediaObjects, std::string storeFile)
    : CDialog(kTemplate, parent),
      m_store(storeFile.empty() ? CFolderSelectionStore() : CFolderSelectionStore(std::move(storeFile))),
      m_preview(FilePreviewLoader(mediaObjects)) {}

HWND CImportHDDlg::PathLabel() const {
    // The static under the tree has no id of its own: the first static below the tree's bottom.
    RECT tree{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, kTree), &tree);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        char className[32] = {};
        ::GetClassNameA(child, className, sizeof className);
        // Several controls can share the id -1, so class and position have to match as well. When
        // none does, the result is null and ShowFolderPreview leaves out the label.
        if (std::string(className) == "Static" && r.top >= tree.bottom && ::GetDlgCtrlID(child) == -1)
            return child;
    }
    return nullptr;
}

BOOL CImportHDDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The nodes must be loaded before the tree makes its items, which take their states from them.
    m_store.Load();
    // GetWindowRect gives screen coordinates but a child window is placed in its parent's client
    // area, hence the conversion of both corners. Without this control no preview window is made,
    // and ShowFolderPreview stops after the label.
    if (HWND place = ::GetDlgItem(m_hWnd, kPreviewPlace)) {
        RECT r{};
        ::GetWindowRect(place, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        m_preview.m_bkColour = ::GetSysColor(COLOR_BTNFACE);
        m_preview.Create("", WS_CHILD | WS_VISIBLE, r, this, static_cast<UINT>(-1));
    }
    m_tree.SubclassDlgItem(kTree, this);
    // The callbacks are set ahead of Init and SelectPath, so that a selection change during either
    // finds its handler.
    m_tree.onStateClick = [this](FolderTreeItem* item) { OnTreeClick(item); };
    m_tree.onSelChanged = [this](FolderTreeItem* item) { ShowFolderPreview(item); };
    m_tree.Init();
    // With nothing ticked there is no choice to confirm yet. The first click on a tick enables OK
    // for good, so unticking everything can be saved too.
    if (m_store.CountSelected() == 0) ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    m_tree.SelectPath(m_store.TreeSelPath());
    return TRUE;
}

void CImportHDDlg::OnTreeClick(FolderTreeItem* item) {
    m_tree.Model().SetItemState(CFolderTreeModel::ClickedState(item->state), item);
    // The whole tree is redrawn because a click can change ancestors and descendants along with
    // the item.
    m_tree.Invalidate();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), TRUE);
    ShowFolderPreview(item);
}

void CImportHDDlg::ShowFolderPreview(FolderTreeItem* item) {
    // A null item stands for no selection and empties both label and preview.
    m_shownPath = item ? item->path : std::string();
    if (HWND label = PathLabel()) ::SetWindowTextA(label, m_shownPath.c_str());
    if (!m_preview.m_hWnd) return;
    bool picture = false;
    const std::string file = item ? FirstMediaFile(item->path, &picture) : std::string();
    // Only the first media file counts: if that is a video, the preview stays empty even when
    // pictures follow it.
    if (!file.empty() && picture) {
        m_preview.m_margin = 4;
        m_preview.SetText(file.c_str());
    } else {
        m_preview.SetText(nullptr);  // a video or nothing: no picture
    }
}

void CImportHDDlg::OnClearAll() {
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    m_tree.ClearAll();
    SetCursor(previous);
}

void CImportHDDlg::OnOK() {
    // With no folder selected the path remembered earlier is kept.
    if (const std::string path = m_tree.GetSelectedPath(); !path.empty()) m_store.SetTreeSelPath(path);
    // Saving has to come before EndDialog, because the caller reads the file as soon as DoModal
    // returns.
    m_store.Save();
    EndDialog(IDOK);
}
