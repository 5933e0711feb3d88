/*
 * Turns a search text into SQL, runs it into month groups and words the grid's caption. BuildSql
 * makes the text a LIKE pattern and prints it into one of two query forms; Run relies on that
 * query's column order and its newest-first sorting. The total that Run leaves in the first
 * group's position is what the captions print.
 */
#include "browse/lists/DateSearch.h"

#include <cinttypes>
#include <cstdio>

#include "core/db/CppSQLite3.h"
#include "core/db/DateTable.h"
#include "platform/base/Text.h"

namespace datesearch {

namespace {

constexpr int kDeletedStatus = 2;

// The four queries by library and date order: the time column is the only difference between the orders.
std::string QueryFor(bool cloud, int dateOrder) {
    // The name goes straight into the SQL, so it comes from these two literals and not from input.
    const std::string time = dateOrder == 0 ? "pictureTime" : "importtime";
    // The unary plus before status keeps SQLite from using an index on that column for the test.
    // The cloud form has three %Q places and the local form four, and BuildSql has to pass as many
    // patterns.
    if (cloud)
        return "select media_id,media_type," + time +
               ",place_id,status from tbl_media where +status!=%d and ((media_id in (select media_id from "
               "tbl_eventmedia where id in (select id from tbl_event where name like %Q escape '#'))) or "
               "(place_id in (select id from Tbl_Place where name like %Q escape '#')) or (title like %Q "
               "escape "
               "'#')) order by " +
               time + " desc,position desc;";
    return "select a.media_id,media_type," + time +
           ",place_id,a.status from tbl_media a,tbl_attrib b where a.media_id=b.media_id and +a.status!=%d "
           "and "
           "((a.media_id in (select media_id from tbl_eventmedia where id in (select id from tbl_event where "
           "name like %Q escape '#'))) or (place_id in (select id from Tbl_Place where name like %Q escape "
           "'#')) or (path_id in (select path_id from tbl_path where path_name like %Q escape '#')) or "
           "(file_name like %Q escape '#')) order by " +
           time + " desc,position desc;";
}

template <class... Arguments>
std::string Printed(const char* format, Arguments... arguments) {
    char buffer[kCaptionBytes * 2];
    // snprintf returns the length the whole text needs, so a result of 450 is cut to the 399 bytes
    // that the 400-byte buffer really holds.
    const int size = std::snprintf(buffer, sizeof(buffer), format, arguments...);
    return size > 0 ? std::string(buffer, std::min(static_cast<size_t>(size), sizeof(buffer) - 1))
                    : std::string();
}

}  // namespace

std::string BuildSql(bool cloud, int dateOrder, const char* text) {
    if (!text || !*text || (dateOrder != 0 && dateOrder != 1)) return {};
    const std::unique_ptr<char[]> pattern(MakeLikePattern(text));
    if (!pattern) return {};
    CppSQLite3Format sql;
    const std::string query = QueryFor(cloud, dateOrder);
    const char* p = pattern.get();
    const char* made = cloud ? sql.Format(query.c_str(), kDeletedStatus, p, p, p)
                             : sql.Format(query.c_str(), kDeletedStatus, p, p, p, p);
    return made ? made : "";
}

bool Run(CppSQLite3DB& db, const std::string& sql, CTagTable::NodeList& groups) {
    CTagTree* group = nullptr;
    std::int64_t total = 0;
    auto closeGroup = [&] {
        if (group) group->childCount = static_cast<int>(group->children->size());
    };
    bool ok = true;
    try {
        for (CppSQLite3Query q = db.Query(sql.c_str()); !q.AtEnd(); q.Advance()) {
            const SYSTEMTIME date = CalendarOfFileTime(q.ColumnInt64(2));
            // The rows come sorted by time, so comparing with the open group is enough: rows of 20
            // March, 3 March and 28 February of one year make two groups with childCount 2 and 1,
            // and position 3 on the first.
            if (!group || group->date.wYear != date.wYear || group->date.wMonth != date.wMonth) {
                closeGroup();
                auto node = std::make_unique<CTagTree>(TRUE);
                node->kind = CDateTable::kDayNode;
                node->date = date;
                node->index = static_cast<int>(groups.size());
                group = groups.emplace_back(std::move(node)).get();
            }
            int status = q.ColumnInt(4, 0);
            if (q.ColumnInt64(3) > 0) status |= CMedia::kHasPlace;
            group->children->push_back(new CMedia(q.ColumnInt64(0), q.ColumnInt(1, 0), status));
            ++total;
        }
    } catch (const CppSQLite3Exception&) {
        ok = false;
    }
    // Closes the last group, also when an exception left it open, so that partly read groups still
    // have a matching count.
    closeGroup();
    if (!groups.empty()) groups.front()->position = total;
    return ok;
}

std::string ResultCaption(const std::string& text, const CTagTable::NodeList& groups) {
    auto format = [&](const std::string& shown) {
        return groups.empty()
                   ? Printed("Search all \"%s\", no media found", shown.c_str())
                   : Printed("Search all \"%s\", find %" PRId64 " media in %d dates", shown.c_str(),
                             groups.front()->position, static_cast<int>(groups.size()));
    };
    std::string caption = format(text);
    // Printed cuts at 399 bytes, so a caption that long already fails the first test; the second
    // fails when a zero byte inside the text ended the print early.
    if (caption.size() < kCaptionBytes && caption.size() == format("").size() + text.size()) return caption;
    // Cut the text so that the whole caption, with "...", fits.
    const size_t room = kCaptionBytes - 1 - format("...").size();
    // With no groups the fixed words and the dots take 32 bytes, which leaves 199 - 32 = 167 bytes
    // for the text and makes a caption of at most 199.
    return format(text.substr(0, platform::Utf8PrefixLength(text, room)) + "...");
}

std::string AllMediaCaption(const CTagTable::NodeList* list) {
    if (!list || list->empty()) return {};
    return Printed("All Media (%" PRId64 ")", list->front()->position);
}

}  // namespace datesearch
