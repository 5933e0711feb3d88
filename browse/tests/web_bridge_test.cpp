// The script bridge's text: calls built from arguments, and the page's JSON answers read as the map panes
// need them. The stand-in view answers nothing, so a pane without a display sees failed calls, not hangs.
#include <gtest/gtest.h>

#include "browse/web/ScriptBridge.h"
#include "platform/ui/HtmlView.h"
#include "tests/support/HeadlessScreen.h"

namespace {

// The text functions are checked first: ScriptCallText builds a call, then JsonInt32 and
// JsonNumberFields read answers, giving an empty optional for text that does not fit. The last
// test puts CScriptBridge over a view that is not live, where its typed calls must come back empty
// too.
TEST(ScriptBridgeText, CallsPassArgumentsAsJson) {
    EXPECT_EQ(
        ScriptCallText("getZoom", {}),
        "(function () { if (typeof window[\"getZoom\"] !== 'function') throw new Error('no such function'); "
        "return window[\"getZoom\"](); })()");
    // The UTF-8 bytes of the accent must pass through unchanged, while the quote, carriage return
    // and backslash are escaped: a raw one would end or alter the JavaScript string literal.
    // nullptr becomes null.
    const std::string call = ScriptCallText(
        "makeViewMarker",
        {220, 150, 48.853, -2.5, 12, std::string("Caf\xC3\xA9 \"Lune\"\r\\x</script>"), nullptr});
    EXPECT_NE(
        call.find(
            "](220, 150, 48.853, -2.5, 12, \"Caf\xC3\xA9 \\\"Lune\\\"\\u000d\\\\x</script>\", null); })()"),
        std::string::npos)
        << call;
}

struct IntCase {
    const char* json;
    std::optional<int> value;
};

TEST(ScriptBridgeText, IntegersMustFit32Bits) {
    // 2147483647 is the largest 32-bit int, so one more gives no value instead of wrapping. Spaces
    // around the number are accepted, but trailing text as in 3x rejects the whole answer.
    const IntCase cases[] = {{"1", 1},           {"-1", -1},  {" 12 ", 12},  {"2147483647", 2147483647},
                             {"2147483648", {}}, {"1.5", {}}, {"\"3\"", {}}, {"null", {}},
                             {"true", {}},       {"{}", {}},  {"", {}},      {"3x", {}}};
    for (const IntCase& c : cases) {
        EXPECT_EQ(JsonInt32(c.json), c.value) << c.json;
    }
}

TEST(ScriptBridgeText, ObjectsGiveTheirNumberFields) {
    // The comma and brace inside the name string must not end the field or the object. The string,
    // nested object and null are skipped without failing the rest.
    const auto bounds = JsonNumberFields(
        R"({"lat_min":48.1,"lng_min":-2.25e0,"lat_max":49,"lng_max":3.5,"name":"x,}","nested":{"a":[1,{"b":2}]},"n":null})");
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(*bounds, (std::map<std::string, double>{
                           {"lat_min", 48.1}, {"lng_min", -2.25}, {"lat_max", 49}, {"lng_max", 3.5}}));
    // An empty object is a valid answer with no fields, so it gives an empty map, unlike the
    // malformed texts below.
    EXPECT_EQ(JsonNumberFields("{}"), (std::map<std::string, double>{}));
    for (const char* broken :
         {"", "null", "[1]", "5", "{\"a\":1", "{\"a\" 1}", "{\"a\":1 \"b\":2}", "{a:1}"}) {
        EXPECT_FALSE(JsonNumberFields(broken).has_value()) << broken;
    }
}

TEST(ScriptBridgeText, StandInViewAnswersNoCall) {
    const HWND window =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const auto view = platform::ui::CreateHtmlView(window, {});
    EXPECT_FALSE(view->IsLive());
    view->Navigate("http://127.0.0.1:1/page");
    EXPECT_EQ(view->Url(), "http://127.0.0.1:1/page");
    CScriptBridge bridge(*view);
    EXPECT_FALSE(bridge.CallInt("ready").has_value());
    EXPECT_FALSE(bridge.CallObject("getViewBounds").has_value());
    DestroyWindow(window);
}

}  // namespace
