/*
 * Runs tables of input texts through the two list splitters and compares the resulting slot arrays
 * with plain string vectors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/StringLists.h"

namespace {

// Walks up to highWater rather than count, because empty slots may lie between used ones; null
// slots are skipped.
std::vector<std::string> Items(const CStringSlotArray& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.highWater; ++i) {
        if (list.slots[i]) items.emplace_back(list.slots[i]);
    }
    return items;
}

using Parts = std::vector<std::string>;

// A separator ends a part, so a trailing one adds no empty part: "a;b;" gives two. Leading and
// doubled separators do give empty parts, and an empty or null text gives a single empty one.
TEST(ServicesListsTest, SplitString) {
    const struct {
        const char* text;
        Parts parts;
    } cases[] = {
        {"a;b;", {"a", "b"}},
        {";a", {"", "a"}},
        {"a;;b", {"a", "", "b"}},
        {"", {""}},
        {";", {""}},
        {"one", {"one"}},
        {"1;2;3;4;5;6;7;8;9;10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const auto& c : cases) {
        const auto list = SplitString(c.text, ';');
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Items(*list), c.parts) << c.text;
        EXPECT_EQ(list->count, static_cast<int>(c.parts.size()));
        EXPECT_EQ(list->owning, 1);
    }
    EXPECT_EQ(Items(*SplitString(nullptr, ';')), Parts{""});
}

// Quoted names may contain spaces, and an unpaired quote yields no name. Unquoted names of two or
// three characters are dropped, while "abcd" with four is kept.
TEST(ServicesListsTest, SplitFileNameList) {
    const struct {
        const char* text;
        Parts names;
    } cases[] = {
        {"\"first name.jpg\" \"second.png\"", {"first name.jpg", "second.png"}},
        {"a.jpg ab abcd", {"a.jpg", "abcd"}},
        {"\"one.jpg\" \"unpaired", {"one.jpg"}},
        {"abcd  efgh", {"abcd", "efgh"}},
        {"", {}},
        {"abc", {}},
    };
    for (const auto& c : cases) {
        const auto list = SplitFileNameList(c.text);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Items(*list), c.names) << c.text;
    }
}

}  // namespace
