/*
 * Turns map text into a MapText and back, and packs the text for storage. Parsing splits the text
 * at the bars, then at commas, and hands each item to a small parser; the first bad item rejects
 * the whole text, so a caller never gets a half-filled map. The numbers go through one strict
 * decimal parser. ParseCountedList is a separate, lighter path that looks at the first section
 * only.
 */
#include "cloud/layout/MapText.h"

#include <charconv>
#include <limits>

#include "core/services/StringLists.h"
#include "platform/system/Lzma.h"

namespace cloud::layout {
namespace {

// A whole decimal number of the type's range; a sign only when allowed.
template <typename Number>
std::optional<Number> ParseDecimal(std::string_view text, bool allowSign = false) {
    if (text.empty() || (!allowSign && text[0] == '-')) return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow sets the error, while trailing characters leave end short of the text: "12a" stops
    // after "12" and is refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "offset:second" split at its only colon.
std::optional<std::pair<int64_t, std::string_view>> ParsePair(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto offset = ParseDecimal<int64_t>(text.substr(0, colon));
    if (!offset) return std::nullopt;
    // The split is at the first colon. In "5:6:7" the second part is "6:7", which the callers'
    // number parsing then refuses.
    return std::pair{*offset, text.substr(colon + 1)};
}

std::optional<ReadRange> ParseReadRange(std::string_view text) {
    const auto pair = ParsePair(text);
    if (!pair) return std::nullopt;
    // A length written out as 32768 parses to the same range as "x", so formatting a parsed map
    // can give a shorter text than the one read.
    if (pair->second == "x") return ReadRange{pair->first, kStandardReadBytes};
    const auto length = ParseDecimal<int32_t>(pair->second);
    if (!length || *length <= 0) return std::nullopt;
    return ReadRange{pair->first, *length};
}

std::optional<KeyFrame> ParseKeyFrame(std::string_view text) {
    const auto pair = ParsePair(text);
    if (!pair) return std::nullopt;
    // Only the time may carry a minus: "100:-512" is accepted, "-100:512" is not.
    const auto time = ParseDecimal<int64_t>(pair->second, true);
    if (!time) return std::nullopt;
    return KeyFrame{pair->first, *time};
}

}  // namespace

// One header read, one piece of 40000 bytes, reads of 32768 and 100 bytes and a key frame at 48
// give "1,40000|0:x,32768:100|48:0".
std::string FormatMapText(const MapText& map) {
    std::string text = std::to_string(map.headerCount);
    for (int64_t length : map.pieceLengths)
        text += "," + std::to_string(length);
    // The first item of a section takes the bar and later ones a comma; with no key frames the
    // second bar is left out too.
    char separator = '|';
    for (const ReadRange& read : map.reads) {
        text += separator + std::to_string(read.offset) + ":" +
                (read.length == kStandardReadBytes ? std::string("x") : std::to_string(read.length));
        separator = ',';
    }
    separator = '|';
    for (const KeyFrame& frame : map.keyFrames) {
        text += separator + std::to_string(frame.offset) + ":" + std::to_string(frame.time);
        separator = ',';
    }
    return text;
}

std::optional<MapText> ParseMapText(std::string_view text) {
    const auto sections = SplitView(text, '|');
    if (sections.size() < 2 || sections.size() > 3) return std::nullopt;
    MapText map;
    const auto head = SplitView(sections[0], ',');
    if (head.size() < 2) return std::nullopt;
    const auto headerCount = ParseDecimal<int32_t>(head[0]);
    if (!headerCount) return std::nullopt;
    map.headerCount = *headerCount;
    for (size_t i = 1; i < head.size(); ++i) {
        const auto length = ParseDecimal<int64_t>(head[i]);
        if (!length || *length <= 0) return std::nullopt;
        map.pieceLengths.push_back(*length);
    }
    for (std::string_view part : SplitView(sections[1], ',')) {
        const auto read = ParseReadRange(part);
        if (!read) return std::nullopt;
        map.reads.push_back(*read);
    }
    // The count cannot be negative here, since ParseDecimal refused a sign, so the cast keeps its
    // value. Three header reads with only two ranges are refused.
    if (static_cast<size_t>(map.headerCount) > map.reads.size()) return std::nullopt;
    if (sections.size() == 3) {
        for (std::string_view part : SplitView(sections[2], ',')) {
            const auto frame = ParseKeyFrame(part);
            if (!frame) return std::nullopt;
            map.keyFrames.push_back(*frame);
        }
    }
    return map;
}

// Text after the bar is not examined. Lengths must fit 32 bits, so a piece of 2147483648 bytes,
// which ParseMapText takes, makes this return nothing.
std::optional<CountedList> ParseCountedList(std::string_view text) {
    const size_t bar = text.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    const auto parts = SplitView(text.substr(0, bar), ',');
    if (parts.size() < 2) return std::nullopt;
    CountedList list;
    const auto headerCount = ParseDecimal<int32_t>(parts[0]);
    if (!headerCount) return std::nullopt;
    list.headerCount = *headerCount;
    for (size_t i = 1; i < parts.size(); ++i) {
        const auto value = ParseDecimal<int32_t>(parts[i]);
        if (!value) return std::nullopt;
        list.values.push_back(*value);
    }
    return list;
}

std::optional<std::vector<uint8_t>> PackMapText(std::string_view text) {
    if (text.size() > kMaxMapTextBytes) return std::nullopt;
    auto packed = platform::LzmaCompress(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!packed || packed->size() > kMaxPackedMapBytes) return std::nullopt;
    return packed;
}

std::optional<std::string> UnpackMapText(const uint8_t* bytes, size_t count) {
    if (count > kMaxPackedMapBytes) return std::nullopt;
    // The packed form records no text size, so the largest allowed size is passed as the bound.
    const auto text = platform::LzmaUncompress(bytes, count, kMaxMapTextBytes);
    if (!text) return std::nullopt;
    return std::string(text->begin(), text->end());
}

}  // namespace cloud::layout
