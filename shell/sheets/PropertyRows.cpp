/*
 * Keeps the rows of a properties list as plain data and copies them into a list control, which has
 * to be given its columns once before it is filled.
 */
#include "shell/sheets/PropertyRows.h"

#include "platform/ui/ListView.h"

// The pointer leads into `rows`, so adding a row can make it invalid.
const std::string* PropertyTable::Find(int group, const std::string& name) const {
    for (const PropertyRow& row : rows)
        if (row.group == group && row.name == name) return &row.value;
    return nullptr;
}

void SetUpPropertyList(CListCtrl& list, int nameWidth, int valueWidth) {
    list.SetExtendedStyle(LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT);
    list.EnableGroupView(TRUE);
    list.InsertColumn(0, "Property", LVCFMT_LEFT, nameWidth);
    list.InsertColumn(1, "Value", LVCFMT_LEFT, valueWidth);
}

void FillPropertyList(CListCtrl& list, const PropertyTable& table) {
    for (const PropertyGroup& group : table.groups) {
        LVGROUP g;
        g.mask = LVGF_HEADER | LVGF_GROUPID;
        g.pszHeader = group.header.c_str();
        g.iGroupId = group.id;
        list.InsertGroup(-1, &g);
    }
    for (const PropertyRow& row : table.rows) {
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_GROUPID;
        // Inserting at the current count keeps the table's order and puts a second table below the
        // rows already there.
        item.iItem = list.GetItemCount();
        item.pszText = const_cast<char*>(row.name.c_str());
        item.iGroupId = row.group;
        const int at = list.InsertItem(&item);
        // InsertItem fills only the first column; the value goes in at the index it returned.
        if (at >= 0) list.SetItemText(at, 1, row.value.c_str());
    }
}
