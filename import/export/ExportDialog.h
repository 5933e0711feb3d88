// The export dialog (template 1023): to a removable drive or into a new folder under a base folder, the
// sub-folder's name, pictures at original size or reduced, videos as files or as still pictures. The
// settings are read from Option.ini when it is made and written back when it goes, confirmed or not.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/export/ExportNameEdit.h"
#include "import/export/ExportRun.h"
#include "import/export/ExportSettings.h"
#include "platform/devices/RemovableVolumes.h"
#include "platform/ui/Afx.h"

class CExportDialog : public CDialog {
  public:
    static constexpr UINT kTemplate = 1023;
    static constexpr int kDestination = 2006;
    static constexpr int kBrowse = 2033;
    static constexpr int kToDrive = 2036;
    static constexpr int kToFolder = 2037;
    static constexpr int kOriginalSize = 2040;
    static constexpr int kReducedSize = 2041;
    static constexpr int kVideoStills = 2042;
    static constexpr int kVideoFiles = 2043;
    static constexpr int kName = 2045;
    static constexpr int kSizeCombo = 2046;
    static constexpr int kDriveCombo = 2048;

    // `drives`: the removable volumes now (ListRemovableVolumes); `selectionTagName` names the sub-folder.
    CExportDialog(CWnd* parent, const std::string& selectionTagName, std::string iniPath,
                  std::vector<platform::devices::RemovableVolume> drives);

    // The folder chooser of the Browse button (given the base folder, returns the chosen one or "");
    // CFolderChooserDialog when not set.
    std::function<std::string(const std::string&)> chooseFolder;

    // After the dialog: where the media go ("" when a drive export has no drive) and how.
    std::string Destination() const;
    ExportOptions Options() const;
    const ExportSettings& Settings() const { return m_settings; }
    bool ToDrive() const { return m_settings.location == 1; }
    // The entries of the drive list (writable removable volumes).
    const std::vector<std::string>& DriveRoots() const { return m_driveRoots; }

  protected:
    // The cloud library's dialog (template 1024): the destination only, its base folder WebExportPath.
    struct CloudMedia {};
    CExportDialog(CloudMedia, CWnd* parent, const std::string& selectionTagName, std::string iniPath,
                  std::vector<platform::devices::RemovableVolume> drives);

    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    afx_msg void OnBrowse();
    afx_msg void OnToDrive() { SetLocation(1); }
    afx_msg void OnToFolder() { SetLocation(0); }
    afx_msg void OnOriginalSize() { SetImageSize(1); }
    afx_msg void OnReducedSize() { SetImageSize(0); }
    // The radios of the template are not automatic: each click sets the checks of its pair.
    afx_msg void OnVideoStills() { SetMovieSet(1); }
    afx_msg void OnVideoFiles() { SetMovieSet(0); }
    afx_msg void OnSizeChange();
    DECLARE_MESSAGE_MAP()

  private:
    CExportDialog(UINT templateId, bool cloud, CWnd* parent, const std::string& selectionTagName,
                  std::string iniPath, std::vector<platform::devices::RemovableVolume> drives);
    // The base folder of this dialog's exports (ExportPath, or WebExportPath for cloud media).
    std::string& BaseFolder() { return m_cloud ? m_settings.webExportPath : m_settings.exportPath; }
    void FillDrives();
    void FillSizes();
    void SetLocation(int location);
    void SetImageSize(int imageSize);
    // Only the checks: MovieSet is read from them when the dialog goes.
    void SetMovieSet(int movieSet);
    void ComposeDestination();
    void Check(int id, bool checked);
    bool Checked(int id) const;
    void Enable(int id, bool enabled);

    bool m_cloud = false;
    std::string m_iniPath;
    ExportSettings m_settings;
    std::string m_name;
    std::string m_destination;
    std::vector<platform::devices::RemovableVolume> m_volumes;
    std::vector<std::string> m_driveRoots;
    int m_driveIndex = -1;
    CExportNameEdit m_nameEdit;
};

// The export dialog of the cloud library's media (template 1024): where to, without the size and video
// options; the cloud export window fetches and writes the files.
class CWebExportDialog : public CExportDialog {
  public:
    static constexpr UINT kTemplate = 1024;
    CWebExportDialog(CWnd* parent, const std::string& selectionTagName, std::string iniPath,
                     std::vector<platform::devices::RemovableVolume> drives)
        : CExportDialog(CloudMedia{}, parent, selectionTagName, std::move(iniPath), std::move(drives)) {}
};
