// The save dialog of the image editor (template 103): the JPEG quality (60 to 95, 90 at first) with the
// photo's file size and the edited photo's estimated size, and where the result goes: over the photo, into
// the "_fixed" copy beside it, or into a new file that becomes a new medium. In the local library OK saves
// at once through the view; in the cloud library it only records the choice for the view's upload.
#pragma once

#include <optional>
#include <string>

#include "import/editor/EditSave.h"
#include "platform/ui/Afx.h"
#include "platform/ui/CustomDraw.h"

class CImgBlock;

// What the dialog saves through (the image edit view).
class IEditedPhotoSaver {
  public:
    virtual ~IEditedPhotoSaver() = default;
    // The edited full image, or null.
    virtual CImgBlock* EditedImage() = 0;
    // Writes the edited image (target empty: over the photo); true when saved.
    virtual bool SaveEdited(const std::string& target, bool newMedium, bool replace, int quality) = 0;
};

class CSaveEditedDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 103;
    static constexpr int kOverPhoto = 1001;
    static constexpr int kFixedCopy = 1002;
    static constexpr int kNewFile = 1003;
    static constexpr int kQualitySlider = 1005;
    static constexpr int kEstimateText = 1011;
    static constexpr int kFileSizeText = 1012;
    static constexpr int kQualityText = 1013;
    // Texts of the language module.
    static constexpr UINT kNewFileTitle = 12001;
    static constexpr UINT kJpegFilterName = 12002;
    static constexpr UINT kSaveText = 12003;
    static constexpr UINT kSaveFailed = 12004;
    static constexpr UINT kFileExists = 12005;
    static constexpr UINT kCopyFailed = 12006;
    static constexpr UINT kNoFileName = 12007;

    CSaveEditedDlg(CWnd* parent, IEditedPhotoSaver& saver, std::string photoPath, MediaFileType fileType,
                   int defaultChoice);

    // After OK: kSaveOverPhoto, kSaveFixedCopy or kSaveNewFile, and the quality.
    int Choice() const { return m_choice; }
    int Quality() const { return m_quality; }
    const std::string& CopyPath() const { return m_copyPath; }
    bool IsJpeg() const { return m_jpeg; }

  protected:
    // The new file's path from the save-file chooser; nullopt when cancelled, "" when no name was given.
    virtual std::optional<std::string> AskNewFileName();
    // A message box over the dialog; the button pressed.
    virtual int Ask(UINT textId, UINT flags);

    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnChoose(UINT id);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    // The quality slider is drawn as it draws itself.
    afx_msg void OnSliderCustomDraw(NMHDR*, LRESULT* result) { *result = CDRF_DODEFAULT; }
    DECLARE_MESSAGE_MAP()

  private:
    void SelectRadio(int id);
    void UpdateEstimate();
    // The local library's OK: saves for the checked radio; false keeps the dialog open.
    bool SaveChosen();
    bool SaveToNewFile();
    // Whether an existing target may be replaced (asked); sets replace.
    bool MayReplace(const std::string& path, bool* replace);
    bool Checked(int id) const;
    void SetText(int id, const std::string& text);

    IEditedPhotoSaver& m_saver;
    std::string m_photoPath;
    std::string m_copyPath;
    bool m_jpeg = false;
    bool m_cloud = false;
    int m_choice = kSaveNewFile;
    int m_quality = kSaveQualityDefault;
};
