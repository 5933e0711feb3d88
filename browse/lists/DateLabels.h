// The labels of the date tree's nodes, shared by the date list's rows and the grid's group headers: month
// and weekday names come from the language module (months 11000.., weekdays 11012.. from Sunday).
#pragma once

#include <string>

class CTagTree;

// The month-first order of the settings (set for the United States or when the nation is unknown); true
// while the program has no settings.
bool MonthFirstDates();

std::string MonthName(int month);      // 1..12
std::string WeekdayName(int weekday);  // 0 Sunday .. 6 Saturday
// 0 Sunday .. 6 Saturday of a Gregorian date.
int DayOfWeek(int year, int month, int day);

// A year node: "2010"; a month node: "March 2010"; a day node: "March 07, 2010 (3)" month first, else
// "07 March 2010 (3)", the count being the node's media.
std::string FormatDateNodeLabel(const CTagTree& node, bool monthFirst);
// The header of a media group of the grid: a month group (kind 3) "March 2010 (3)", an import-day group
// (kind 0) "March 07, 2010 (3)" month first, else "07 March 2010 (3)"; other groups have none (empty).
std::string FormatDateGroupCaption(const CTagTree& group, bool monthFirst);
// The caption of a date list row: a day "Sunday 07 (3)", a year or a month its label and count.
std::string DateRowCaption(const CTagTree& node, bool monthFirst);
