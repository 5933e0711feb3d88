// The state of one browse category (tags, places or dates) while the user moves between categories: how it
// is laid out, the visible rows of the date tree, the navigation list's pages, the item to select next, the
// thumbnail size and the list the grid shows.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/db/TagTable.h"

// CategoryKind: the three kinds of category list.
enum CategoryKind : int { kNoCategory = 0, kTagCategory = 1, kPlaceCategory = 2, kDateCategory = 3 };

class CCategoryView {
  public:
    using RowList = std::deque<CTagTree*>;  // nodes of the date list, not owned

    CCategoryView(int kind, int thumbSize) : kind(kind), thumbSize(thumbSize) {}
    virtual ~CCategoryView() = default;

    // Forgets what depends on the category list: the date rows and the navigation list's pages.
    void Clear();

    int kind;
    int placesLayout = 1;  // places: 1 on the map, 0 as a list
    int dateOrder = 0;     // dates: 0 by picture time, 1 by import time
    std::unique_ptr<RowList> dateRows;
    std::vector<int> itemList;  // tags and places: the navigation list's page start indexes
    int rowCount = 0;           // tags and places: the navigation list's current page
    std::int64_t pendingItem = 0;
    int thumbSize;
    bool showsList = false;
    CTagTable::NodeList* shownList = nullptr;  // not owned
    int singleViewLayout = 0;                  // 0 none, 1 side by side, 2 top and bottom
    int singleViewSplit = 0;
};
