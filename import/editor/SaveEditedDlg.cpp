/*
 * Asks for a JPEG quality and a destination, and in the local library does not close with OK until
 * the save has succeeded. OnOK passes the checked radio to SaveChosen, which asks about existing
 * files through MayReplace and then writes through IEditedPhotoSaver. The radio buttons hold the
 * current pick; m_choice changes only once a save has worked or, in the cloud library, when OK is
 * pressed. A refusal, cancellation or failure returns false and leaves the dialog open for another
 * try.
 */
#include "import/editor/SaveEditedDlg.h"

#include <filesystem>

#include "browse/WaitCursor.h"
#include "media/files/jpeg/FileJPEG.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/SaveFileChooser.h"
#include "platform/ui/Trackbar.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinStrings.h"

namespace fs = std::filesystem;

namespace {

// How far one arrow key press moves the quality slider.
constexpr int kQualityStep = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CSaveEditedDlg, CDialog)
ON_COMMAND_RANGE(CSaveEditedDlg::kOverPhoto, CSaveEditedDlg::kNewFile, OnChoose)
ON_WM_HSCROLL()
ON_NOTIFY(NM_CUSTOMDRAW, CSaveEditedDlg::kQualitySlider, OnSliderCustomDraw)
END_MESSAGE_MAP()

CSaveEditedDlg::CSaveEditedDlg(CWnd* parent, IEditedPhotoSaver& saver, std::string photoPath,
                               MediaFileType fileType, int defaultChoice)
    : CDialog(kTemplate, parent),
      m_saver(saver),
      m_photoPath(std::move(photoPath)),
      m_copyPath(FixedCopyPath(m_photoPath)),
      m_jpeg(IsJpegPhoto(m_photoPath, fileType)),
      m_choice(InitialSaveChoice(defaultChoice, m_jpeg)) {}

BOOL CSaveEditedDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Read once and before SelectRadio, which depends on it, so that the whole dialog follows one
    // mode.
    m_cloud = IsCloudLibraryShown();
    // The range is set before the position, because a trackbar holds its position to the range it
    // has at that moment.
    if (HWND slider = ::GetDlgItem(m_hWnd, kQualitySlider)) {
        ::SendMessageA(slider, TBM_SETLINESIZE, 0, kQualityStep);
        ::SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELPARAM(kSaveQualityMin, kSaveQualityMax));
        ::SendMessageA(slider, TBM_SETPOS, TRUE, m_quality);
        ::SendMessageA(slider, TBM_CLEARSEL, FALSE, 0);
        ::SendMessageA(slider, TBM_CLEARTICS, FALSE, 0);
    }
    // The cloud branch of OnOK knows only the other two destinations.
    if (m_cloud)
        if (CWnd* copy = GetDlgItem(kFixedCopy)) copy->ShowWindow(SW_HIDE);
    std::error_code error;
    // The overload with an error code does not throw. On failure it returns the largest unsigned
    // value, so the error is tested and 0 is shown instead.
    const auto size = fs::file_size(m_photoPath, error);
    SetText(kFileSizeText, KilobyteText(error ? 0 : static_cast<std::int64_t>(size)));
    SetText(kQualityText, std::to_string(m_quality));
    UpdateEstimate();
    if (!m_jpeg)
        if (CWnd* over = GetDlgItem(kOverPhoto)) over->EnableWindow(FALSE);
    // The choice is used as an offset from 1001, so the choice constants must stay in the order of
    // the radio ids.
    SelectRadio(kOverPhoto + m_choice);
    return TRUE;
}

void CSaveEditedDlg::SetText(int id, const std::string& text) {
    ::SetWindowTextA(::GetDlgItem(m_hWnd, id), text.c_str());
}

bool CSaveEditedDlg::Checked(int id) const {
    return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
}

void CSaveEditedDlg::OnChoose(UINT id) {
    SelectRadio(static_cast<int>(id));
}

// Clears all three radios before checking one. When overwriting is refused for a photo that is not
// a JPEG, none stays checked and the button's text is left alone.
void CSaveEditedDlg::SelectRadio(int id) {
    for (int radio = kOverPhoto; radio <= kNewFile; ++radio)
        ::CheckDlgButton(m_hWnd, radio, BST_UNCHECKED);
    // A photo that is not a JPEG cannot be saved over.
    if (id == kOverPhoto && !m_jpeg) return;
    ::CheckDlgButton(m_hWnd, id, BST_CHECKED);
    // In the cloud library OK does not write a file here, so the button keeps its own text.
    if (m_cloud) return;
    // The button names what comes next: a new file leads to the file chooser first, the other two
    // save directly. A text that cannot be loaded leaves the label as it was.
    const std::string text = LoadSkinString(static_cast<int>(id == kNewFile ? kNewFileTitle : kSaveText));
    if (!text.empty()) SetText(IDOK, text);
}

void CSaveEditedDlg::OnHScroll(UINT code, UINT, CScrollBar* bar) {
    // Trackbars report through the scroll message, which has a null bar when it comes from the
    // window's own scroll bar.
    if (!bar || ::GetDlgCtrlID(bar->m_hWnd) != kQualitySlider) return;
    // The position is asked of the slider, since the message carries it only for thumb movements
    // and not for keys or clicks on the track.
    m_quality = static_cast<int>(::SendMessageA(bar->m_hWnd, TBM_GETPOS, 0, 0));
    SetText(kQualityText, std::to_string(m_quality));
    // Encoding the whole picture takes a while: only once the slider is let go.
    if (code == TB_ENDTRACK) UpdateEstimate();
}

// The image stays the saver's and is not freed here. Without an image the estimate is blank.
void CSaveEditedDlg::UpdateEstimate() {
    CWaitCursorScope wait;
    CImgBlock* image = m_saver.EditedImage();
    SetText(kEstimateText, image ? KilobyteText(GetJpegEncodedSize(image, m_quality)) : std::string());
}

int CSaveEditedDlg::Ask(UINT textId, UINT flags) {
    const std::string text = LoadSkinString(static_cast<int>(textId));
    return MessageBoxA(m_hWnd, text.c_str(), "Vistrelle", flags);
}

// The base class's OnOK is not called, as it would close the dialog even after a failed save.
void CSaveEditedDlg::OnOK() {
    if (m_cloud) {
        // The view saves and uploads after the dialog.
        if (Checked(kOverPhoto)) m_choice = kSaveOverPhoto;
        if (Checked(kNewFile)) m_choice = kSaveNewFile;
        EndDialog(IDOK);
        return;
    }
    if (SaveChosen()) EndDialog(IDOK);
}

// Returns true with replace false for a free path, and true with replace true after a Yes.
// Anything but Yes returns false, and nothing is written.
bool CSaveEditedDlg::MayReplace(const std::string& path, bool* replace) {
    *replace = false;
    if (!SaveTargetExists(path)) return true;
    if (Ask(kFileExists, MB_YESNO | MB_ICONWARNING) != IDYES) return false;
    *replace = true;
    return true;
}

bool CSaveEditedDlg::SaveChosen() {
    if (Checked(kOverPhoto)) {
        // The empty target stands for the photo itself; choosing this radio counts as consent, so
        // no question about replacing follows.
        if (!m_saver.SaveEdited(std::string(), false, false, m_quality)) {
            Ask(kSaveFailed, MB_OK | MB_ICONERROR);
            return false;
        }
        m_choice = kSaveOverPhoto;
        return true;
    }
    if (Checked(kFixedCopy)) {
        bool replace = false;
        if (!MayReplace(m_copyPath, &replace)) return false;
        // The first flag is false because the copy is not to become a new medium; SaveToNewFile
        // passes true.
        if (!m_saver.SaveEdited(m_copyPath, false, replace, m_quality)) {
            Ask(kCopyFailed, MB_OK | MB_ICONERROR);
            return false;
        }
        m_choice = kSaveFixedCopy;
        return true;
    }
    if (Checked(kNewFile)) return SaveToNewFile();
    return false;
}

// A cancelled chooser ends silently, while an empty name gets a message.
bool CSaveEditedDlg::SaveToNewFile() {
    const std::optional<std::string> path = AskNewFileName();
    if (!path) return false;
    if (path->empty()) {
        Ask(kNoFileName, MB_OK | MB_ICONWARNING);
        return false;
    }
    bool replace = false;
    if (!MayReplace(*path, &replace)) return false;
    // Repaints what the chooser had covered, as no paint messages are handled during the save.
    UpdateWindow();
    // Mouse input stays with this dialog during the save. The capture is released before a message
    // box can appear, and the inner block ends the wait cursor by then too.
    SetCapture();
    bool saved = false;
    {
        CWaitCursorScope wait;
        saved = m_saver.SaveEdited(*path, true, replace, m_quality);
    }
    ReleaseCapture();
    if (!saved) {
        Ask(kSaveFailed, MB_OK | MB_ICONERROR);
        return false;
    }
    m_choice = kSaveNewFile;
    return true;
}

std::optional<std::string> CSaveEditedDlg::AskNewFileName() {
    const std::string name = LoadSkinString(static_cast<int>(kJpegFilterName)) + " (*.jpg;)";
    // The filter is a list of pairs with a NUL after each part and one more at the end. The NULs
    // are appended as characters because a literal would be cut at the first one.
    std::string filter = name + '\0' + "*.jpg;" + '\0' + '\0';
    char file[260] = {};
    const std::string proposal = NewFileProposal(m_photoPath);
    // copy adds no terminator. At most 259 characters go into the zeroed buffer of 260, so the
    // last byte remains the NUL.
    proposal.copy(file, sizeof file - 1);
    // Folder, title and filter are named locals because the structure holds only pointers to them
    // during the call.
    const std::string folder = fs::path(m_photoPath).parent_path().string();
    const std::string title = LoadSkinString(static_cast<int>(kNewFileTitle));
    OPENFILENAMEA ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = "jpg";
    // The chooser's own overwrite prompt is not requested; MayReplace asks that question, so the
    // user sees it once.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (GetSaveFileNameA(&ofn)) return std::string(file);
    // The chooser returns FALSE for a cancel and for an error alike. Only the invalid name error
    // becomes the empty string; the rest counts as cancelled.
    if (CommDlgExtendedError() == FNERR_INVALIDFILENAME) return std::string();
    return std::nullopt;
}
