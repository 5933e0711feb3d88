// The image edit view: shows the photo being edited fitted into the window or at a zoom, pans a zoomed
// photo with the mouse, previews adjustments at once on its screen-size display copy while the edit
// document works on the full image, carries the selection rectangle of the crop and red-eye tools, and
// offers the media menu on a right click.
#pragma once

#include <cstdint>
#include <memory>

#include "import/editor/EditDoc.h"
#include "import/editor/EditPaneHost.h"
#include "import/editor/EditSave.h"
#include "import/editor/ImageEditViewLayout.h"
#include "import/editor/SaveEditedDlg.h"
#include "import/editor/SelectionRect.h"
#include "platform/ui/Afx.h"
#include "shell/skin/SkinMenu.h"

class CMediaRecord;
class CMediaTable;

// The media menu of a right click on the photo, for the local or the cloud library.
SkinMenuItems BuildEditMediaMenu(bool cloudLibrary);
// The grid and the single view show what a save made: a new medium is found in the reloaded lists (at
// `placed` when the library operations know where it went) and shown; a medium saved over gets its new
// thumbnail.
void ShowSavedMedium(IEditPaneHost& host, std::int64_t mediaId, bool newMedium, const GridPosition* placed);

namespace cloud {
class CCloudWorker;
class CUploadWorker;
struct CloudMedium;
struct MediaCacheAnswer;
}  // namespace cloud
class CCaptionPopup;
class CTipPopupWnd;

class CImageEditView : public CWnd, public ISelectionView, public IEditedPhotoSaver {
  public:
    static constexpr COLORREF kBackground = RGB(92, 92, 92);
    static constexpr COLORREF kShadowColour = RGB(30, 30, 30);
    static constexpr int kRedEyeTintStrength = 180;
    static constexpr UINT kEndDragCommand = 1327;
    static constexpr UINT kCloseViewerCommand = 103;

    // The host is the frame's side of the view (its pane's); it outlives the view.
    explicit CImageEditView(IEditPaneHost& host);
    ~CImageEditView() override;
    CImageEditView(const CImageEditView&) = delete;
    CImageEditView& operator=(const CImageEditView&) = delete;

    BOOL Create(CWnd* parent, const RECT& rect);

    // ---- opening ----
    BOOL OpenMediaById(std::int64_t mediaId);
    BOOL ShowLoadedMedia();
    // Cloud library: downloads the medium into the local cache (the photo shows when it is there); 0 when
    // the download cannot start.
    BOOL StartCloudDownload();
    // The download's progress caption, or null.
    CCaptionPopup* DownloadCaption() const { return m_caption.get(); }

    // ---- zoom ----
    void SetZoom(int percent);
    void SetFitToWindow(bool on);
    void EnterFitZoom();
    void SyncZoomSlider();
    void BuildFitDisplay();
    void BuildZoomDisplay(double cx, double cy);
    void BuildActualSizeDisplay(double cx, double cy);
    void LayoutDisplay(double cx, double cy);
    edit_layout::Centre GetCentre() const;
    void ShowCentred();
    void Rerender(double cx, double cy);
    CRect GetVisibleImageRect() const;
    edit_layout::Size GetFittedSize() const;
    // The zoom percentage at which the photo fits the view (the frame's zoom slider's minimum).
    int FitPercent() const;
    bool IsPannable() const;

    // ---- adjustments (the tool panels) ----
    void PreviewOperation(int code);
    void QueueOperation();
    void ApplyEdits();
    void CancelEdits();
    void ReloadFromFile();
    void SetResult(std::unique_ptr<CImgBlock> image);
    static std::unique_ptr<CImgBlock> BlurSharpen(CImgBlock* image, int level);

    // ---- selection (crop, print sizes, red eye) ----
    void BeginSelection(int mode, int ratioWidth, int ratioHeight, bool redEye);
    void RemoveSelection();
    int ApplyCropOrResize(int width, int height, bool crop);
    void UpdateSelection(const CRect& rectangle, bool keepPlain) override;
    // Moves the rectangle inside the bounds; 0 when it does not fit.
    virtual BOOL FitRectInside(CRect* rectangle, const CRect& bounds);

    // ---- saving (the save dialog) ----
    CImgBlock* EditedImage() override;
    // Saves in the local library, refreshes the browser and reopens the saved medium (the new one, or the
    // photo with the edits dropped).
    bool SaveEdited(const std::string& target, bool newMedium, bool replace, int quality) override;
    // Saves over the cloud photo's cached file and uploads it again (as a new medium, or replacing the
    // medium's objects); 1 when uploaded. A failure restores the cached file, tells the user and closes the
    // viewer.
    bool SaveEditedToCloud(bool newMedium, int quality);

    // The adjustment values the panels set.
    double brightnessCurve[9] = {};
    double whitenessCurve[9] = {};
    double flattenStrength = 0;
    int levelA = 50;
    int levelB = 50;
    int balance[3] = {50, 50, 50};

    // The edit pane's open tool (0 none); the document's Apply and Cancel depend on it.
    void SetCurrentTool(int tool) { m_currentTool = tool; }

    // ---- state for the pane and the tests ----
    std::int64_t MediaId() const { return m_mediaId; }
    const CMediaRecord* Media() const { return m_media.get(); }
    CEditWorker* Document() const { return m_document.get(); }
    CImgBlock* DisplayCopy() const { return m_display.get(); }
    CImgBlock* PreviewCopy() const { return m_preview.get(); }
    const CRect& ImageRect() const { return m_imageRect; }
    const CRect& SourceRect() const { return m_sourceRect; }
    bool IsFitMode() const { return m_fit; }
    double Zoom() const { return m_zoom; }
    int ImageWidth() const { return m_imageWidth; }
    int ImageHeight() const { return m_imageHeight; }
    int PreviewCode() const { return m_previewCode; }
    CSelectionTracker* Tracker() const { return m_tracker.get(); }
    bool IsRedEyeMode() const { return m_redEye; }

  protected:
    // The local library's media table; null while none is open. Tests give their own.
    virtual CMediaTable* MediaTable();
    // The edit document of the first photo (its thread not started yet).
    virtual std::unique_ptr<CEditWorker> MakeDocument();
    virtual void OnDraw(CDC* dc);
    // The library step of a local save (SaveEditedPhoto on the shared library); tests give their own.
    virtual EditSaveOutcome SaveToLibrary(const EditSaveRequest& request);
    // ---- cloud library ----
    // The upload worker of a cloud save (kind 1 new medium, 2 replace); tests give a fake.
    virtual std::unique_ptr<cloud::CUploadWorker> MakeUploadWorker(int kind);
    // Where the cached file of a medium lies in the cache folder (its object key's cache name); empty when
    // the medium has no key.
    virtual std::string CloudCachePath(std::int64_t mediaId, const std::string& folder);
    afx_msg LRESULT OnTransferFinished(WPARAM count, LPARAM);
    // The cloud library's media table (the web media table).
    virtual CMediaTable* CloudMediaTable();
    // The download queue of a cloud opening, not started; null when the storage client cannot be set up.
    virtual std::unique_ptr<cloud::CCloudWorker> MakeDownloadWorker();
    // The cloud medium's object key, piece count and size (the web media table's row); false without one.
    virtual bool CloudMediumOf(std::int64_t mediaId, cloud::CloudMedium* medium);
    // The local cache's file of a cloud medium: complete, or the partial file a download writes to.
    virtual cloud::MediaCacheAnswer CloudCacheAnswer(const cloud::CloudMedium& medium);
    afx_msg LRESULT OnTransferProgress(WPARAM received, LPARAM takenBack);
    afx_msg LRESULT OnTransferItemDone(WPARAM complete, LPARAM task);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnEndDrag();
    afx_msg void OnMediaCommand(UINT id);
    DECLARE_MESSAGE_MAP()

  private:
    void DrawImage(CImgBlock* image, CDC* dc);
    void RepaintNow();
    void FreeCopies();
    void UpdateHandCursor();
    void EndPan();
    void PostCloseViewerCommand();
    // A new 32-bit copy of the source stretched to the size.
    static std::unique_ptr<CImgBlock> StretchedCopy(CImgBlock* source, int width, int height, int bits);

    // Selection parts of the mouse handling.
    void SetSelectionMode(int mode, int ratioWidth, int ratioHeight);
    void FitSelectionToRatio();
    void DragSelectionFromAnchor(CPoint point);
    void OnSelectionButtonDown(CPoint point);
    void OnSelectionMouseMove(CPoint point);
    void OnSelectionButtonUp(CPoint point);
    void RemoveRedEyeInSelection();
    bool SelectionActive() const;

    IEditPaneHost& m_host;
    std::unique_ptr<CEditWorker> m_document;
    HCURSOR m_handCursor = nullptr;
    HCURSOR m_grabCursor = nullptr;
    std::int64_t m_mediaId = 0;
    std::unique_ptr<CMediaRecord> m_media;
    CPoint m_dragStart{-1, -1};
    CRect m_dragSource;
    bool m_fit = true;
    double m_zoom = 1.0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    CRect m_imageRect;
    CRect m_sourceRect;
    std::unique_ptr<CImgBlock> m_display;
    std::unique_ptr<CImgBlock> m_preview;
    std::unique_ptr<CSelectionTracker> m_tracker;
    bool m_redEye = false;
    int m_hit = -1;
    // A selection gesture runs from a button press in the view to its release.
    bool m_gesture = false;
    CPoint m_dragOffset;
    CPoint m_anchor;
    int m_previewCode = 0;
    int m_currentTool = 0;
    // ---- cloud library ----
    BOOL OpenCloudMedia();
    // The cache file of a finished download loses its partial-download suffix.
    void TakeDownloadedFile();
    // Ends the download state: busy popup, download worker and caption go, the pane takes input again.
    void EndCloudDownload();
    void StopDownloadWorker();
    void FailCloudDownload(int status);
    // Ends the download, tells the user and closes the viewer.
    void EndCloudDownloadWith(const std::string& text);
    // The last piece is in: the photo shows when its bytes are the ones its key names.
    void FinishCloudDownload();
    void ResumeGridLoading();

    // The cloud transfer under way (an upload, or the download of a cloud opening) and the busy popup of
    // an upload.
    std::unique_ptr<cloud::CCloudWorker> m_worker;
    CTipPopupWnd* m_busyPopup = nullptr;
    // A cloud opening's busy popup and progress caption, and what it counts.
    std::unique_ptr<CTipPopupWnd> m_downloadPopup;
    std::unique_ptr<CCaptionPopup> m_caption;
    bool m_paneDisabled = false;  // by the download, which enables it again
    std::string m_cloudKey;       // the object key of the medium downloading
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_received = 0;
    std::uint64_t m_finishedBytes = 0;
    double m_totalMb = 0;
    double m_speed = 0;
    DWORD m_startTick = 0;
};
