// Texts fitted to a buffer with an ellipsis.
#include <gtest/gtest.h>

#include <string>

#include "shell/app/TextUtilities.h"

namespace {

TEST(UtilitiesTextTest, LongTextsEndInAnEllipsisThatFitsTheBuffer) {
    struct Case {
        std::string text;
        std::size_t size;
        std::string expected;
    };
    const std::string euro = "\xE2\x82\xAC";
    const Case cases[] = {
        {"abcdefghijkl", 10, "abcdef..."},
        {"abcdefghi", 10, "abcdefghi"},   // 9 bytes and the terminator fit
        {"abcdefghij", 10, "abcdef..."},  // 10 do not
        {"", 10, ""},
        {"abcdef", 4, "..."},
        {"abcdef", 2, "."},
        {"abcdef", 0, ""},
        // Six bytes of room before the dots would end inside the second euro sign.
        {"a" + euro + euro + euro, 10, "a" + euro + "..."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text + " into " + std::to_string(test.size));
        EXPECT_EQ(TruncateWithEllipsis(test.text, test.size), test.expected);
        if (test.size == 0) continue;
        std::string buffer(test.size, '#');
        TruncateWithEllipsis(test.text.c_str(), buffer.data(), test.size);
        EXPECT_STREQ(buffer.c_str(), test.expected.c_str());
    }
}

}  // namespace
