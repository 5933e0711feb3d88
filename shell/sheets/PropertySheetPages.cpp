/*
 * Shows the properties of one medium on a general page and, where details can be had, a second
 * page. For local media the sheet's constructor and the pages' OnInitDialog do all the work. In
 * the cloud library the second page starts empty, and its first activation sends a metadata
 * request while a modal busy popup runs. Window messages from the popup and the request then end
 * that loop, and the rows are added afterwards. The sheet holds the context and EXIF data that the
 * pages refer to.
 */
#include "shell/sheets/PropertySheetPages.h"

#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "media/files/MediaFileType.h"
#include "media/files/exif/ExifInfo.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/ListView.h"
#include "shell/popups/TipPopupWnd.h"

namespace {

constexpr int kNameStatic = 2029;
constexpr int kGeneralList = 2031;
constexpr int kMoreList = 2028;
constexpr int kExifTextEdit = 2006;
constexpr std::size_t kAllTagsTextSize = 4096;
constexpr std::size_t kPhotoMetadataCount = 3;  // a cloud JPEG with fewer stored items has no more page

// Sets the list up (when widths are given) and adds the table's rows.
void ShowInList(CWnd& page, int id, int nameWidth, int valueWidth, const PropertyTable& table) {
    // The wrapper only borrows the page's control; without Detach its destructor would destroy the
    // control's window.
    CListCtrl list;
    if (!list.Attach(::GetDlgItem(page.m_hWnd, id))) return;
    // A width of 0 means that the columns exist already, so that only groups and rows are added.
    if (nameWidth > 0) SetUpPropertyList(list, nameWidth, valueWidth);
    FillPropertyList(list, table);
    list.Detach();
}

CWebMediaTable* CloudMediaTable(MediaDb* library) {
    return library ? dynamic_cast<CWebMediaTable*>(library->GetTable("Tbl_Media", TRUE)) : nullptr;
}

// A cloud JPEG has details only when enough metadata were stored with it; any other cloud medium has.
bool CloudMediumHasDetails(const CMediaRecord& medium, MediaDb* library) {
    // With the limit of 3, a JPEG with two stored items gets no second page and one with three
    // does.
    if (medium.mediaType != 0 || medium.fileType != kMediaTypeJpeg) return true;
    CWebMediaTable* table = CloudMediaTable(library);
    return table && table->GetMetaNumb(medium.mediaId) >= static_cast<int>(kPhotoMetadataCount);
}

}  // namespace

BOOL CExifInfoDlg::OnInitDialog() {
    ::SetWindowTextA(::GetDlgItem(m_hWnd, kExifTextEdit), text_.c_str());
    return CDialog::OnInitDialog();
}

BOOL CGeneralPropertyPage::OnInitDialog() {
    ::SetWindowTextA(::GetDlgItem(m_hWnd, kNameStatic),
                     PropertyNameLine(medium_, context_.cloudMode).c_str());
    const MediaTagsText tags = context_.library
                                   ? ReadMediaTagsText(*context_.library, medium_.mediaId, context_.cloudMode)
                                   : MediaTagsText{};
    ShowInList(*this, kGeneralList, 110, 290, GeneralPropertyRows(medium_, context_.cloudMode, tags));
    return CPropertyPage::OnInitDialog();
}

BEGIN_MESSAGE_MAP(CMorePropertyPage, CPropertyPage)
ON_BN_CLICKED(CMorePropertyPage::kAllTagsButton, OnAllTags)
ON_MESSAGE(WM_TIPPOPUP_START, OnBusyStart)
ON_MESSAGE(WM_TIPPOPUP_CANCEL, OnBusyCancel)
ON_MESSAGE(WM_CLOUD_JOB_FINISHED, OnHeadFinished)
END_MESSAGE_MAP()

CMorePropertyPage::CMorePropertyPage(const CMediaRecord& medium, const PropertySheetContext& context,
                                     CExifInfo* exif)
    : CPropertyPage(kTemplate), medium_(medium), context_(context), exif_(exif) {}

CMorePropertyPage::~CMorePropertyPage() = default;

BOOL CMorePropertyPage::OnInitDialog() {
    PropertyTable rows;
    // The list still gets its columns below, with no rows; ShowCloudRows relies on them later.
    if (context_.cloudMode) {
        ::ShowWindow(::GetDlgItem(m_hWnd, kAllTagsButton), SW_HIDE);  // rows come with the activation
    } else if (exif_) {
        rows = ExifPropertyRows(*exif_, medium_);
    } else {
        ::ShowWindow(::GetDlgItem(m_hWnd, kAllTagsButton), SW_HIDE);
        std::unique_ptr<IVideoInfo> video =
            context_.openVideo && !context_.cloudMode ? context_.openVideo(medium_.path) : nullptr;
        if (video) rows = VideoPropertyRows(medium_, *video);
    }
    ShowInList(*this, kMoreList, 130, 270, rows);
    return CPropertyPage::OnInitDialog();
}

BOOL CMorePropertyPage::OnSetActive() {
    if (context_.cloudMode && !loaded_) FetchCloudDetails();
    return CPropertyPage::OnSetActive();
}

// Waits in the popup's modal loop while the request runs. OnBusyStart sends the request, and
// OnHeadFinished or OnBusyCancel ends the loop. Only kBusyEnded sets loaded_ after the loop, so a
// failed or cancelled fetch is tried again when the page is next activated.
void CMorePropertyPage::FetchCloudDetails() {
    std::string text;
    if (!context_.cloud.prepareStorage || !context_.cloud.prepareStorage(text)) {
        TellError(text);
        loaded_ = true;
        return;
    }
    errorText_.clear();
    CTipPopupWnd popup;
    // Set only while the loop runs, so the message handlers can tell from it whether a fetch is
    // still wanted.
    busy_ = &popup;
    // Without the picture the result is -1, which counts as a failure; errorText_ is still empty
    // then and no message box appears.
    const int result = popup.LoadImage("zemwait") ? popup.DoModal(this, m_hWnd, FALSE) : -1;
    busy_ = nullptr;
    loaded_ = result == kBusyEnded;
    if (!loaded_) TellError(errorText_);
    // Clicks made while the popup held the mouse are not meant for the page.
    MSG dropped;
    // The range covers presses, releases and double clicks of the left, right and middle buttons,
    // for all windows of this thread.
    while (::PeekMessageA(&dropped, nullptr, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, PM_REMOVE)) {
    }
    if (loaded_) ShowCloudRows();
    // The request is released only after ShowCloudRows has read its metadata.
    head_.reset();
}

void CMorePropertyPage::ShowCloudRows() {
    if (!head_) return;
    const CloudMetadata metadata = head_->Metadata();
    const PropertyTable rows = medium_.mediaType == 1
                                   ? CloudMoviePropertyRows(medium_, metadata, context_.cloud.names)
                                   : CloudPhotoPropertyRows(metadata);
    ShowInList(*this, kMoreList, 0, 0, rows);
}

void CMorePropertyPage::TellError(const std::string& text) {
    if (!text.empty()) ::MessageBoxA(m_hWnd, text.c_str(), "Vistrelle", MB_OK | MB_ICONERROR);
}

// The busy popup runs: ask for the metadata of the medium's object.
LRESULT CMorePropertyPage::OnBusyStart(WPARAM, LPARAM) {
    // When Start succeeds the popup keeps running until WM_CLOUD_JOB_FINISHED arrives. In every
    // other case the loop is ended here. A missing table, object key or request factory leaves
    // errorText_ empty, so the popup then closes without a message.
    CWebMediaTable* table = CloudMediaTable(context_.library);
    std::string key;
    int pieces = 0;
    if (table && table->GetObjectKey(medium_.mediaId, key, &pieces) && !key.empty() &&
        context_.cloud.makeHead)
        head_ = context_.cloud.makeHead();
    if (head_ && head_->Start(CloudDetailsObjectKey(key, pieces, medium_.mediaType), m_hWnd)) return 0;
    if (head_) errorText_ = head_->ErrorText();
    head_.reset();
    if (busy_) busy_->EndModalLoop(kBusyFailed);
    return 0;
}

LRESULT CMorePropertyPage::OnBusyCancel(WPARAM, LPARAM) {
    // Ends only the wait. FetchCloudDetails then drops the request, and a finish message that
    // arrives after that finds busy_ null and is ignored.
    if (busy_) busy_->EndModalLoop(kBusyFailed);
    return 0;
}

LRESULT CMorePropertyPage::OnHeadFinished(WPARAM succeeded, LPARAM) {
    if (!busy_ || !head_) return 0;  // a request given up on
    // The text has to be copied now, because FetchCloudDetails shows it after the loop has ended.
    if (!succeeded) errorText_ = head_->ErrorText();
    busy_->EndModalLoop(succeeded ? kBusyEnded : kBusyFailed);
    return 0;
}

std::string CMorePropertyPage::AllTagsText() const {
    if (!exif_) return {};
    std::string text(kAllTagsTextSize, '\0');
    // The count returned by FormatAllTags becomes the string's length and cuts off the unused zero
    // bytes.
    text.resize(exif_->FormatAllTags(text.data(), text.size()));
    return text;
}

void CMorePropertyPage::OnAllTags() {
    const std::string text = AllTagsText();
    if (text.empty()) return;
    CExifInfoDlg dialog(text, this);
    dialog.DoModal();
}

CMyPropertySheet::CMyPropertySheet(const CMediaRecord& medium, const PropertySheetContext& context,
                                   CWnd* parent)
    : CPropertySheet("", parent), medium_(medium), context_(context) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The pages get the sheet's members, not the constructor's arguments, since they keep
    // references to them.
    general_ = std::make_unique<CGeneralPropertyPage>(medium_, context_);
    AddPage(general_.get());
    if (context_.cloudMode) {
        if (CloudMediumHasDetails(medium_, context_.library))
            more_ = std::make_unique<CMorePropertyPage>(medium_, context_, nullptr);
    } else if (medium_.mediaType == 1) {
        more_ = std::make_unique<CMorePropertyPage>(medium_, context_, nullptr);
    } else if (medium_.mediaType == 0 && medium_.fileType == kMediaTypeJpeg) {
        exif_ = CExifInfo::Load(medium_.path.c_str(), nullptr);
        // A JPEG without EXIF data gets no second page. The page borrows the pointer; exif_ is
        // declared before the pages and so is destroyed after them.
        if (exif_) more_ = std::make_unique<CMorePropertyPage>(medium_, context_, exif_.get());
    }
    if (more_) AddPage(more_.get());
}

CMyPropertySheet::~CMyPropertySheet() {
    // Members are destroyed after this body, so the window goes while its pages still exist.
    if (m_hWnd) DestroyWindow();
}

BOOL CMyPropertySheet::OnInitDialog() {
    SetTitle((medium_.title + " Properties").c_str());
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
    return CPropertySheet::OnInitDialog();
}
