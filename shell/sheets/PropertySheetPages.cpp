#include "shell/sheets/PropertySheetPages.h"

#include "media/files/MediaFileType.h"
#include "media/files/exif/ExifInfo.h"
#include "platform/ui/ListView.h"

namespace {

constexpr int kNameStatic = 2029;
constexpr int kGeneralList = 2031;
constexpr int kMoreList = 2028;
constexpr int kExifTextEdit = 2006;
constexpr std::size_t kAllTagsTextSize = 4096;

void ShowInList(CWnd& page, int id, int nameWidth, int valueWidth, const PropertyTable& table) {
    CListCtrl list;
    if (!list.Attach(::GetDlgItem(page.m_hWnd, id))) return;
    SetUpPropertyList(list, nameWidth, valueWidth);
    FillPropertyList(list, table);
    list.Detach();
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
END_MESSAGE_MAP()

BOOL CMorePropertyPage::OnInitDialog() {
    PropertyTable rows;
    if (exif_) {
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

std::string CMorePropertyPage::AllTagsText() const {
    if (!exif_) return {};
    std::string text(kAllTagsTextSize, '\0');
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
    general_ = std::make_unique<CGeneralPropertyPage>(medium_, context_);
    AddPage(general_.get());
    if (context_.cloudMode) return;  // the cloud details come from the cloud object, not shown here yet
    if (medium_.mediaType == 1) {
        more_ = std::make_unique<CMorePropertyPage>(medium_, context_, nullptr);
    } else if (medium_.mediaType == 0 && medium_.fileType == kMediaTypeJpeg) {
        exif_ = CExifInfo::Load(medium_.path.c_str(), nullptr);
        if (exif_) more_ = std::make_unique<CMorePropertyPage>(medium_, context_, exif_.get());
    }
    if (more_) AddPage(more_.get());
}

CMyPropertySheet::~CMyPropertySheet() {
    if (m_hWnd) DestroyWindow();
}

BOOL CMyPropertySheet::OnInitDialog() {
    SetTitle((medium_.title + " Properties").c_str());
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
    return CPropertySheet::OnInitDialog();
}
