// The media properties sheet: the general page always, the more page for a local video and for a local JPEG
// with EXIF data; the dialog with every EXIF tag.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/db/MediaRecord.h"
#include "platform/ui/PropertySheet.h"
#include "shell/sheets/MediaPropertyRows.h"

class CExifInfo;

struct PropertySheetContext {
    bool cloudMode = false;
    MediaDb* library = nullptr;
    // Opens a local video's streams; null (or a null result) when it does not open.
    std::function<std::unique_ptr<IVideoInfo>(const std::string& path)> openVideo;
};

class CExifInfoDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1022;
    explicit CExifInfoDlg(std::string text, CWnd* parent)
        : CDialog(kTemplate, parent), text_(std::move(text)) {}
    BOOL OnInitDialog() override;

  private:
    std::string text_;
};

class CGeneralPropertyPage : public CPropertyPage {
  public:
    static constexpr UINT kTemplate = 1007;
    CGeneralPropertyPage(const CMediaRecord& medium, const PropertySheetContext& context)
        : CPropertyPage(kTemplate), medium_(medium), context_(context) {}
    BOOL OnInitDialog() override;

  private:
    const CMediaRecord& medium_;
    const PropertySheetContext& context_;
};

class CMorePropertyPage : public CPropertyPage {
  public:
    static constexpr UINT kTemplate = 1008;
    static constexpr int kAllTagsButton = 2034;
    // `exif` is the sheet's, for a local photo; null otherwise.
    CMorePropertyPage(const CMediaRecord& medium, const PropertySheetContext& context, CExifInfo* exif)
        : CPropertyPage(kTemplate), medium_(medium), context_(context), exif_(exif) {}
    BOOL OnInitDialog() override;
    // The text the all-tags dialog shows (at most 4,096 bytes); empty without EXIF data.
    std::string AllTagsText() const;

  protected:
    afx_msg void OnAllTags();
    DECLARE_MESSAGE_MAP()

  private:
    const CMediaRecord& medium_;
    const PropertySheetContext& context_;
    CExifInfo* exif_;
};

class CMyPropertySheet : public CPropertySheet {
  public:
    CMyPropertySheet(const CMediaRecord& medium, const PropertySheetContext& context, CWnd* parent);
    ~CMyPropertySheet() override;
    BOOL OnInitDialog() override;

    bool HasMorePage() const { return more_ != nullptr; }
    CGeneralPropertyPage& GeneralPage() { return *general_; }
    CMorePropertyPage* MorePage() { return more_.get(); }

  private:
    CMediaRecord medium_;
    PropertySheetContext context_;
    std::unique_ptr<CExifInfo> exif_;
    std::unique_ptr<CGeneralPropertyPage> general_;
    std::unique_ptr<CMorePropertyPage> more_;
};
