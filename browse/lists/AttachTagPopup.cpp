/*
 * Runs a modal popup that picks or creates a tag and hands it to the host, which attaches the
 * selection. OnCreate builds the list first, because the list's size decides the size of the
 * window and of the edit and the place beside the anchor. A clicked row goes straight to
 * AttachToTag; a typed name goes through OnNew, which looks it up, inserts it when absent and then
 * joins the same path. Both then end the modal loop with 1, while the close command, which losing
 * activation also posts, and Escape outside the edit end it with 2.
 */
#include "browse/lists/AttachTagPopup.h"

#include <algorithm>
#include <cstdio>

#include "browse/lists/NavListLook.h"
#include "browse/lists/TagNameLookup.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/TagModel.h"
#include "core/db/CppSQLite3.h"
#include "core/db/MediaDb.h"
#include "core/db/Table.h"
#include "shell/skin/SkinClassTables.h"
#include "shell/skin/SkinGdi.h"

namespace {

constexpr UINT kClose = 101, kNew = 102, kPageUp = 103, kPageDown = 104, kBegin = 105, kEnd = 106;
constexpr UINT kEditId = 1;
constexpr int kMaxName = 200;

}  // namespace

BEGIN_MESSAGE_MAP(CAttachTagPopup, CSkinPopupWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ACTIVATE()
ON_COMMAND(kClose, OnClose)
ON_COMMAND(kNew, OnNewCommand)
ON_COMMAND(kPageUp, OnPageUp)
ON_COMMAND(kPageDown, OnPageDown)
ON_COMMAND(kBegin, OnBegin)
ON_COMMAND(kEnd, OnEnd)
ON_MESSAGE(kAutoCompleteEnter, OnEditEnter)
ON_MESSAGE(kSuggestionClicked, OnRowClicked)
END_MESSAGE_MAP()

CAttachTagPopup::CAttachTagPopup(CTagModel& model, CLibraryOps& ops, IAttachTagHost& host, const RECT& anchor)
    : CSkinPopupWnd("attachtotag", kAttachTagClasses),
      m_model(model),
      m_ops(ops),
      m_host(host),
      m_anchor(anchor) {
    LOGFONTA title{};
    title.lfHeight = -12;
    title.lfWeight = FW_BOLD;
    title.lfQuality = 6;
    title.lfPitchAndFamily = FF_SWISS;
    std::snprintf(title.lfFaceName, sizeof(title.lfFaceName), "%s", "Verdana");
    m_titleFont.CreateFontIndirect(&title);
}

CAttachTagPopup::~CAttachTagPopup() = default;

int CAttachTagPopup::Run(CWnd* frame) {
    return DoModalLayered(frame, 0, 0, 200, 200, FALSE, 240);
}

bool CAttachTagPopup::BuildList() {
    RECT item{};
    int extra = 0;
    if (!m_layout->GetItemRect("ListRect", &item, &extra)) return false;
    // The slot is made relative to the top left corner of the skin's own rectangle.
    m_listRect = CRect(item.left - m_skinRect.left, item.top - m_skinRect.top, item.right - m_skinRect.left,
                       item.bottom - m_skinRect.top);
    const CTagTable::NodeList* tags = m_model.GetCategoryList(kTagCategory, true);
    if (!tags) return false;
    int widest = 0;
    for (const auto& tag : *tags)
        widest = std::max(widest, tag->nameWidth);
    // With no tags, or none with a measured width, the popup is not created: OnCreate turns this
    // false into -1.
    if (widest <= 0) return false;
    const int count = static_cast<int>(tags->size());
    // The 5 taken off here is added back in OnCreate, so the window is at least as wide as the
    // skin. With a skin of 200 and a widest name of 250, the list is 260 wide and the window 265.
    const int width = std::max(SkinWidth() - 5, widest + 10);
    // Below the limit one spare row is added: 4 tags give 5 rows, 75 pixels, while 10 tags or more
    // give 10 rows, 150 pixels. The slot's height in the skin is the minimum.
    const int rows = count < kMaxListRows ? count + 1 : kMaxListRows;
    const int height = std::max(rows * kListRowHeight, m_listRect.Height());
    m_listSize = CSize(width, height);
    if (!m_list.Create(WS_CHILD | WS_VISIBLE, 0, CRect(m_listRect.TopLeft(), m_listSize), this, m_hWnd))
        return false;
    m_list.SetFrame(false);
    if (m_model.CurrentView()) {
        // These nodes are moved into the list control, apart from the model's own list that was
        // measured above.
        auto names = m_model.LoadTagNames(kTagCategory);
        CTagTable::TagList items;
        if (names)
            for (auto& node : *names)
                items.push_back(std::move(node));
        m_list.SetItems(std::move(items), kTagCategory);
    }
    return true;
}

int CAttachTagPopup::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinPopupWnd::OnCreate(cs) == -1) return -1;
    if (!BuildList()) return -1;
    if (!m_edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(13, 37, 113, 54), this, kEditId)) return -1;
    m_edit.SetLimitText(kMaxName);
    m_edit.SetBkColor(RGB(66, 68, 71));
    m_edit.SetTextColor(RGB(255, 255, 255));
    CTagModel* model = &m_model;
    // The lookup keeps a plain pointer to the model, so the model has to outlive the edit.
    m_edit.SetLookup([model](const std::string& text) { return SearchTagNames(*model, text); });
    m_edit.SetCueText("Search tag");
    const int width = m_listSize.cx + 5;
    // The window grows by as much as the list outgrew its slot in the skin.
    const int height = SkinHeight() + m_listSize.cy - m_listRect.Height();
    int top = m_anchor.top - height;
    // The popup sits above the button unless that would put its top above 0; then it starts at the
    // button's bottom edge. A button at 200 and a height of 300 give -100, so it goes below.
    if (top < 0) top = m_anchor.top + m_anchor.Height();
    SetWindowPos(nullptr, m_anchor.left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetRoundedRegion(3, width, m_hWnd, height, FALSE);
    m_edit.SetWindowPos(nullptr, 13, 37, std::max(width - 13 - 22 - 28, 20), 17,
                        SWP_NOZORDER | SWP_NOACTIVATE);
    m_layout->FreeFileData();
    m_edit.SetFocus();
    return 0;
}

void CAttachTagPopup::OnPaint() {
    // The title comes after the base class has painted, as the skin would otherwise cover it; it
    // needs a DC of its own by then.
    CSkinPopupWnd::OnPaint();
    HDC dc = ::GetDC(m_hWnd);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kTitleColour);
    const HGDIOBJ previous = ::SelectObject(dc, m_titleFont.m_hObject);
    CRect title(12, 5, 110, 22);
    ::DrawTextA(dc, "Attach Tag", -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
}

void CAttachTagPopup::OnActivate(UINT state, CWnd* other, BOOL minimised) {
    CSkinPopupWnd::OnActivate(state, other, minimised);
    // Going to another window closes the popup, unless it is the edit's own suggestion list.
    const CTagSuggestList* suggestions = m_edit.List();
    // The close is posted, so the activation change is dealt with before the modal loop ends.
    if (state == WA_INACTIVE && !(suggestions && other && other->m_hWnd == suggestions->m_hWnd))
        PostMessage(WM_COMMAND, kClose);
}

void CAttachTagPopup::AttachToTag(std::int64_t tagId) {
    // OnNew passes 0 when the name could be neither looked up nor added.
    if (tagId == 0) return;
    // The tags view already shows this tag's media.
    if (m_model.CurrentKind() == kTagCategory && m_host.NavSelectedTag() == tagId) return;
    m_host.AttachSelectionToTag(tagId);
}

DbResult<std::int64_t> CAttachTagPopup::TagIdByName(const std::string& name) {
    CppSQLite3DB* db = m_model.Library().GetConnection(m_model.CloudShown());
    if (!db) return {DbStatus::None, 0};
    return DbTry<std::int64_t>([&]() -> std::optional<std::int64_t> {
        // %Q puts the name in quotes and doubles any quote inside it, so a name with an apostrophe
        // stays one SQL string. If several rows match, the first one returned is taken.
        CppSQLite3Format sql;
        CppSQLite3Query q =
            db->Query(sql.Format("select id from %Q where name=%Q;", "Tbl_Event", name.c_str()));
        if (q.AtEnd()) return std::nullopt;
        return q.ColumnInt64(0);
    });
}

std::int64_t CAttachTagPopup::InsertTag(const std::string& name) {
    auto tag = std::make_unique<CTagTree>(FALSE);
    tag->SetName(name.c_str());
    const CTagTree* made = tag.get();  // alive in the cached list or still in `tag`
    BOOL inserted = FALSE;
    // Set up before the insert, so that First can report a failure met during it.
    const DbFailureWatch watch;
    if (!m_ops.InsertCategoryItem(tag, nullptr, kTagCategory, &inserted)) {
        TellLibraryFailure("The tag could not be added", watch.First());
        return 0;
    }
    // Copied before the host is called, so the node itself is not needed once NavTagsChanged has
    // run.
    const std::int64_t id = made->id;
    if (m_model.CurrentKind() == kTagCategory) m_host.NavTagsChanged();
    return id;
}

void CAttachTagPopup::TellLibraryFailure(const std::string& what, const DbFailure& failure) {
    if (!failure.Failed()) return;
    navlist::TellLibraryWarning(GetParent() ? GetParent() : this, FailureSentence(what, failure));
}

bool CAttachTagPopup::OnNew() {
    const std::string name = m_edit.TypedText();
    // An empty edit leaves the popup open.
    if (name.empty()) return false;
    std::int64_t id = 0;
    {
        const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        const DbResult<std::int64_t> found = TagIdByName(name);
        // A name that could not be looked up may well be a tag already: none is made for it.
        if (found.Failed()) TellLibraryFailure("The tag could not be looked up", LastDbFailure());
        // A found name gives its stored id, a missing one is inserted, and a failed lookup leaves
        // 0, which AttachToTag ignores.
        id = found.Found() ? found.value : found.status == DbStatus::None ? InsertTag(name) : 0;
        SetCursor(previous);
    }
    AttachToTag(id);
    // The popup ends here whichever id came out, 0 included.
    EndModalLoop(1);
    return true;
}

LRESULT CAttachTagPopup::OnEditEnter(WPARAM, LPARAM) {
    OnNew();
    return 0;
}

LRESULT CAttachTagPopup::OnRowClicked(WPARAM, LPARAM) {
    // Without a selected row the popup stays open.
    if (const CTag* tag = m_list.GetSelectedItem()) {
        AttachToTag(tag->id);
        EndModalLoop(1);
    }
    return 0;
}

BOOL CAttachTagPopup::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        const bool inEdit = msg->hwnd == m_edit.m_hWnd;
        switch (msg->wParam) {
            case VK_ESCAPE:
                // In the edit, Escape goes on to the edit's own handling below; elsewhere it
                // closes the popup at once.
                if (inEdit) break;
                EndModalLoop(2);
                return TRUE;
            // The paging keys, Home and End drive the list even while the edit has the focus, so
            // Home and End do not move its caret.
            case VK_PRIOR:
                m_list.PageUpDown(false);
                return TRUE;
            case VK_NEXT:
                m_list.PageUpDown(true);
                return TRUE;
            case VK_END:
                m_list.HomeEnd(true);
                return TRUE;
            case VK_HOME:
                m_list.HomeEnd(false);
                return TRUE;
            default:
                break;
        }
        if (inEdit && m_edit.PreTranslateMessage(msg)) return TRUE;
    }
    return CSkinPopupWnd::PreTranslateMessage(msg);
}
