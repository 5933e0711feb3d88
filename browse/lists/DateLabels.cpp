/*
 * Turns the dates and counts of tree nodes into display text. Month and weekday names come from
 * the skin's strings, and Printed does the formatting. The month-first choice is passed in by the
 * caller; MonthFirstDates reads it from the configuration.
 */
#include "browse/lists/DateLabels.h"

#include <cstdio>

#include "core/db/DateTable.h"
#include "core/db/MediaEntries.h"
#include "shell/app/MyApp.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinStrings.h"

namespace {

// The ids run on without a gap: March is 11002, December 11011, and weekday 0 follows at 11012.
constexpr int kFirstMonthString = 11000;
constexpr int kFirstWeekdayString = 11012;

// The first snprintf only measures; the second fills a buffer with one extra byte for the
// terminator, which resize then cuts off. An empty or failed result gives an empty string.
template <class... Arguments>
std::string Printed(const char* format, Arguments... arguments) {
    const int size = std::snprintf(nullptr, 0, format, arguments...);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, arguments...);
    text.resize(static_cast<size_t>(size));
    return text;
}

}  // namespace

bool MonthFirstDates() {
    const CMyApp* app = GetMyApp();
    // Without an application object or its configuration, dates are month first.
    return !app || !app->UIConfig() || app->UIConfig()->m_monthFirstDates;
}

std::string MonthName(int month) {
    return month >= 1 && month <= 12 ? LoadSkinString(kFirstMonthString + month - 1) : std::string();
}

std::string WeekdayName(int weekday) {
    return weekday >= 0 && weekday <= 6 ? LoadSkinString(kFirstWeekdayString + weekday) : std::string();
}

int DayOfWeek(int year, int month, int day) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) return 0;
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year.
    if (month < 3) --year;
    // 0 is Sunday. For 7 March 2010: 2010 + 502 - 20 + 5 + 2 + 7 = 2506, which 7 divides evenly,
    // so the result is 0.
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

namespace {

std::string MonthAndYear(const SYSTEMTIME& d) {
    return Printed("%s %04d", MonthName(d.wMonth).c_str(), int(d.wYear));
}

// "March 07, 2010 (3)" month first, else "07 March 2010 (3)".
std::string DayWithCount(const SYSTEMTIME& d, int count, bool monthFirst) {
    return monthFirst
               ? Printed("%s %02d, %04d (%d)", MonthName(d.wMonth).c_str(), int(d.wDay), int(d.wYear), count)
               : Printed("%02d %s %04d (%d)", int(d.wDay), MonthName(d.wMonth).c_str(), int(d.wYear), count);
}

}  // namespace

std::string FormatDateNodeLabel(const CTagTree& node, bool monthFirst) {
    const SYSTEMTIME& d = node.date;
    switch (node.kind) {
        case CDateTable::kYearNode:  // the "No Media" node of an empty library keeps its name
            return node.name ? std::string(node.name) : std::to_string(d.wYear);
        case CDateTable::kMonthNode:
            return MonthAndYear(d);
        case CDateTable::kDayNode:
            return DayWithCount(d, node.childCount, monthFirst);
        default:
            return node.name ? node.name : "";
    }
}

std::string FormatDateGroupCaption(const CTagTree& group, bool monthFirst) {
    constexpr int kImportDayGroup = 0;
    constexpr int kMonthGroup = 3;
    if (group.kind == kMonthGroup)
        return Printed("%s (%d)", MonthAndYear(group.date).c_str(), group.childCount);
    if (group.kind == kImportDayGroup) return DayWithCount(group.date, group.childCount, monthFirst);
    // Groups of other kinds get no caption.
    return {};
}

std::string DateRowCaption(const CTagTree& node, bool monthFirst) {
    const SYSTEMTIME& d = node.date;
    // Days have their own branch because their node label already carries the count; year and
    // month labels do not, so it is added below.
    if (node.kind == CDateTable::kDayNode)
        return Printed("%s %02d (%d)", WeekdayName(DayOfWeek(d.wYear, d.wMonth, d.wDay)).c_str(), int(d.wDay),
                       node.childCount);
    if (node.kind == CDateTable::kYearNode || node.kind == CDateTable::kMonthNode)
        return Printed("%s (%d)", FormatDateNodeLabel(node, monthFirst).c_str(), node.childCount);
    return node.name ? node.name : "";
}
