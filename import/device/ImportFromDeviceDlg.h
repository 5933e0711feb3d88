// The import-from-device dialog (template 1021): the user picks the source, types the tag name the media
// get (they are copied into a folder of that name, which the library turns into their tag), may change the
// destination folder and may ask for the media to be taken off the device.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/device/DeviceSource.h"
#include "import/device/DeviceSourceChoice.h"
#include "import/device/DeviceTagNameEdit.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"
#include "shell/skin/GraphCombo.h"

class CIptFromDeviceDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1021;
    static constexpr int kSourceCombo = 2057;
    static constexpr int kTagName = 2006;
    static constexpr int kDestination = 2032;
    static constexpr int kBrowse = 2033;
    static constexpr int kMoveOption = 2035;
    static constexpr int kSaveGroup = 2067;

    // The sources come from the device worker (its Sources()).
    CIptFromDeviceDlg(CWnd* parent, std::vector<DeviceSource> sources, DeviceEventData event);

    // The folder chooser of the Browse button (given the current folder, returns the chosen one or "");
    // CFolderChooserDialog when not set.
    std::function<std::string(const std::string&)> chooseFolder;
    // The cloud library is shown: the group box reads "Save and Upload", and the tag names suggested are
    // the cloud library's.
    bool cloudMode = false;
    // The tag names suggested for a text (default: SearchLibraryTagNames of the library shown).
    CAutoCompleteEdit::Lookup tagLookup;

    // What the caller reads after IDOK.
    int m_sourceIndex = -1;
    std::string m_destinationFolder;
    std::string m_destinationPath;
    int m_moveOption = 0;

    // The move option offered to the next writable source, for the rest of the run.
    static int& RememberedMoveOption();

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnBrowse();
    afx_msg void OnSourceChange();
    afx_msg void OnTagNameChange();
    DECLARE_MESSAGE_MAP()

  private:
    void FillSources();
    void CreateTagNameEdit();
    // With null, the name is read from the box.
    void UpdateDestination(const std::string* name);
    std::string TagName() const;

    std::vector<DeviceSource> m_sources;
    DeviceEventData m_event;
    CGraphCombo m_combo;
    CDeviceTagNameEdit m_tagName;
};
