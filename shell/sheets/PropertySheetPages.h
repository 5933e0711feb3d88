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
class CTipPopupWnd;

// The cloud workers' end-of-job message (their WM_TRANSFER_FINISHED): (1 success / 0, 0).
inline constexpr UINT WM_CLOUD_JOB_FINISHED = 0xBFF2;

// The HEAD request of a medium's cloud object, run on a worker thread of the cloud code.
class ICloudObjectHead {
  public:
    virtual ~ICloudObjectHead() = default;
    // Starts it; WM_CLOUD_JOB_FINISHED reaches `window` when it ends. False when it cannot start (ErrorText).
    virtual bool Start(const std::string& objectKey, HWND window) = 0;
    // After the end: the object's metadata pairs, and the text of what went wrong (empty when nothing did).
    virtual CloudMetadata Metadata() const = 0;
    virtual std::string ErrorText() const = 0;
};

// What the sheet asks of the cloud code (the frame, which stands above both, supplies it).
struct CloudDetailsAccess {
    // Makes the storage client ready; false with the text to show (may be empty).
    std::function<bool(std::string& errorText)> prepareStorage;
    std::function<std::unique_ptr<ICloudObjectHead>()> makeHead;
    AVNames names;
};

struct PropertySheetContext {
    bool cloudMode = false;
    MediaDb* library = nullptr;
    // Opens a local video's streams; null (or a null result) when it does not open.
    std::function<std::unique_ptr<IVideoInfo>(const std::string& path)> openVideo;
    CloudDetailsAccess cloud;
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
    static constexpr int kBusyEnded = 1;
    static constexpr int kBusyFailed = 3;
    CMorePropertyPage(const CMediaRecord& medium, const PropertySheetContext& context, CExifInfo* exif);
    ~CMorePropertyPage() override;
    BOOL OnInitDialog() override;
    // In the cloud library the first activation fetches the medium's details (again after a failure).
    BOOL OnSetActive() override;
    // The text the all-tags dialog shows (at most 4,096 bytes); empty without EXIF data.
    std::string AllTagsText() const;
    bool CloudDetailsLoaded() const { return loaded_; }

  protected:
    afx_msg void OnAllTags();
    afx_msg LRESULT OnBusyStart(WPARAM, LPARAM);
    afx_msg LRESULT OnBusyCancel(WPARAM, LPARAM);
    afx_msg LRESULT OnHeadFinished(WPARAM succeeded, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    void FetchCloudDetails();
    void ShowCloudRows();
    void TellError(const std::string& text);

    CMediaRecord medium_;  // a copy: a movie's fetched details go into it
    const PropertySheetContext& context_;
    CExifInfo* exif_;
    bool loaded_ = false;
    std::unique_ptr<ICloudObjectHead> head_;
    CTipPopupWnd* busy_ = nullptr;  // while the fetch runs
    std::string errorText_;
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
