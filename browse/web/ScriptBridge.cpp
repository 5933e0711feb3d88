/*
 * Calls a page function by building a JavaScript expression, having the HTML view evaluate it
 * within the bridge's deadline, and parsing the JSON that comes back. The typed calls go through
 * Call, then hand the text to a reader that gives nothing for a value of the wrong kind. The small
 * parsing helpers share one convention: they take a string_view by reference and cut what they
 * consumed off its front, so the order of the calls is the order of the text.
 */
#include "browse/web/ScriptBridge.h"

#include "browse/web/JsonText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Six characters and the terminating zero need 7 bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonArgument(const ScriptArgument& argument) {
    if (const int* value = std::get_if<int>(&argument)) {
        return std::to_string(*value);
    }
    if (const double* value = std::get_if<double>(&argument)) {
        // JSON has no text for infinity or NaN, so they go in as null.
        if (!std::isfinite(*value)) {
            return "null";
        }
        char text[64];
        // Gives the shortest text that reads back as the same double, with a decimal point
        // whatever the locale; 64 characters are ample for it.
        const auto result = std::to_chars(text, text + sizeof text, *value);
        return std::string(text, result.ptr);
    }
    if (const std::string* value = std::get_if<std::string>(&argument)) {
        return JsonString(*value);
    }
    return "null";
}

void SkipBlanks(std::string_view& text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
}

// Reads a number at the front and leaves what follows it, so "12}" gives 12 and leaves "}". On
// failure only the leading blanks are gone.
std::optional<double> ReadNumber(std::string_view& text) {
    SkipBlanks(text);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return value;
}

// A JSON string at the front of text (the page's field names are plain; escapes are kept as written).
std::optional<std::string> ReadString(std::string_view& text) {
    SkipBlanks(text);
    if (text.empty() || text.front() != '"') {
        return std::nullopt;
    }
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // string.
        if (text[i] == '\\' && i + 1 < text.size()) {
            value += text[++i];
        } else if (text[i] == '"') {
            text.remove_prefix(i + 1);
            return value;
        } else {
            value += text[i];
        }
    }
    return std::nullopt;
}

// Skips one value that is not a number (string, literal, nested object or array).
bool SkipValue(std::string_view& text) {
    SkipBlanks(text);
    if (text.empty()) {
        return false;
    }
    if (text.front() == '"') {
        return ReadString(text).has_value();
    }
    // Walks to the comma or closing bracket that ends the value at depth 0, without consuming it;
    // the caller checks that delimiter.
    int depth = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                break;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        } else if (c == '"') {
            // Strings are skipped whole, so brackets and commas inside them do not count.
            std::string_view rest = text.substr(i);
            if (!ReadString(rest)) {
                return false;
            }
            // Puts i on the closing quote, and the loop's increment steps past it. For ["a,b"],
            // the string starts at 1 and two of the 8 characters remain after it, so i becomes 8 -
            // 2 - 1 = 5.
            i = text.size() - rest.size() - 1;
        }
    }
    text.remove_prefix(i);
    return depth == 0;
}

}  // namespace

// The name is used as a quoted key of window, never as bare code, so any text is a valid lookup. A
// missing function throws, which makes the evaluation fail instead of returning a value. For "f"
// with 1 and "a" the call part is window["f"](1, "a").
std::string ScriptCallText(const std::string& function, const std::vector<ScriptArgument>& arguments) {
    std::string call = "(function () { if (typeof window[" + JsonString(function) +
                       "] !== 'function') throw new Error('no such function'); return window[" +
                       JsonString(function) + "](";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        call += (i ? ", " : "") + JsonArgument(arguments[i]);
    }
    return call + "); })()";
}

// Takes any number whose value is whole, so "1e3" gives 1000, while "12.5", "2147483648" and "12
// x" give nothing.
std::optional<int> JsonInt32(const std::string& json) {
    std::string_view text = json;
    const std::optional<double> value = ReadNumber(text);
    SkipBlanks(text);
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. NaN fails the floor comparison, as it equals nothing.
    if (!value || !text.empty() || *value != std::floor(*value) || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Collects the numeric fields and steps over the others: {"a":1,"b":"x"} gives only a = 1. An
// empty object gives an empty map, while malformed text met on the way discards the fields read so
// far. When a name has several numeric values, the last one stays.
std::optional<std::map<std::string, double>> JsonNumberFields(const std::string& json) {
    std::string_view text = json;
    SkipBlanks(text);
    if (text.empty() || text.front() != '{') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    std::map<std::string, double> fields;
    SkipBlanks(text);
    if (!text.empty() && text.front() == '}') {
        return fields;
    }
    while (true) {
        const std::optional<std::string> name = ReadString(text);
        SkipBlanks(text);
        if (!name || text.empty() || text.front() != ':') {
            return std::nullopt;
        }
        text.remove_prefix(1);
        // The number is tried on a copy, so that SkipValue still starts at the value when it is
        // not a number.
        std::string_view probe = text;
        if (const std::optional<double> value = ReadNumber(probe)) {
            fields[*name] = *value;
            text = probe;
        } else if (!SkipValue(text)) {
            return std::nullopt;
        }
        SkipBlanks(text);
        if (text.empty()) {
            return std::nullopt;
        }
        if (text.front() == '}') {
            return fields;
        }
        if (text.front() != ',') {
            return std::nullopt;
        }
        text.remove_prefix(1);
    }
}

std::optional<std::string> CScriptBridge::Call(const std::string& function,
                                               const std::vector<ScriptArgument>& arguments) {
    return view.Evaluate(ScriptCallText(function, arguments), deadline);
}

// Nothing can mean either a failed call or an answer of another kind; the caller cannot tell them
// apart. The same holds for CallText and CallObject.
std::optional<int> CScriptBridge::CallInt(const std::string& function,
                                          const std::vector<ScriptArgument>& arguments) {
    const std::optional<std::string> json = Call(function, arguments);
    return json ? JsonInt32(*json) : std::nullopt;
}

std::optional<std::string> CScriptBridge::CallText(const std::string& function,
                                                   const std::vector<ScriptArgument>& arguments) {
    const std::optional<std::string> json = Call(function, arguments);
    return json ? JsonText(*json) : std::nullopt;
}

std::optional<std::map<std::string, double>> CScriptBridge::CallObject(
    const std::string& function, const std::vector<ScriptArgument>& arguments) {
    const std::optional<std::string> json = Call(function, arguments);
    return json ? JsonNumberFields(*json) : std::nullopt;
}
