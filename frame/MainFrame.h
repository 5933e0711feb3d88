// The one top-level window of the program, drawn from the skin container "main". It runs the library start-up
// while the splash shows, places its panes (search bar, left view, centre host, status texts) for every size,
// makes the first show, receives what a later start or the program's own command line hands over, and ends
// the program when closed. Its buttons, slider and splitter come with the skinned controls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browse/MediaPane.h"
#include "cloud/worker/VideoParseJob.h"
#include "frame/FrameBrowserHost.h"
#include "frame/FrameEditPaneHost.h"
#include "frame/FrameGeotagHost.h"
#include "frame/FrameGridHost.h"
#include "frame/FrameImportHost.h"
#include "frame/FrameLayout.h"
#include "frame/FrameListsHost.h"
#include "frame/FrameMapViewHost.h"
#include "frame/FramePaneMakers.h"
#include "frame/FramePlayPaneHost.h"
#include "frame/FrameTransferHost.h"
#include "platform/devices/DeviceArrivals.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Resources.h"
#include "shell/app/SingleInstance.h"
#include "shell/skin/SkinMenu.h"

class CUpdateController;

class CGraphSplitWnd;
struct ButtonImageSet;
class CMyApp;
class MediaObjectMaker;
class CSkinLayout;
class CSkinSlider;
class CImageEditView;
class CCategoryView;
class CSplashDlg;
class CStatusText;
namespace cloud {
class CloudServicesHold;
}  // namespace cloud
class CWebDbReminder;
class CDateListView;
class CEarthPane;
class CGridThumbCache;
class CMedia;
class CMediaBrowserWnd;
class CMediaGridView;
class CSearchBar;
class CSingleBrowserWnd;
class CTagNavList;
class CTagTree;
class CFrameUploads;
namespace cloud::ui {
struct CloudTransfers;
}  // namespace cloud::ui

class CMyFrameWnd : public CFrameWnd {
  public:
    // Reads the container "main"; raises EMyUIError when it is damaged.
    // The application that makes the frame outlives it.
    CMyFrameWnd(CMyApp& app, FramePaneMakers panes);
    ~CMyFrameWnd() override;

    // Makes the frame, makes it the application's main window and shows it for the first time. False when
    // its creation failed (the object is gone then).
    static bool CreateMainFrame(CMyApp& app, FramePaneMakers panes);

    // Registers the class and makes the window at MainWndWidth x MainWndHeight, centred; creation runs the
    // splash and the library start-up.
    bool LoadFrame();
    void ShowAtStart();
    void ShowSplash();
    void SaveWindowSize();
    // The photo and video counts and the total file size of the shown library into the application. Always 1.
    BOOL UpdateLibraryTotals();
    // Flag 1 rewrites the left status text (library totals).
    void UpdateStatusText(int flags);
    // Flag 2 also rewrites the right one: the medium given, else the grid's focused one unless its file is
    // missing.
    void UpdateStatusText(const CMedia* media, int flags);
    CWnd* FrameWindow() { return this; }
    // The program's maker of media objects, which the application was made with.
    const MediaObjectMaker& MediaObjects() const;

    // Set while a popup of the frame or of its panes is up; with the active flag it picks the border colour.
    void SetPopupActive(BOOL active);
    void RequestExit() { m_exitRequested = TRUE; }

    // ---- the import ----
    // Dropped or pasted files go to a file import.
    void ImportDroppedFiles(const std::vector<std::string>& paths);
    void ExportSelectedMedia(const std::vector<std::int64_t>& mediaIds);
    void SetImportWindowOpen(BOOL open) { m_importWindowOpen = open; }
    // The frame's accelerators (table 100) become its commands.
    BOOL PreTranslateMessage(MSG* msg) override;
    // Hides the left view (the centre host takes its room and the bar's) or shows it again.
    void ShowLeftView(bool show);
    // The size slider (range 0..100) at the position of a thumbnail size.
    void SetThumbSizeSlider(int thumbSize);
    void EnableSizeSlider(BOOL enable);
    void SetZoomSlider(int frame, BOOL recompute);
    void SetZoomSliderPosition(int percent);

    // ---- the centre: the media browser host and what it holds ----
    CMediaBrowserWnd* GetMediaBrowser();
    CMediaGridView* GetMediaGrid();
    CGridThumbCache* GetGridThumbCache();
    CSingleBrowserWnd* GetSingleBrowser();
    void EnableFrameControl(int id, BOOL enable);
    BOOL IsSplashShown() { return m_splash != nullptr; }
    CWnd* SingleBrowserWindow();
    std::int64_t SingleBrowserMediaId();
    BOOL OpenSingleMediaView();
    // ---- commands, menus and tray (MainFrameCommands.cpp, FrameTray.cpp) ----
    // Switches the browse category (1 tags, 2 places, 3 dates); the same category only shows a hidden left
    // view.
    void SwitchCategory(int kind, std::int64_t requestedItem = 0);
    void ToggleLeftView();
    bool LeftViewShown() const;
    CDateListView* GetDateListView();
    CSearchBar* GetSearchBar();
    // The help command n (0 help centre, 1 tour, 2 feedback, 3 about, 4 web site).
    void OnHelpCommand(int n);
    // The library buttons: 201 local, 202 cloud (which needs a logged-in cloud account).
    void SwitchLibrary(int button);
    // The layout buttons 600 and 601 take the images and checks of the category (1 tags, 2 places, 3 dates).
    void SetLayoutButtons(int kind);
    void UpdateLayoutButtons();
    // The about box: the splash picture in its about mode, until a click.
    void ShowAboutBox();
    // The tray command n (0 show, 1 about, 2 web site, 3 update, 30 exit, 31 exit at once).
    void OnTrayCommand(int n);
    // Adds (true) or removes the tray icon; true when the desktop shows it.
    bool SetTrayIcon(bool show);
    void ShowTrayBalloon(const std::string& text);
    // Whether closing the window hides it into the tray (the tray icon shows and no exit was asked for).
    bool ClosesToTray() const;
    // Opens a page in the browser, telling the user when none could be started.
    bool OpenPage(const std::string& address);

    // ---- playback: the play pane in the single-media browser ----
    std::unique_ptr<ISingleMediaPane> MakeMediaPane(int mediaType, CWnd* parent, const RECT& rect);
    void ForwardMediaCommand(UINT commandId);

    // ---- what the panes ask of one another (MainFramePanes.cpp) ----
    void SetGridCaption(const std::string& caption);
    void ResetGridList();
    void ScrollGridToGroup(CTagTree* node);
    void CloseSingleView();
    void ReturnToThumbnailGrid();
    int GridSelectionCount();
    void FocusCurrentView();
    void SendFrameCommand(UINT id);
    void UpdateSearchCue();
    CTagNavList* GetTagNavList();
    void SearchTagMedia(const std::string& text);
    std::int64_t NavSelectedTag();
    void NavTagsChanged();
    void ShowRecentImports();
    // The grid's thumbnail loader paused or resumed (the import menu, video windows, drags in the cloud
    // library); the viewer's split at the width of the video; a new thumbnail of the shown medium.
    void PauseGridThumbLoading(BOOL pause);
    // What a drag source asks (frame/DragLoaderPause.h): the loader pauses in the cloud library only.
    bool PauseLoaderForDrag(bool pause);
    void SizeViewerToVideo(int width);
    void UpdateShownThumbnail(std::int64_t mediaId, const BYTE* jpeg, int size);

    // ---- the grid's commands for the other panes (MainFrameGrid.cpp) ----
    BOOL AttachSelectionToCategory(std::int64_t id, int kind);
    bool AttachSelectionToTag(std::int64_t tagId);
    BOOL DetachFromMedia(int kind, std::int64_t mediaId, std::int64_t tagId);
    void ShowRelatedTags(std::int64_t mediaId);
    void RefreshRelatedTags();
    // ---- options ----
    // The options sheet of the main menu (FrameSheets.cpp).
    void OnOptionsCommand();
    // ---- properties ----
    // The properties sheet of a medium of the shown library (the grid's command 6009).
    void ShowMediaProperties(std::int64_t mediaId);

    // ---- maps: the earth pane of the places view (FrameMaps.cpp) ----
    CEarthPane* GetEarthPane();
    bool LocatePlaceOnMap(const std::string& text);
    void GotoPlaceOnEarth(double latitude, double longitude, int zoomLevel);
    void RefreshEarthMarkers();

    // ---- geotag (MainFrameGeotag.cpp) ----
    // Command 107 and the grid's command 6001: the geotag window for the grid's selected media.
    void ShowGeotagWindow();

    // ---- cloud transfers: the cloud library reminder (FrameCloudTransfers.cpp) ----
    // The pending cloud library upload, kept only in the cloud library; set shows the reminder popup.
    void SetWebDbDirty(BOOL dirty);
    void ReloadShownLibrary();
    void ShowWebDbReminder(BOOL show);
    // The cloud library has changes not yet uploaded.
    BOOL IsWebDbDirty();
    // Uploads the cloud library database under the library update window when it is pending.
    void SyncWebDb();
    // What the cloud commands hand their transfer windows (the frame's host, the account, the upload maker).
    const cloud::ui::CloudTransfers& Transfers() const { return *m_transfers; }

    // ---- upload (FrameUpload.cpp) ----
    // The grid's upload command: the media go to the cloud after the checks of the upload command.
    void UploadSelectedMedia(const std::vector<std::int64_t>& mediaIds);
    std::unique_ptr<cloud::VideoScanner> MakeVideoScanner();

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg LRESULT OnActivateApp(WPARAM active, LPARAM);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMinimizeButton();
    afx_msg void OnMaximizeButton();
    afx_msg void OnCloseButton();
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnExitCommand();
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnForwardCommandLine(WPARAM wParam, LPARAM lParam);
    afx_msg void OnImportCommandId(UINT id);
    afx_msg void OnImportMenu();
    // The Export button (111): the grid's selected media, when there are any, go to the export.
    afx_msg void OnExport();
    afx_msg LRESULT OnSplitMoved(WPARAM, LPARAM);
    afx_msg void OnFrameCommand(UINT id);
    afx_msg void OnLeftViewButton() { ToggleLeftView(); }
    afx_msg void OnCategoryButton(UINT id);
    afx_msg void OnTagging();
    afx_msg void OnMainMenu();
    afx_msg void OnHelpMenu();
    afx_msg void OnWebSiteButton();
    afx_msg void OnLibraryButton(UINT id);
    afx_msg void OnAccountButton();
    // invitations: command 503 runs the invite dialog.
    afx_msg void OnInvite();
    afx_msg void OnLayoutCommand(UINT id);
    // Places, 600: the map beside the grid (true), or the list again when the map cannot open.
    bool OpenPlacesMap(CCategoryView& view);
    // update: the check (command 502 and the automatic check when due), its notice and the updater's report.
    afx_msg void OnCheckForUpdate();
    afx_msg LRESULT OnUpdateCheckDone(WPARAM status, LPARAM);
    afx_msg LRESULT OnTipPopupClicked(WPARAM, LPARAM popup);
    afx_msg LRESULT OnUpdaterNotify(WPARAM code, LPARAM);
    // geotag
    afx_msg void OnGeotagCommand() { ShowGeotagWindow(); }
    // cloud transfers
    afx_msg LRESULT OnCloudLibraryChanged(WPARAM dirty, LPARAM);
    afx_msg LRESULT OnLibraryChanged(WPARAM, LPARAM change);
    afx_msg void OnTimer(UINT_PTR id);
    // upload: command 120
    afx_msg void OnUpload();
    DECLARE_MESSAGE_MAP()

  private:
    // The right status text for the medium (null: the grid's focused one) and, in the tags view, its related
    // tags.
    void ShowMediaStatus(const CMedia* media);
    // update: the frame's controller of updating, made when the frame is first shown.
    void StartUpdateChecks();
    std::unique_ptr<CUpdateController> m_update;

    // Shows a menu under the frame's button (left offset dx); false without the button.
    bool ShowButtonMenu(int button, int dx, SkinMenuItems items);
    // True when the grid has a thumbnail worker to pause or resume.
    bool PauseThumbWorker(bool pause);
    void BringUpFromTray(int n);
    bool CreatePanes();
    // The browse panes' shared pictures (missing and downloading thumbnails, the video mark, the place icon)
    // from the skin, copied onto the grid's display; with false they let go of the display.
    void WireBrowseImages(bool on);
    void PlacePanes(int width, int height);
    // The left view's and the centre host's rectangles as the splitter left them.
    void TakeSplitPanes();
    CSkinSlider* SizeSlider() const;
    // The image edit view of the photo the single-media browser shows, or null.
    CImageEditView* ShownEditView();
    // The border over the client area's edge, in the colour of the active and popup-active flags.
    void DrawBorder(HDC dc) const;
    void InvalidateBorder();
    // The maximise button in its checked (restore) look or not.
    void CheckMaximizeButton(bool checked);
    bool IsMaximizeButtonChecked() const;

    // What the panes ask of the frame, handed to them at construction; declared first to outlive the panes.
    CFramePlayPaneHost m_playPaneHost{*this};
    CFrameGeotagHost m_geotagHost{*this};
    CFrameMapViewHost m_mapViewHost{*this};
    CFrameListsHost m_listsHost{*this, m_geotagHost};
    CFrameGridHost m_gridHost{*this, m_listsHost};
    CFrameBrowserHost m_browserHost{*this, m_geotagHost};
    std::unique_ptr<CSkinLayout> m_layout;
    std::unique_ptr<CSkinLayout> m_searchLayout;
    FramePaneMakers m_paneMakers;
    CMyApp& m_app;
    std::unique_ptr<CWnd> m_searchBar;
    std::unique_ptr<CWnd> m_leftView;
    std::unique_ptr<CWnd> m_centreHost;
    // Goes before the panes it lays out.
    std::unique_ptr<CGraphSplitWnd> m_splitter;
    std::unique_ptr<CStatusText> m_leftStatus;
    std::unique_ptr<CStatusText> m_rightStatus;
    std::unique_ptr<CSplashDlg> m_splash;
    FramePanes m_panes;
    int m_thumbSliderPosition = 0;
    BOOL m_exitRequested = FALSE;
    BOOL m_active = TRUE;
    BOOL m_popupActive = FALSE;
    // Cards and cameras plugged in arrive as forwarded device events while the frame exists.
    std::unique_ptr<platform::devices::DeviceArrivalWatcher> m_deviceArrivals;
    BOOL m_importWindowOpen = FALSE;
    // What the import and the edit pane ask of the frame.
    CFrameImportHost m_importHost{*this};
    CFrameEditPaneHost m_editPaneHost{*this};
    HACCEL m_accelerators = nullptr;
    // The layout buttons' own images, and the category image sets loaded on first use; kept until exit.
    std::unique_ptr<ButtonImageSet> m_layoutImages[2];
    std::map<std::string, std::unique_ptr<ButtonImageSet>> m_categoryImages;
    // The panes reach the frame through it while the frame exists.
    // cloud account: the cloud services held while the frame lives.
    std::unique_ptr<cloud::CloudServicesHold> m_cloudServices;
    // cloud transfers: the reminder, and what the transfer windows ask of the frame while it exists.
    void InitCloudTransfers();
    // upload: every upload window's job records its media in the program's library.
    void InitUploads();
    std::unique_ptr<CFrameUploads> m_uploads;
    POINT WebDbReminderAnchor() const;
    std::unique_ptr<CWebDbReminder> m_webDbReminder;
    // A reload of the library shown (ReloadShownLibrary) waiting for the modal loops to end; the library.
    bool m_reloadPending = false;
    bool m_reloadCloud = false;
    CFrameTransferHost m_transferFrame{*this};  // before the transfer host that holds it
    std::unique_ptr<CBrowseTransferHost> m_transferHost;
    std::unique_ptr<cloud::ui::CloudTransfers> m_transfers;
};

// Asks the question with the skinned message box over the main frame; afterwards the given window is enabled
// again when it was left disabled. The box's answer (1 yes, 2 no, -1 not shown).
int ConfirmMessageBox(const char* text, CWnd* window, const char* caption);
