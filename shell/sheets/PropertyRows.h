// The rows of a properties list: named values under group headers, made apart from the list control so that
// what a page shows can be checked row by row.
#pragma once

#include <string>
#include <vector>

class CListCtrl;

struct PropertyRow {
    int group;
    std::string name;
    std::string value;
};

struct PropertyGroup {
    int id;
    std::string header;
};

struct PropertyTable {
    std::vector<PropertyGroup> groups;
    std::vector<PropertyRow> rows;

    void AddGroup(int id, std::string header) { groups.push_back({id, std::move(header)}); }
    void Add(int group, std::string name, std::string value) {
        rows.push_back({group, std::move(name), std::move(value)});
    }
    // Adds the row only when the value is not empty.
    void AddIfAny(int group, std::string name, std::string value) {
        if (!value.empty()) Add(group, std::move(name), std::move(value));
    }
    // The value of the first row of that name in the group, or null.
    const std::string* Find(int group, const std::string& name) const;
    bool empty() const { return rows.empty(); }
};

// Sets the list up as both properties lists are (info tips, full-row selection, group view, the columns
// "Property" and "Value" at the widths, left aligned) and fills it with the table.
void SetUpPropertyList(CListCtrl& list, int nameWidth, int valueWidth);
void FillPropertyList(CListCtrl& list, const PropertyTable& table);
