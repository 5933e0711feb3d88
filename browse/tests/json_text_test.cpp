// A page's text answer read from its JSON: escapes resolved into UTF-8, anything but one string refused.
#include "browse/web/JsonText.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, ReadsOneStringWithItsEscapes) {
    struct Case {
        const char* json;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {R"("|#|Ann|#|a@x.org|#|")", "|#|Ann|#|a@x.org|#|"},
        {R"(  "a\"b\\c\/d\n\t"  )", "a\"b\\c/d\n\t"},
        {R"("Zo\u00eb \u20ac")", "Zo\xC3\xAB \xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
        {"\"Zo\xC3\xAB\"", "Zo\xC3\xAB"},           // UTF-8 passes as it is
        {R"("")", ""},
        {R"("%s%n")", "%s%n"},  // never formatted
        {"null", std::nullopt},
        {"42", std::nullopt},
        {R"("a" "b")", std::nullopt},
        {R"("\ud83d")", std::nullopt},  // a lone high surrogate
        {R"("\ude00")", std::nullopt},  // a lone low surrogate
        {R"("\u12")", std::nullopt},
        {R"("\q")", std::nullopt},
        {R"("open)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonText(c.json), c.text) << c.json;
}

}  // namespace
