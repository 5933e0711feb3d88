/*
 * Shows the tags of one medium in a tag strip, with a geotag strip for the same medium and a title
 * giving the count. SetMedia drives it: it reads the medium's tag ids, matches them to the model's
 * tag nodes, and passes the medium to both strips. The tag strip calls back to load names and to
 * enable the paging buttons, whose commands page that strip. OnCreate must have read the layout
 * rectangles before OnSize can place the strips.
 */
#include "browse/lists/RelatedTags.h"

#include <cstring>

#include "browse/lists/NavListLook.h"
#include "browse/model/CategoryView.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "shell/skin/SkinClassTables.h"

namespace {
constexpr COLORREF kTitleColour = RGB(71, 73, 77);
}  // namespace

// The result follows the order of the ids, and ids without a node are dropped: ids 7, 3, 9 against
// nodes 3 and 7 give 7, 3. The pointers are borrowed, so they hold only as long as the list keeps
// its nodes.
std::vector<CTagTree*> RelatedTagNodes(const std::vector<std::int64_t>& tagIds,
                                       const CTagTable::NodeList* tags) {
    std::vector<CTagTree*> related;
    if (!tags) return related;
    for (std::int64_t id : tagIds)
        for (const auto& node : *tags)
            if (node->id == id) {
                related.push_back(node.get());
                break;
            }
    return related;
}

BEGIN_MESSAGE_MAP(CRelatedTagsPane, CSkinWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_COMMAND(CRelatedTagsPane::kPreviousButton, OnPrevious)
ON_COMMAND(CRelatedTagsPane::kNextButton, OnNext)
END_MESSAGE_MAP()

CRelatedTagsPane::CRelatedTagsPane(CTagModel& model, INavListHost& host)
    : CSkinWnd("mediatags", kMediaTagsClasses), m_model(model), m_host(host) {
    const LOGFONTA font = navlist::VerdanaFont(-10, FW_BOLD, false);
    m_titleFont.CreateFontIndirect(&font);
}

CRelatedTagsPane::~CRelatedTagsPane() {
    // Members are destroyed after this body, so the window goes while the strips and the title
    // font still exist.
    DestroyWindow();
}

BOOL CRelatedTagsPane::Create(CWnd* parent, const RECT& rect, UINT id) {
    if (!CreateChild(WS_VISIBLE, &rect, parent)) return 0;
    // CreateChild takes no id, so it is set on the finished window.
    SetWindowLongPtrA(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(id));
    return 1;
}

int CRelatedTagsPane::OnCreate(LPCREATESTRUCT cs) {
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    // Both rectangles are required. Returning -1 makes Windows abandon the creation.
    if (!m_layout || !m_layout->GetItemRect("TagsRect", &m_tagsRect, nullptr) ||
        !m_layout->GetItemRect("DGTagRect", &m_geoRect, nullptr))
        return -1;
    if (!m_tagStrip.Create(this, m_tagsRect, 0) || !m_geotagStrip.Create(this, m_geoRect, 0)) return -1;
    // The strip gets the address of the vector, which SetMedia refills in place; the strip
    // therefore needs a Refresh after each change.
    m_tagStrip.SetTags(&m_related);
    // The table is looked up at each call, since the model may have switched between the local and
    // the cloud library.
    m_tagStrip.SetNameLoader([this](CTagTree* tag) {
        if (auto* events =
                dynamic_cast<CTagTable*>(m_model.Library().GetTable("Tbl_Event", m_model.CloudShown())))
            events->LoadTagName(tag);
    });
    m_tagStrip.SetButtons([this](bool previous, bool next) {
        EnableButton(kPreviousButton, previous);
        EnableButton(kNextButton, next);
    });
    // There is nothing to page until the strip reports otherwise.
    EnableButton(kPreviousButton, false);
    EnableButton(kNextButton, false);
    m_layout->FreeFileData();
    return 0;
}

void CRelatedTagsPane::EnableButton(UINT id, bool enable) {
    if (!m_layout) return;
    if (CWnd* button = m_layout->GetControl(static_cast<int>(id)))
        button->EnableWindow(enable ? TRUE : FALSE);
}

void CRelatedTagsPane::SetMedia(std::int64_t mediaId) {
    m_related.clear();
    m_mediaId = mediaId;
    const bool cloud = m_model.CloudShown();
    if (mediaId > 0) {
        std::vector<std::int64_t> tagIds;
        auto* media = dynamic_cast<CMediaTable*>(m_model.Library().GetTable("Tbl_Media", cloud));
        // A failed lookup leaves the list empty, so the title reads "Related tags (0)", unlike the
        // text for no medium at all.
        if (media && media->GetMediaTags(mediaId, &tagIds, nullptr))
            m_related = RelatedTagNodes(tagIds, m_model.GetCategoryList(kTagCategory, true));
    }
    m_title = mediaId > 0 ? "Related tags (" + std::to_string(m_related.size()) + ")"
                          : std::string("Related tags (No selected media)");
    m_tagStrip.SetPaneMedia(mediaId);
    // A new medium starts at its first tag, as the old position may lie past the end of the new
    // list.
    m_tagStrip.SetFirst(0);
    m_tagStrip.Refresh();
    m_geotagStrip.SetMedia(m_model.Library(), cloud, mediaId);
    if (m_hWnd) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

void CRelatedTagsPane::OnPrevious() {
    m_tagStrip.PageBack();
}

void CRelatedTagsPane::OnNext() {
    m_tagStrip.PageForward();
}

void CRelatedTagsPane::OnSize(UINT type, int width, int height) {
    CSkinWnd::OnSize(type, width, height);
    // Only the width follows the window. If it is 60 wider than the skin, each strip becomes 60
    // wider than its layout rectangle, with its left edge, top and height unchanged.
    const int grow = width - SkinWidth();
    const auto place = [&](CLinkStrip& strip, const RECT& designed) {
        // A size message can arrive before the strips have windows.
        if (!strip.m_hWnd) return;
        strip.MoveWindow(designed.left, designed.top, std::max(0, designed.right - designed.left + grow),
                         designed.bottom - designed.top);
    };
    place(m_tagStrip, m_tagsRect);
    place(m_geotagStrip, m_geoRect);
}

void CRelatedTagsPane::OnPaint() {
    CSkinWnd::OnPaint();
    if (m_title.empty()) return;
    // The base class has finished its own painting, so the title is drawn over it through a
    // separate DC.
    HDC dc = ::GetDC(m_hWnd);
    if (!dc) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    RECT box{10, 6, client.right - 5, 22};
    HGDIOBJ old = SelectObject(dc, m_titleFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTitleColour);
    DrawTextA(dc, m_title.c_str(), -1, &box, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
}
