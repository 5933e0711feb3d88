/*
 * Keeps the export choices in m_settings while the dialog is open and recomposes the destination
 * when the name or the base folder changes. Clicks update the settings and the dependent controls
 * together, except the video choice, which is read from its radios at the end. The controls can
 * still be read during WM_DESTROY, so OnDestroy collects what remains and saves. Destination and
 * Options then work from members alone, after the window has gone.
 */
#include "import/export/ExportDialog.h"

#include <filesystem>

#include "import/dialogs/FolderChooserDialog.h"
#include "import/export/ExportNames.h"

BEGIN_MESSAGE_MAP(CExportDialog, CDialog)
ON_WM_DESTROY()
ON_BN_CLICKED(CExportDialog::kBrowse, OnBrowse)
ON_BN_CLICKED(CExportDialog::kToDrive, OnToDrive)
ON_BN_CLICKED(CExportDialog::kToFolder, OnToFolder)
ON_BN_CLICKED(CExportDialog::kOriginalSize, OnOriginalSize)
ON_BN_CLICKED(CExportDialog::kReducedSize, OnReducedSize)
ON_BN_CLICKED(CExportDialog::kVideoStills, OnVideoStills)
ON_BN_CLICKED(CExportDialog::kVideoFiles, OnVideoFiles)
ON_CONTROL(CBN_SELCHANGE, CExportDialog::kSizeCombo, OnSizeChange)
END_MESSAGE_MAP()

namespace {

constexpr const char* kBrowseTitle = "Select destination folder for exported medias";

std::string WithoutTrailingSlash(std::string path) {
    // Stops at one character, so the root "/" stays as it is while "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

CExportDialog::CExportDialog(CWnd* parent, const std::string& selectionTagName, std::string iniPath,
                             std::vector<platform::devices::RemovableVolume> drives)
    : CExportDialog(kTemplate, false, parent, selectionTagName, std::move(iniPath), std::move(drives)) {}

CExportDialog::CExportDialog(CloudMedia, CWnd* parent, const std::string& selectionTagName,
                             std::string iniPath, std::vector<platform::devices::RemovableVolume> drives)
    : CExportDialog(CWebExportDialog::kTemplate, true, parent, selectionTagName, std::move(iniPath),
                    std::move(drives)) {}

// Members are initialised in declaration order, so m_cloud and m_iniPath are ready before the
// settings are loaded, and the settings before BaseFolder reads them for the first destination.
CExportDialog::CExportDialog(UINT templateId, bool cloud, CWnd* parent, const std::string& selectionTagName,
                             std::string iniPath, std::vector<platform::devices::RemovableVolume> drives)
    : CDialog(templateId, parent),
      m_cloud(cloud),
      m_iniPath(std::move(iniPath)),
      m_settings(LoadExportSettings(m_iniPath)),
      m_name(ExportFolderName(selectionTagName)),
      m_volumes(std::move(drives)) {
    m_destination = ComposeExportDestination(BaseFolder(), m_name);
}

BOOL CExportDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_nameEdit.SubclassDlgItem(kName, this);
    m_nameEdit.SetLimitText(static_cast<UINT>(kExportNameLimit));
    m_nameEdit.SetWindowText(m_name.c_str());
    m_nameEdit.SetSel(static_cast<int>(m_name.size()), static_cast<int>(m_name.size()));
    m_nameEdit.onChange = [this](int code) {
        // Losing the focus leaves the text as it was, so it needs no new destination.
        if (code != CExportNameEdit::kFocusLost) ComposeDestination();
    };
    // The drives come before SetLocation, which needs m_driveRoots to know whether the drive
    // choice is possible.
    FillDrives();
    SetLocation(m_settings.location);
    if (!m_cloud) {
        FillSizes();
        SetImageSize(m_settings.imageSize);
        SetMovieSet(m_settings.movieSet);
    }
    ComposeDestination();
    return TRUE;
}

void CExportDialog::FillDrives() {
    const HWND combo = ::GetDlgItem(m_hWnd, kDriveCombo);
    std::string readOnly;
    for (const auto& volume : m_volumes) {
        if (volume.cdrom) continue;
        if (!volume.writable) {
            if (readOnly.empty()) readOnly = volume.root + " Read-only";
            continue;
        }
        // Roots are collected in the order their entries are added, because OnDestroy uses the
        // combo's selection as an index into m_driveRoots.
        m_driveRoots.push_back(volume.root);
        ::SendMessageA(combo, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>((volume.root + " (Removable Drive)").c_str()));
    }
    // Without a writable volume the combo shows one entry for display only: the first read-only
    // volume, or None. It has no root behind it, so the index becomes -1.
    if (m_driveRoots.empty()) {
        ::SendMessageA(combo, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(readOnly.empty() ? "None" : readOnly.c_str()));
        Enable(kToDrive, false);
        Enable(kDriveCombo, false);
        m_settings.location = 0;
    }
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    m_driveIndex = m_driveRoots.empty() ? -1 : 0;
}

void CExportDialog::FillSizes() {
    const HWND combo = ::GetDlgItem(m_hWnd, kSizeCombo);
    // A stored width missing from the list leaves -1, which clears the combo's selection; imgWidth
    // keeps its value until the user picks an entry.
    int selected = -1;
    for (std::size_t i = 0; i < kExportWidths.size(); ++i) {
        ::SendMessageA(combo, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(ExportWidthLabel(kExportWidths[i]).c_str()));
        if (kExportWidths[i] == m_settings.imgWidth) selected = static_cast<int>(i);
    }
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void CExportDialog::SetLocation(int location) {
    // Refuses a drive export with no drive, so a location of 1 falls back to the folder.
    if (location == 1 && m_driveRoots.empty()) location = 0;
    m_settings.location = location;
    Check(kToDrive, location == 1);
    Check(kToFolder, location != 1);
    Enable(kDestination, location != 1);
    Enable(kBrowse, location != 1);
}

void CExportDialog::SetImageSize(int imageSize) {
    m_settings.imageSize = imageSize;
    Check(kOriginalSize, imageSize == 1);
    Check(kReducedSize, imageSize != 1);
    Enable(kSizeCombo, imageSize != 1);
}

void CExportDialog::SetMovieSet(int movieSet) {
    Check(kVideoStills, movieSet == 1);
    Check(kVideoFiles, movieSet != 1);
}

void CExportDialog::OnSizeChange() {
    const auto selected =
        static_cast<int>(::SendMessageA(::GetDlgItem(m_hWnd, kSizeCombo), CB_GETCURSEL, 0, 0));
    if (selected >= 0 && selected < static_cast<int>(kExportWidths.size()))
        m_settings.imgWidth = kExportWidths[static_cast<std::size_t>(selected)];
}

void CExportDialog::ComposeDestination() {
    // Before the edit is subclassed there is no text to read, and m_name keeps its earlier value.
    if (m_nameEdit.m_hWnd) m_name = CleanExportName(m_nameEdit.GetWindowText());
    m_destination = ComposeExportDestination(BaseFolder(), m_name);
    const HWND edit = ::GetDlgItem(m_hWnd, kDestination);
    ::SetWindowTextA(edit, m_destination.c_str());
    const auto end = static_cast<WPARAM>(m_destination.size());
    ::SendMessageA(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
}

void CExportDialog::OnBrowse() {
    const std::string chosen = WithoutTrailingSlash(
        chooseFolder ? chooseFolder(BaseFolder()) : ChooseFolder(this, kBrowseTitle, BaseFolder()));
    std::error_code ignored;
    if (chosen.empty() || !std::filesystem::is_directory(chosen, ignored)) return;
    // BaseFolder returns a reference, so this changes exportPath or webExportPath in the settings
    // that OnDestroy saves.
    BaseFolder() = chosen;
    ComposeDestination();
}

void CExportDialog::OnDestroy() {
    ComposeDestination();
    // A cloud dialog skips this, so its stored movieSet is not overwritten from radios it does not
    // set up.
    if (!m_cloud) m_settings.movieSet = Checked(kVideoStills) ? 1 : 0;
    const auto drive =
        static_cast<int>(::SendMessageA(::GetDlgItem(m_hWnd, kDriveCombo), CB_GETCURSEL, 0, 0));
    // The None or read-only entry has selection 0 but no root, and so becomes -1.
    m_driveIndex = drive >= 0 && drive < static_cast<int>(m_driveRoots.size()) ? drive : -1;
    SaveExportSettings(m_iniPath, m_settings);
    CDialog::OnDestroy();
}

std::string CExportDialog::Destination() const {
    if (!ToDrive()) return m_destination;
    if (m_driveIndex < 0) return {};
    // Uses the root chosen in the combo instead of the base folder: root /media/usb and name Trip
    // give /media/usb/Trip.
    return ComposeExportDestination(m_driveRoots[static_cast<std::size_t>(m_driveIndex)], m_name);
}

ExportOptions CExportDialog::Options() const {
    // Order matters in this brace list: original size, width, videos as stills.
    return {m_settings.imageSize == 1, m_settings.imgWidth, m_settings.movieSet == 1};
}

void CExportDialog::Check(int id, bool checked) {
    ::SendMessageA(::GetDlgItem(m_hWnd, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CExportDialog::Checked(int id) const {
    return ::SendMessageA(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CExportDialog::Enable(int id, bool enabled) {
    ::EnableWindow(::GetDlgItem(m_hWnd, id), enabled);
}
