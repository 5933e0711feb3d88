// The related-tags pane under the navigation list in the tags category: a bold title with the count of the
// current medium's tags, the tag strip (its tags as links, paged with the pane's previous and next buttons)
// and the geotag strip (its picture date and place). The related tags are the medium's tag links, in the
// order the database gives them, that the tag model's tag list holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/lists/GeoTagStrip.h"
#include "browse/lists/TagStrip.h"
#include "core/db/TagTable.h"
#include "shell/skin/SkinWnd.h"

class CTagModel;

// The first node of the list with each id, in the ids' order; ids without a node are left out.
std::vector<CTagTree*> RelatedTagNodes(const std::vector<std::int64_t>& tagIds,
                                       const CTagTable::NodeList* tags);

class CRelatedTagsPane : public CSkinWnd {
  public:
    static constexpr UINT kPreviousButton = 101;
    static constexpr UINT kNextButton = 102;

    // The host (the frame the strips' links act through) outlives the pane.
    CRelatedTagsPane(CTagModel& model, INavListHost& host);
    ~CRelatedTagsPane() override;

    // A visible child of the parent at the rectangle; the left view makes it under the navigation list.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // Recomputes everything for the medium (0 or less: none).
    void SetMedia(std::int64_t mediaId);

    std::int64_t Media() const { return m_mediaId; }
    const std::string& Title() const { return m_title; }
    const std::vector<CTagTree*>& Related() const { return m_related; }
    CTagStrip& TagStrip() { return m_tagStrip; }
    CGeotagStrip& GeotagStrip() { return m_geotagStrip; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnPaint();
    afx_msg void OnPrevious();
    afx_msg void OnNext();
    DECLARE_MESSAGE_MAP()

  private:
    void EnableButton(UINT id, bool enable);

    CTagModel& m_model;
    INavListHost& m_host;
    std::int64_t m_mediaId = 0;
    std::vector<CTagTree*> m_related;
    std::string m_title = "Related tags";
    CFont m_titleFont;
    CTagStrip m_tagStrip{m_host};
    CGeotagStrip m_geotagStrip{m_host};
    RECT m_tagsRect{};
    RECT m_geoRect{};
};
