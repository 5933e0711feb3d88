// The left view's tag and place navigation list: the tags (with the four tabs above them) or the places of
// the library as a cloud of framed name boxes, cut into pages that exactly fill the window, with a page bar
// under them. Choosing a tab, a tag or a place loads its media and hands them to the grid with a caption.
// The list draws into an off-screen surface and copies it to the window. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browse/AutoCompleteEdit.h"
#include "browse/lists/DragPicture.h"
#include "browse/lists/NavCanvas.h"
#include "browse/lists/NavListHost.h"
#include "browse/lists/NavListPaging.h"
#include "browse/model/NameMeasurer.h"
#include "core/db/TagTable.h"
#include "media/image/ImgBlock.h"
#include "platform/ui/Afx.h"
#include "shell/popups/MediaDrag.h"

class CCategoryView;
class CLibraryOps;
class CPlaceTable;
class CTagModel;

class CTagNavList : public CWnd, public INameMeasurer, private IMediaDropView {
  public:
    enum Tab { kNoTab = -1, kRecentImportTab = 0, kHotTab = 1, kNoTagTab = 2, kAllTab = 3 };
    static constexpr int kTabCount = 4;
    static constexpr std::int64_t kRecentImportRequest = 0xF0000000;
    static constexpr int kRecentImportDays = 10;
    static constexpr int kTopMediaCount = 200;
    static constexpr DWORD kDragScrollInterval = 400;  // ms between page flips while a drag rests at an edge
    // Context menu commands.
    enum Command : UINT {
        kInsertCommand = 6300,
        kRenameCommand = 6301,
        kLocationCommand = 6302,
        kDeleteCommand = 6303,
        kAddTagCommand = 6304,
        kDeleteEmptyCommand = 6305,
        kLastCommand = 6350
    };

    // Asked before a destructive command; true to go on.
    using Confirm = std::function<bool(CWnd* owner, const std::string& message)>;
    // Tells the user what went wrong (a change the library could not store).
    using Inform = std::function<void(CWnd* owner, const std::string& message)>;

    // The host (the grid, the earth pane and the frame the list works with) outlives the list.
    CTagNavList(CTagModel& model, CLibraryOps& ops, INavListHost& host);
    ~CTagNavList() override;

    // A visible child of the parent; the left view makes it over its upper part.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // ---- modes and refresh ----
    // Shows the current view's kind (tags or places); previousKind 3 (dates) runs the full refresh.
    BOOL SetCategory(int previousKind);
    void RebuildPageIndex(int anchor);
    void LayoutPage();
    void Redraw();
    void Repaint(bool full);
    // Rebuild, layout, redraw and repaint in full, keeping the anchor's page.
    void Refresh(int anchor = -1);
    BOOL GoToPage(int page);
    // The client area less the rows above the items and half the page bar (the drag auto-scroll band).
    void GetDragScrollRect(RECT* rect) const override;

    // ---- the search edit (tags mode) ----
    static constexpr UINT kSearchEditId = 1;
    static constexpr int kSearchTextLimit = 200;
    // The edit under the tabs that finds a tag by name (null in places mode).
    CAutoCompleteEdit* SearchEdit() const { return m_searchEdit.get(); }
    // Enter in the search edit: selects its highlighted suggestion, else its first; false without one.
    BOOL SelectSearchSuggestion();

    // ---- selection and media lists ----
    BOOL SelectTag(const CTagTree* node);
    BOOL SelectTab(int tab);
    BOOL LoadSelectionMedia();
    BOOL OnImportFinished();
    // Searches tags, places, folders and file names for the text (null repeats the last search).
    BOOL SearchMedia(const char* text);
    void ClearSelection(bool repaint);
    CTagTree* GetSelectedNode() const;
    std::int64_t SelectedId() const { return m_selectedId; }
    int SelectedTab() const { return m_selectedTab; }
    // The grid's caption for the list shown (empty: none).
    const std::string& Caption() const { return m_caption; }
    const CTagTable::NodeList& MediaList() const { return m_mediaList; }

    // ---- commands and renaming ----
    // Runs a context-menu command on the node (null for the commands on empty space).
    BOOL RunCommand(UINT id, CTagTree* node);
    // Gives the node the new name (trailing blanks cut); false when nothing was stored.
    BOOL ApplyRename(CTagTree* node, const char* text);
    void SetConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void SetInform(Inform inform) { m_inform = std::move(inform); }

    // ---- drag and drop ----
    // Moves the dragged node in front of the target, in the database and in the list; false when nothing
    // moved (the target is the node itself or the one right after it).
    BOOL Reorder(CTagTree* dragged, CTagTree* target);
    // The node a tag drag out of this list carries (null outside one).
    CTagTree* DragNode() const { return m_dragNode; }
    // The picture of a tag or place drag out of this list (the kind's icon with the hand, and the name),
    // made on the first call of a drag; null outside one. Also for the grid when such a drag enters it.
    const droppic::DragPicture* BuildDragCursor(int* width, int* height);
    // Whether the drag image follows the pointer over the list now.
    bool DragImageShown() const { return m_dragShow.Active(); }

    // ---- what tests and the drop code read ----
    int Kind() const;
    int CurrentPage() const;
    int PageCount() const;
    const std::vector<navlist::PlacedBox>& Cells() const { return m_cells; }
    const navlist::PageBar& PageBarLayout() const { return m_pageBar; }
    int ItemTop() const { return m_itemTop; }
    int BottomMargin() const { return m_bottomMargin; }
    RECT TabRect(int tab) const { return m_tabs[tab]; }
    int TabCount() const { return m_tabCount; }
    CTagTree* NodeOfCell(const navlist::PlacedBox& cell) const;

    // INameMeasurer: a name in the item font.
    int MeasureName(const char* name) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnMenuCommand(UINT id);
    afx_msg LRESULT OnSearchEnter(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    // IMediaDropView: tags dragged from the lists, media from the grid.
    DWORD OnDragEnter(DWORD keyState, POINT point) override;
    DWORD OnDragOver(DWORD keyState, POINT point) override;
    void OnDragLeave() override;
    DWORD OnDrop(DWORD keyState, POINT point, DWORD effect) override;
    bool OnScroll(UINT scrollCode, bool doScroll) override;

  private:
    void StartDrag();

    // What lies under a point: a tab, a cell, a page button or an arrow.
    struct Hit {
        int tab = kNoTab;
        int cell = -1;
        int pageButton = -1;
        int arrow = -1;
    };

    CCategoryView* View() const;
    CTagTable::NodeList* CategoryList() const;
    CTagTable* Table() const;
    bool Cloud() const;
    bool EarthLayout() const;
    void LayoutTabs();
    void CreateSearchEdit();
    Hit HitTest(CPoint point) const;
    int CellOfNode(std::int64_t id) const;
    int IndexInList(std::int64_t id) const;
    void DrawItem(HDC dc, const RECT& rect, const char* text, bool tab, int look) const;
    void DrawPageBar(HDC dc) const;
    void RedrawCell(int cell);
    // Hands the list to the grid with its caption; node: the selected tag or place.
    BOOL ShowMediaList(CTagTable::NodeList* list, const CTagTree* node, bool reset);
    void SetCaption(CTagTable::NodeList* list, const CTagTree* node);
    BOOL SelectNode(const CTagTree* node);
    BOOL LoadTabList(int tab);
    BOOL ActivateHit(const Hit& hit);
    BOOL InsertNew(CTagTree* anchor);
    // geotag: a new place positioned and named in the mini geotag pane, inserted before anchor; a place
    // given a new position there ("Location" in the places view).
    BOOL InsertNewPlace(CTagTree* anchor);
    BOOL LocatePlace(CTagTree* node, int cell);
    // "Location" in the tags view: the place named like the tag, positioned in the mini geotag pane, becomes
    // the place of every medium of the tag that has none.
    BOOL LocateTag(CTagTree* tag, int cell);
    // Runs the mini geotag pane on the place at the cell's left-bottom corner; its modal result.
    int RunGeotagPaneAtCell(CTagTree* place, int cell);
    BOOL DeleteNode(CTagTree* node);
    BOOL DeleteEmptyTags();
    bool Ask(const std::string& message);
    // Tells "<what>: <reason>." when the library met a failure; nothing when it only found nothing to do.
    void TellLibraryFailure(const std::string& what, const DbFailure& failure);
    void StartRename(int cell);

    CTagModel& m_model;
    CLibraryOps& m_ops;
    INavListHost& m_host;
    CNavCanvas m_canvas;
    CFont m_itemFont;
    CFont m_tabFont;
    CFont m_pageFont;
    CFont m_pageFontCurrent;
    int m_width = 0;
    int m_height = 0;
    int m_tabCount = 0;
    RECT m_tabs[kTabCount]{};
    int m_tabNameWidths[kTabCount]{};  // measured once in the tab font
    bool m_tabsLaidOut = false;
    int m_itemTop = 6;
    int m_bottomMargin = navlist::kMinBottomMargin;
    std::vector<navlist::PlacedBox> m_cells;
    navlist::PageBar m_pageBar;
    std::int64_t m_selectedId = 0;
    int m_selectedTab = kNoTab;
    Hit m_hover;
    CTagTree* m_menuNode = nullptr;
    Hit m_pressed;
    CPoint m_downPoint{-1, -1};
    bool m_tracking = false;
    CTagTable::NodeList m_mediaList;
    std::string m_searchText;
    std::string m_caption;
    Confirm m_confirm;
    Inform m_inform;
    std::unique_ptr<CAutoCompleteEdit> m_searchEdit;
    // The drag picture's parts (loaded once), the picture of the running drag and its showing.
    std::unique_ptr<CDIB> m_handImage;
    std::unique_ptr<CDIB> m_kindImages[2];
    std::unique_ptr<droppic::DragPicture> m_dragPicture;
    droppic::CDragImageShow m_dragShow;
    bool m_cursorHidden = false;
    std::unique_ptr<CMediaDropTarget> m_dropTarget;
    CTagTree* m_dragNode = nullptr;
};
