// The thumbnail grid in the centre of the main window: the groups of the shown list (a header band and then
// square thumbnail cells, row after row), drawn into two off-screen band surfaces and copied to the window.
// Layout, selection and scroll arithmetic live in portable classes beside it (GridLayout, GridSelection,
// GridScroll); this window ties them to the tag model, the thumbnail cache, the scroll bar and input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browse/grid/GridCommands.h"
#include "browse/grid/GridHost.h"
#include "browse/grid/GridLayout.h"
#include "browse/grid/GridScrollBar.h"
#include "browse/grid/GridSelection.h"
#include "browse/grid/GridThumbCache.h"
#include "browse/model/MediaGroups.h"
#include "core/db/TagTable.h"
#include "platform/base/ThreadOwner.h"
#include "platform/ui/Afx.h"

class CTagModel;
class CCategoryView;
class CDDrawDisplay;
class CDIBSurface;
class CThumbWorker;
class CGridDragDrop;

// Posted to the single-media browser: open the grid's focused medium.
inline constexpr UINT WM_OPEN_FOCUSED_MEDIA = WM_USER + 301;
// Posted by the grid to itself after a click on a cell's place icon.
inline constexpr UINT WM_GRID_PLACE_PICKER = WM_USER + 202;
// A cloud thumbnail arrived (lParam the finished transfer task).
inline constexpr UINT WM_TRANSFER_ITEM_DONE = 0xBFF3;

class CMediaGridView : public CWnd, public IGridCellHost {
  public:
    using NodeList = CTagTable::NodeList;
    static constexpr int kHeaderHeight = GridLayout::kHeaderHeight;
    static constexpr UINT kImportButtonId = 1888;
    static constexpr UINT kRubberBandTimer = 100;
    static constexpr UINT kDragScrollTimer = 101;
    static constexpr UINT kScrollAnimationTimer = 102;
    static constexpr UINT kContinuousScrollTimer = 103;
    static constexpr UINT kPresentMessage = WM_USER + 204;
    static constexpr std::uint32_t kBackground = 0xE6E6E6;
    static constexpr std::uint32_t kHeaderColour = 0xD5D5D5;

    // host: the window that hosts the grid (the main frame), for the grid's life.
    explicit CMediaGridView(IGridHost& host);
    ~CMediaGridView() override;
    IGridHost& Host() const { return m_host; }

    // Creates the window as a child of parent in rect (WS_CHILD | WS_VISIBLE); false on failure.
    using CWnd::Create;
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // The scroll bar of the parent container (not owned); null goes back to the grid's own model.
    void SetScrollBar(IGridScrollBar* scrollBar);
    IGridScrollBar& ScrollBar() const { return *m_scrollBar; }
    void SetInteractive(bool interactive) { m_interactive = interactive; }
    // The browse model whose current view the grid shows (not owned); also gives the library the
    // thumbnails come from, read by a worker thread when threaded is set.
    void SetTagModel(CTagModel* model, bool threaded = true);
    // The display the grid draws with (null before the window is made): the model's shared pictures make
    // their surface copies on it.
    CDDrawDisplay* Display() const { return m_display.get(); }
    CTagModel* TagModel() const { return m_model; }
    // Replaces where thumbnails come from (tests, the benchmark): a loader used on this thread, and an
    // optional worker that decodes on its own thread and posts arrivals.
    void SetThumbSource(std::unique_ptr<IThumbLoader> loader, std::unique_ptr<CThumbWorker> worker);
    CGridThumbCache* GetThumbCache() const { return m_cache.get(); }
    // Pauses (true) or resumes the thumbnail worker, while a menu is up over the cloud library.
    void PauseThumbLoading(bool pause);

    // ---- the shown list and its cells ----
    // The current view's shown list when it has one, else the model's category list of its kind; may be null.
    NodeList* GetShownList() const;
    // Shows this list instead of the model's (tests and the windowless benchmark); null goes back.
    void SetMediaList(NodeList* list);
    CMedia* GetItemAt(GridPosition position) const;
    CMedia* GetFocusedItem(GridPosition* position) const;
    BOOL FindItemById(std::int64_t id, GridPosition* position) const;
    BOOL GetSelectedItems(std::vector<CMedia*>* items) const;
    void UpdateItemThumbnail(GridPosition position, const std::uint8_t* data, int size);
    void RefreshItemThumbnail(CMedia* media, const std::uint8_t* data, int size);
    void RedrawBand();
    void SetCaption(const char* text);
    const std::string& Caption() const { return m_caption; }
    void RenumberGroups();
    BOOL CheckMissingFiles(bool redraw);
    void DiscardPendingMessages(HWND window);
    void OnGroupInserted(int index);
    void GetSelectionTagName(std::string* text) const;

    // ---- layout ----
    int ThumbSize() const { return m_layout.ThumbSize(); }
    // The cell size (the chosen size + 4 for the shadow); relays out and keeps the position.
    void SetThumbSize(int size);
    const GridLayout& Layout() const { return m_layout; }
    void LayoutGroups();

    // ---- scrolling and view switching ----
    BOOL ScrollByRow(bool down);
    BOOL ScrollByPage(bool down);
    BOOL ScrollToEnd(bool end);
    BOOL ScrollToItem(BOOL* scrolled, const GridPosition* position, bool smooth);
    BOOL ScrollToGroup(CTagTree* group, bool jump);
    BOOL ScrollContinuously();
    void SetScrollStep(int step);
    int ScrollStep() const { return m_scrollStep; }
    void SetScrollDirection(bool down) { m_scrollDown = down; }
    void StopScrolling() { m_scrolling = false; }
    bool ScrollingInProgress() const { return m_scrolling; }
    void SetSmoothScrolling(bool smooth) { m_smooth = smooth; }
    bool SmoothScrolling() const { return m_smooth; }
    BOOL ReloadAndShow(const GridPosition* position);
    BOOL ResetAndScrollTo(int y);
    void SyncRenderedPosition();
    void SyncWithCurrentView(bool force);
    void OnLibrarySwitch(bool leavingCloud, IGridScrollBar* newScrollBar);
    // The lists shown are about to be freed: the grid shows no view until it syncs with the current one.
    void ForgetView();

    // ---- selection ----
    const GridSelection& Selection() const { return m_selection; }
    BOOL IsSelected(int group, int item) const { return m_selection.IsSelected({group, item}); }
    BOOL ClearSelection();
    CMedia* MoveFocus(bool forward, const GridPosition* position, bool notify);
    BOOL SelectAndNotify(const GridPosition* position);
    BOOL FocusFirstVisibleItem();
    BOOL OpenInSingleView(const GridPosition* position);
    BOOL SelectFirstOrLast(bool last);

    // ---- band state (read by the cache and tests) ----
    bool BandShown() const { return m_band.topGroup != nullptr; }
    CDIBSurface* BandSurface() const { return m_bandA.get(); }
    CDIBSurface* ScreenCopy() const { return m_bandB.get(); }
    int ClientWidth() const { return m_width; }
    int ClientHeight() const { return m_height; }
    bool HasPlaceOverlay() const { return m_placeOverlay; }
    bool RubberBandActive() const { return m_rubber.active; }
    // The offset of band surface A in content coordinates (rendered or current position).
    int BandOffset() const;

    // ---- IGridCellHost ----
    int CellSize() const override { return m_layout.ThumbSize(); }
    bool CellSelected(GridPosition position) const override { return m_selection.IsSelected(position); }
    bool PlaceOverlayOn() const override { return m_placeOverlay; }
    CImgBlock* OverlayImage(int which) const override;
    CImgBlock* PlaceholderImage(const CMedia& media) const override;

    // ---- later parts: commands, drag and drop ----
    void OnMediaCommand(UINT id);
    void StartMediaDrag();

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnPlacePicker(WPARAM group, LPARAM item);
    afx_msg LRESULT OnTransferItemDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnImportButton();
    afx_msg LRESULT OnThumbArrived(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPresent(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

  private:
    struct BandState {
        CTagTree* topGroup = nullptr;
        int groupIndex = -1;
        int offsetInGroup = 0;
        int firstItem = 0;
    };
    struct RubberBand {
        bool armed = false;
        bool active = false;
        int anchorX = 0;
        int anchorY = 0;  // content y
        UINT_PTR timer = 0;
        std::unique_ptr<CDIBSurface> shown;
        std::unique_ptr<CDIBSurface> composed;
    };

    friend class GridViewTestAccess;

    struct Animation {
        bool active = false;
        bool down = true;
        int distance = 0;
        int done = 0;
    };

    bool EnsureBandSurfaces();
    void FindBandTop();
    void RenderBand();
    void RenderContent(int contentTop, int contentBottom, bool goingDown);
    void DrawGroupHeader(CTagTree* group, const RECT& header);
    void DrawHeaderText(CTagTree* group, CDIBSurface* surface, int width, int height);
    void DrawNoMedia();
    void CopyShownToScreenCopy();
    void PresentFrom(int y);
    void MarkFirstGridFrame();
    void StartAnimation(bool down, int distance);
    void AnimationTick();
    void ContinuousTick();
    void FinishContinuous();
    void SendVScroll();
    void ApplyMove(int position, bool animate, int step);
    void RepaintScrollBar();
    void UpdateImportButton();
    void NotifyFocus(bool compareWithShown);
    void OnEscapeKey();
    void RedrawAllCells();
    void UpdateRubberBand(int x, int y);
    void FinishRubberBand(int x, int y);
    void DropRubberBand();

    IGridHost& m_host;
    std::unique_ptr<CDDrawDisplay> m_display;
    std::unique_ptr<CDIBSurface> m_bandA;
    std::unique_ptr<CDIBSurface> m_bandB;
    // A group header's text is drawn here and copied into band A: a text DC over band A would copy the
    // whole band out and back for every header.
    std::unique_ptr<CDIBSurface> m_headerStrip;
    std::unique_ptr<CGridThumbCache> m_cache;
    GridScrollModel m_ownScroll;
    IGridScrollBar* m_scrollBar = &m_ownScroll;
    CTagModel* m_model = nullptr;
    int m_viewIndex = -1;
    CCategoryView* m_view = nullptr;
    NodeList* m_ownList = nullptr;
    GridLayout m_layout;
    GridSelection m_selection;
    BandState m_band;
    RubberBand m_rubber;
    std::string m_caption;
    std::unique_ptr<CWnd> m_importButton;
    int m_width = 0;
    int m_height = 0;
    bool m_interactive = false;
    bool m_placeOverlay = true;
    bool m_smooth = true;
    int m_scrollStep = 1;
    bool m_scrollDown = true;
    bool m_scrolling = false;
    Animation m_animation;
    bool m_continuous = false;
    bool m_presentPending = false;
    bool m_firstGridFrameMarked = false;
    int m_bandOffset = 0;  // content y of band surface A's first row
    int m_finalY = 0;      // row of A the window shows when the animation ends
    int m_shownPos = -1;   // content y of surface B (what the window shows), -1 unknown
    bool m_systemMemory = true;
    GridPosition m_lastHit;
    bool m_pressedOnItem = false;
    CPoint m_pressPoint{-1, -1};

    // Commands
  public:
    // Replaces the questions, messages, menu, popup and wallpaper setter of the commands (tests).
    void SetCommandHooks(GridCommandHooks hooks) { m_commandHooks = std::move(hooks); }
    // The right button's menu for the cell at the client point; false when no menu opened.
    bool ShowMediaContextMenu(CPoint point);
    // Attaches the selection (or, with a point, the cell there unless it is selected) to the tag (kind 1)
    // or place (kind 2; 0 the current category's kind) with the id. 1 when attached or nothing selected.
    BOOL AttachSelectionToCategory(const CPoint* point, std::int64_t id, int kind);
    // Removes the tag (kind 1) or place (kind 2) from one medium (the strips' remove button).
    BOOL DetachTagFromMedia(int kind, std::int64_t mediaId, std::int64_t tagId);
    BOOL DetachTagFromSelection(const CTagTree* tag);
    BOOL DetachAllFromSelection();
    // Removes the selected media from the library; without keepFiles their files go to the Trash after a
    // question, and those the Trash could not take are named to the user.
    BOOL DeleteSelection(bool keepFiles);
    void ShowAfterDelete(int group, int item);
    BOOL OpenFocusedFile();
    BOOL LocateFocusedFile();
    // The files of the last delete that stayed outside the Trash.
    const std::vector<std::string>& FilesLeftOutsideTrash() const { return m_filesLeftOutsideTrash; }

  private:
    afx_msg void OnMediaCommandMessage(UINT id) { OnMediaCommand(id); }
    GridCommandHooks& CommandHooks();
    bool Ask(const std::string& text, const std::string& caption);
    void Tell(const std::string& text);
    // Tells "<what>: <reason>.<after>" when the library met a failure (a full disk, a damaged file, a lock
    // held by another program); nothing when it only found nothing to change.
    void TellLibraryFailure(const std::string& what, const DbFailure& failure, const std::string& after = {});
    int MediaFileTypeOf(std::int64_t mediaId) const;
    std::string FocusedFilePath() const;
    void RotateFocused(bool counterClockwise);
    void UpdateFocusedThumbnail();
    void SetFocusedAsWallpaper();
    void OpenAttachTagPopup();
    void RefreshAfterAttach(std::int64_t id, bool redraw);
    // After a detach: the grid lays out the changed list again (or the related tags follow), and places
    // clear the media's has-place marks.
    void FollowDetach(bool listChanged, bool places, const std::vector<std::int64_t>& ids);
    void SendToTrash(const std::vector<std::string>& paths);
    std::vector<std::int64_t> SelectedIds() const;

    GridCommandHooks m_commandHooks;
    std::vector<std::string> m_filesLeftOutsideTrash;

    // Drag and drop
  public:
    CGridDragDrop* DragDrop() const { return m_dragDrop.get(); }

  protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);

  private:
    friend class CGridDragDrop;
    std::unique_ptr<CGridDragDrop> m_dragDrop;
    platform::ThreadOwner m_owner;  // the user-interface thread; workers post their changes to it
};
