// Helpers of the grid tests: a shown list of groups of media made from counts (ids group x 1000 + index).
#pragma once

#include <memory>
#include <vector>

#include "core/db/TagTable.h"

namespace gridtest {

inline CTagTable::NodeList MakeGroups(const std::vector<int>& counts, int mediaType = 0) {
    CTagTable::NodeList list;
    for (size_t g = 0; g < counts.size(); ++g) {
        auto node = std::make_unique<CTagTree>(TRUE);
        node->SetName(("Group " + std::to_string(g)).c_str());
        for (int i = 0; i < counts[g]; ++i) {
            node->children->push_back(new CMedia(static_cast<std::int64_t>(g) * 1000 + i + 1, mediaType, 0));
        }
        node->childCount = counts[g];
        list.push_back(std::move(node));
    }
    return list;
}

}  // namespace gridtest
