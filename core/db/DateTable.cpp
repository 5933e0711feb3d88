/*
 * Turns one query over the library's media, newest first, into a tree of years, months and days in
 * a single pass. Each row becomes a calendar date and a medium, and the builder opens a new node
 * where the year, month or day differs from the one still open. Counts are added up as nodes
 * close, so a node's childCount is right only once it is closed. The flat list owns the nodes; the
 * year list, the subNodes and the sibling links only point at them. The pass needs the rows sorted
 * by time, since a day that came back later would get a second node.
 */
#include "core/db/DateTable.h"

#include <memory>

namespace {

// Builds the tree level by level while the rows come newest first.
class DateTreeBuilder {
  public:
    DateTreeBuilder(CTagTable::NodeList& flat, CTagTree::NodeList& years) : m_flat(flat), m_years(years) {}

    // Closing a year also closes its month and day, so equal numbers in another year still open
    // new nodes. After 5 March 2022, a medium of 5 March 2021 differs only in the year, yet
    // CloseYear has cleared m_month and m_day and all three levels are opened.
    void Add(const SYSTEMTIME& date, std::unique_ptr<CMedia> media) {
        if (!m_year || date.wYear != m_year->id) {
            CloseYear();
            m_year = OpenNode(date, date.wYear, CDateTable::kYearNode, nullptr, m_lastYear, 12);
            m_years.push_back(m_year);
            m_lastYear = m_year;
            // Sibling links stay within one parent: the first month of a year has no previous
            // node, while the years form one chain.
            m_lastMonth = nullptr;
        }
        if (!m_month || date.wMonth != m_month->id) {
            CloseMonth();
            m_month = OpenNode(date, date.wMonth, CDateTable::kMonthNode, m_year, m_lastMonth, 31);
            m_lastMonth = m_month;
            m_lastDay = nullptr;
        }
        if (!m_day || date.wDay != m_day->id) {
            CloseDay();
            m_day = OpenNode(date, date.wDay, CDateTable::kDayNode, m_month, m_lastDay, 0);
            m_lastDay = m_day;
        }
        m_day->children->push_back(media.release());
        ++m_dayCount;
    }

    // The last row leaves its day, month and year open; without this step their media would be
    // missing from the counts and the total.
    std::int64_t Finish() {
        CloseYear();
        return m_total;
    }

  private:
    // The index is taken before the node is appended, so it is the node's own place in flat. Other
    // nodes may keep the raw pointer, because a growing list moves the owning pointers and not the
    // nodes. A day gets no subNodes, as its media go into children.
    CTagTree* OpenNode(const SYSTEMTIME& date, int id, int kind, CTagTree* parent, CTagTree* previous,
                       size_t subNodeRoom) {
        auto node = std::make_unique<CTagTree>(TRUE);
        node->id = id;
        node->kind = kind;
        node->date = date;
        node->index = static_cast<int>(m_flat.size());
        node->parent = parent;
        node->previous = previous;
        if (previous) previous->next = node.get();
        if (kind != CDateTable::kDayNode) {
            node->expanded = TRUE;
            node->subNodes = new CTagTree::NodeList();
            node->subNodes->reserve(subNodeRoom);
        }
        if (parent) parent->subNodes->push_back(node.get());
        return m_flat.emplace_back(std::move(node)).get();
    }

    // Each close stores the count in its node, adds it to the level above and starts again at 0.
    // Days of 3 and 2 media bring m_monthCount to 5, which becomes the month's childCount and goes
    // on into m_yearCount.
    void CloseDay() {
        if (!m_day) return;
        m_day->childCount = m_dayCount;
        m_monthCount += m_dayCount;
        m_dayCount = 0;
        m_day = nullptr;
    }
    void CloseMonth() {
        CloseDay();
        if (!m_month) return;
        m_month->childCount = m_monthCount;
        m_yearCount += m_monthCount;
        m_monthCount = 0;
        m_month = nullptr;
    }
    void CloseYear() {
        CloseMonth();
        if (!m_year) return;
        m_year->childCount = m_yearCount;
        m_total += m_yearCount;
        m_yearCount = 0;
        m_year = nullptr;
    }

    CTagTable::NodeList& m_flat;
    CTagTree::NodeList& m_years;
    CTagTree* m_year = nullptr;
    CTagTree* m_month = nullptr;
    CTagTree* m_day = nullptr;
    // These outlive the closing of their nodes, since the next sibling still has to be linked to
    // them.
    CTagTree* m_lastYear = nullptr;
    CTagTree* m_lastMonth = nullptr;
    CTagTree* m_lastDay = nullptr;
    int m_dayCount = 0;
    int m_monthCount = 0;
    int m_yearCount = 0;
    std::int64_t m_total = 0;
};

}  // namespace

std::int64_t CDateTable::LoadMediaByTime(CTagTable::NodeList* flat, CTagTree::NodeList* years, int order,
                                         BOOL web) {
    if (!flat || !years) return 0;
    flat->reserve(flat->size() + 100);
    years->reserve(years->size() + 10);
    // flat may already hold nodes, so the first one added here is remembered by index.
    const size_t firstNode = flat->size();
    // All three queries give the same five columns in the same order, which the loop reads by
    // number. The join leaves out media without a row in Tbl_Attrib.
    const char* sql =
        order == kByPictureTime
            ? "select media_id,media_type,pictureTime,place_id,status from tbl_media order by pictureTime "
              "desc,position desc;"
        : web
            ? "select media_id,media_type,importtime,place_id,status from tbl_media order by importtime "
              "desc,position desc;"
            : "select a.media_id,a.media_type,importtime,a.place_id,a.status from tbl_media a, Tbl_Attrib b "
              "where a.media_id=b.media_id order by importtime desc,position desc;";
    DateTreeBuilder builder(*flat, *years);
    const std::int64_t total = DbGuard<std::int64_t>(0, [&] {
        for (CppSQLite3Query q = m_db->Query(sql); !q.AtEnd(); q.Advance()) {
            int status = q.ColumnInt(4, 0);
            if (q.ColumnInt64(3) > 0) status |= CMedia::kHasPlace;
            builder.Add(CalendarOfFileTime(q.ColumnInt64(2)),
                        std::make_unique<CMedia>(q.ColumnInt64(0), q.ColumnInt(1, 0), status));
        }
        return builder.Finish();
    });
    if (total > 0) {
        (*flat)[firstNode]->position = total;
        return total;
    }
    auto none = std::make_unique<CTagTree>(TRUE);
    none->SetName("No Media");
    none->index = 0;
    // The raw pointer is taken before the move below empties none.
    years->push_back(none.get());
    flat->push_back(std::move(none));
    return 0;
}
