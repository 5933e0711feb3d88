/*
 * Turns four line-based text formats (strings, accelerators, dialogs and an index of raw
 * resources) into typed tables, and provides two UTF-8 helpers. Each parser pulls its lines
 * through EntryLines, which checks them and drops blanks and comments; fields are then split at
 * tabs, or for dialogs into tokens that a DialogBuilder collects until "end". Parsing stops at the
 * first problem, with its line number and message left in the ParseError. Results grow in a local
 * container and are moved to the caller's only after the whole text has passed, so a failed parse
 * leaves the caller's table as it was.
 */
#include "platform/base/ResourceFormats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

namespace platform::resources {
namespace {

// Walks a text line by line ("\n" or "\r\n"), numbering from 1.
class Lines {
  public:
    // Lines are handed out as views into this text, without copying, so the text must outlive both
    // the walker and the lines taken from it.
    explicit Lines(std::string_view text) : rest_(text) {}
    bool Next(std::string_view& line) {
        if (done_) return false;
        const std::size_t end = rest_.find('\n');
        // Without a further newline, end is npos and substr takes all that remains, so a last line
        // lacking its newline is still delivered.
        line = rest_.substr(0, end);
        if (end == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(end + 1);
        // Only one carriage return is dropped, and only at the end of the line; one in the middle
        // stays part of the content.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number_;
        // A final newline does not start another line: "a\n" yields "a", then an empty remainder
        // as number 2, which is reported as the end. An entirely empty text still yields one empty
        // line, number 1.
        return !(done_ && line.empty() && number_ > 1);
    }
    int Number() const { return number_; }

  private:
    std::string_view rest_;
    bool done_ = false;
    int number_ = 0;
};

// Only a "#" that is the first character after spaces and tabs makes a comment; later in a line it
// is ordinary content.
bool IsBlankOrComment(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

// Always returns false, so a parser can record the error and leave in a single return statement.
bool Fail(ParseError& error, int line, std::string message) {
    error.line = line;
    error.message = std::move(message);
    return false;
}

std::optional<long long> ParseInteger(std::string_view token) {
    long long value = 0;
    const char* begin = token.data();
    const char* end = token.data() + token.size();
    if (token.empty()) return std::nullopt;
    // from_chars takes a leading minus but no plus sign, skips no spaces and reports overflow
    // through ec. Comparing ptr with end refuses trailing characters, so "12x" is no number rather
    // than 12.
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<WORD> ParseId(std::string_view token) {
    const auto value = ParseInteger(token);
    // The range is checked on the wide value before narrowing; a cast alone would turn 65536 into
    // id 0.
    if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
    return static_cast<WORD>(*value);
}

// Keeps empty fields, so the count is one more than the number of tabs: "1\t\t5" gives "1", "" and
// "5". Callers rely on that count to tell a malformed line. The fields are views into the line.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Resolves \n, \t, \\ and \" ; any other backslash stays as written.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to combine with and is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const char* mapped = next == 'n'    ? "\n"
                                 : next == 't'  ? "\t"
                                 : next == '\\' ? "\\"
                                 : next == '"'  ? "\""
                                                : nullptr;
            if (mapped) {
                out += mapped;
                // Steps over the escaped character, so it is not read again: a doubled backslash
                // followed by "n" becomes one backslash and a plain "n", not a newline.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The length comes first, so an overlong line is refused without its bytes being decoded.
bool CheckLine(std::string_view line, int number, ParseError& error) {
    if (line.size() > kMaxLineBytes)
        return Fail(error, number, "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    if (!IsValidUtf8(line)) return Fail(error, number, "not UTF-8");
    return true;
}

// The lines of a module file that hold entries: every line is checked (length, UTF-8) and blank and comment
// lines are passed over. Next is false at the end or at a bad line; Failed tells which, with the error set.
class EntryLines {
  public:
    EntryLines(std::string_view text, ParseError& error) : lines_(text), error_(error) {}
    bool Next(std::string_view& line) {
        // Comment lines are checked before they are skipped, so bad UTF-8 in a comment also fails
        // the file.
        while (lines_.Next(line)) {
            if (!CheckLine(line, lines_.Number(), error_)) {
                failed_ = true;
                return false;
            }
            if (!IsBlankOrComment(line)) return true;
        }
        return false;
    }
    // The number of the line last returned, counting skipped lines too, so that messages match the
    // file as an editor shows it.
    int Number() const { return lines_.Number(); }
    bool Failed() const { return failed_; }

  private:
    Lines lines_;
    // Belongs to the caller and is written only when a line fails its check; it must outlive this
    // object.
    ParseError& error_;
    bool failed_ = false;
};

// ---- Keys ---------------------------------------------------------------------------------------------

struct NamedKey {
    const char* name;
    WORD key;
};
// Windows virtual-key codes for keys whose name is longer than one character. Names match exactly,
// including case.
constexpr std::array<NamedKey, 20> kNamedKeys{
    {{"Backspace", 0x08}, {"Tab", 0x09},      {"Enter", 0x0D}, {"Escape", 0x1B}, {"Space", 0x20},
     {"PageUp", 0x21},    {"PageDown", 0x22}, {"End", 0x23},   {"Home", 0x24},   {"Left", 0x25},
     {"Up", 0x26},        {"Right", 0x27},    {"Down", 0x28},  {"Insert", 0x2D}, {"Delete", 0x2E},
     {"Plus", 0xBB},      {"Minus", 0xBD},    {"Comma", 0xBC}, {"Period", 0xBE}, {"Pause", 0x13}}};

std::optional<WORD> KeyFromName(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        // For capital letters and digits the virtual-key code equals the ASCII code, so the
        // character is the key. Lowercase letters are refused rather than folded.
        if (c >= 'A' && c <= 'Z') return static_cast<WORD>(c);
        if (c >= '0' && c <= '9') return static_cast<WORD>(c);
        return std::nullopt;
    }
    if (name.size() <= 3 && name[0] == 'F') {
        const auto n = ParseInteger(name.substr(1));
        // The function keys have consecutive codes from 0x70: "F1" gives 0x70, "F5" 0x74 and "F24"
        // 0x87. "F0" and "F25" are refused. A lone "F" was already taken above as the letter.
        if (n && *n >= 1 && *n <= 24) return static_cast<WORD>(0x70 + *n - 1);
        return std::nullopt;
    }
    for (const NamedKey& k : kNamedKeys)
        if (name == k.name) return k.key;
    return std::nullopt;
}

// Reads modifiers in any order followed by exactly one key: "Ctrl+Shift+F5" sets control and
// shift, then key 0x74. Because "+" separates the parts, the plus key has to be written "Plus".
// The entry must arrive with its modifier flags clear, and may be partly filled when false is
// returned.
bool ParseKeys(std::string_view keys, AcceleratorEntry& entry) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = keys.find('+', start);
        const std::string_view part =
            keys.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        // No further "+" means that this part is the last, and only the last may name a key; a
        // part before it must be a modifier.
        if (plus == std::string_view::npos) {
            const auto key = KeyFromName(part);
            if (!key) return false;
            entry.key = *key;
            return true;
        }
        bool* flag = part == "Ctrl"    ? &entry.control
                     : part == "Shift" ? &entry.shift
                     : part == "Alt"   ? &entry.alt
                                       : nullptr;
        // A flag already set means the modifier was written twice, as in "Ctrl+Ctrl+A", which is
        // refused.
        if (!flag || *flag) return false;
        *flag = true;
        start = plus + 1;
    }
}

// ---- Dialog tokens --------------------------------------------------------------------------------------

struct Token {
    std::string text;
    // Lets the parser tell a quoted "end" or "12" from the bare keyword or number. A quoted token
    // may also have empty text, which a bare one cannot.
    bool quoted = false;
};

// Splits at spaces and tabs, the same characters IsBlankOrComment skips, so a line that got past
// that check gives at least one token. On failure the problem is set and the tokens may be
// incomplete.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& problem) {
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] == '"') {
            token.quoted = true;
            std::size_t j = i + 1;
            std::string raw;
            bool closed = false;
            for (; j < line.size(); ++j) {
                // A backslash and the character after it are kept as a pair, so an escaped quote
                // does not close the text. Unescape resolves the pairs once the real closing quote
                // is found.
                if (line[j] == '\\' && j + 1 < line.size()) {
                    raw += line[j];
                    raw += line[++j];
                } else if (line[j] == '"') {
                    closed = true;
                    break;
                } else {
                    raw += line[j];
                }
            }
            if (!closed) {
                problem = "unterminated quoted text";
                return false;
            }
            token.text = Unescape(raw);
            i = j + 1;
            // Requires a separator after the closing quote; without this, "a"b would quietly
            // become two tokens.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                problem = "text after a closing quote";
                return false;
            }
        } else {
            const std::size_t end = line.find_first_of(" \t", i);
            token.text =
                std::string(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end == std::string_view::npos ? line.size() : end;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// One word of a style line: the bits it sets in the style and the extended style, and the style
// bits it clears first.
struct StyleWord {
    const char* word;
    DWORD style;
    DWORD exStyle;
    DWORD remove;  // bits the word takes away
};

// Named because the code below tests or combines them, while most other styles appear only in the
// tables. Popup and child exclude each other, so each of those words clears the other's bit.
constexpr DWORD kChild = 0x40000000L, kPopup = 0x80000000L, kVisible = 0x10000000L;

// Window styles shared by dialogs and controls (Windows' values).
constexpr std::array<StyleWord, 16> kWindowWords{{
    {"popup", kPopup, 0, kChild},
    {"child", kChild, 0, kPopup},
    {"caption", 0x00C00000L, 0, 0},
    {"sysmenu", 0x00080000L, 0, 0},
    {"thickframe", 0x00040000L, 0, 0},
    {"border", 0x00800000L, 0, 0},
    {"visible", kVisible, 0, 0},
    {"hidden", 0, 0, kVisible},
    {"disabled", 0x08000000L, 0, 0},
    {"clipsiblings", 0x04000000L, 0, 0},
    {"clipchildren", 0x02000000L, 0, 0},
    {"vscroll", 0x00200000L, 0, 0},
    {"hscroll", 0x00100000L, 0, 0},
    {"modalframe", 0, 0x00000001L, 0},
    {"clientedge", 0, 0x00000200L, 0},
    {"controlparent", 0, 0x00010000L, 0},
}};

// Control styles (Windows' values of the BS_, ES_, SS_, CBS_, LVS_, TVS_ and TBS_ words).
constexpr std::array<StyleWord, 28> kControlWords{{
    {"tabstop", 0x00010000L, 0, 0}, {"group", 0x00020000L, 0, 0},
    {"defpush", 0x1, 0, 0},         {"checkbox", 0x3, 0, 0},
    {"radio", 0x9, 0, 0},           {"groupbox", 0x7, 0, 0},
    {"ownerdraw", 0xB, 0, 0},       {"center", 0x1, 0, 0},
    {"right", 0x2, 0, 0},           {"multiline", 0x4, 0, 0},
    {"autovscroll", 0x40, 0, 0},    {"autohscroll", 0x80, 0, 0},
    {"password", 0x20, 0, 0},       {"readonly", 0x800, 0, 0},
    {"wantreturn", 0x1000, 0, 0},   {"number", 0x2000, 0, 0},
    {"notify", 0x100, 0, 0},        {"dropdownlist", 0x3, 0, 0},
    {"sort", 0x100, 0, 0},          {"report", 0x1, 0, 0},
    {"showselalways", 0x8, 0, 0},   {"singlesel", 0x4, 0, 0},
    {"hasbuttons", 0x1, 0, 0},      {"haslines", 0x2, 0, 0},
    {"linesatroot", 0x4, 0, 0},     {"noticks", 0x10, 0, 0},
    {"bothticks", 0x8, 0, 0},       {"nointegralheight", 0x400, 0, 0},
}};

// A template because the two tables differ in length. The pointer returned refers into the table
// itself, and null means that the word is not in it.
template <std::size_t N>
const StyleWord* FindWord(const std::array<StyleWord, N>& words, std::string_view word) {
    for (const StyleWord& w : words)
        if (word == w.word) return &w;
    return nullptr;
}

// Applies the words from index first onwards on top of the style the caller passes in. With
// control false only the window words are known, so "tabstop" is an error in a dialog's own style
// line.
bool ApplyStyleWords(const std::vector<Token>& tokens, std::size_t first, bool control, DWORD& style,
                     DWORD& exStyle, std::string& problem) {
    for (std::size_t i = first; i < tokens.size(); ++i) {
        if (tokens[i].quoted) {
            problem = "quoted text among style words";
            return false;
        }
        const std::string& word = tokens[i].text;
        const StyleWord* w = FindWord(kWindowWords, word);
        if (!w && control) w = FindWord(kControlWords, word);
        if (!w) {
            problem = "unknown style word \"" + word + "\"";
            return false;
        }
        // Clearing comes before setting, so the later of two opposing words wins. A control starts
        // as 0x50000000 (child and visible); "hidden" makes it 0x40000000 and "tabstop" then
        // 0x40010000.
        style = (style & ~w->remove) | w->style;
        exStyle |= w->exStyle;
    }
    return true;
}

bool IsClassName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    // The ranges are spelled out, so the result does not depend on the locale and no byte outside
    // ASCII passes.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Accepts a bare number from 0 to kMaxCoordinate. A quoted number is refused, which catches
// arguments given in the wrong order.
std::optional<int> Coordinate(const Token& token) {
    if (token.quoted) return std::nullopt;
    const auto value = ParseInteger(token.text);
    if (!value || *value < 0 || *value > kMaxCoordinate) return std::nullopt;
    return static_cast<int>(*value);
}

// One dialog block under construction.
class DialogBuilder {
  public:
    explicit DialogBuilder(UINT id) {
        dialog_.id = id;
        // These defaults hold until a style line replaces them.
        dialog_.style = kPopup | 0x00C00000L | 0x00080000L;  // popup caption sysmenu
        dialog_.exStyle = 0x00000001L;                       // modal frame
    }

    // Applies one line inside a dialog block, chosen by its first token; the caller guarantees
    // there is one. Except for size, a repeated setting replaces the earlier one.
    bool Take(const std::vector<Token>& t, std::string& problem) {
        const std::string& keyword = t[0].text;
        if (keyword == "caption") {
            if (t.size() != 2 || !t[1].quoted) return Problem(problem, "caption takes one quoted text");
            if (t[1].text.size() > kMaxStringBytes) return Problem(problem, "caption too long");
            dialog_.caption = t[1].text;
        } else if (keyword == "size") {
            // Controls are checked against the size as they arrive, so a second size could leave
            // accepted ones outside the dialog.
            if (sized_) return Problem(problem, "size given twice");
            // The token count is tested before t[1] and t[2] are read; a wrong count gives nullopt
            // and ends in the same message as a bad number.
            const auto cx = t.size() == 3 ? Coordinate(t[1]) : std::nullopt;
            const auto cy = t.size() == 3 ? Coordinate(t[2]) : std::nullopt;
            if (!cx || !cy || *cx == 0 || *cy == 0)
                return Problem(problem,
                               "size takes a width and a height of 1 to " + std::to_string(kMaxCoordinate));
            dialog_.cx = *cx;
            dialog_.cy = *cy;
            sized_ = true;
        } else if (keyword == "position") {
            const auto x = t.size() == 3 ? Coordinate(t[1]) : std::nullopt;
            const auto y = t.size() == 3 ? Coordinate(t[2]) : std::nullopt;
            if (!x || !y) return Problem(problem, "position takes x and y");
            dialog_.x = *x;
            dialog_.y = *y;
            // Giving a position, even 0 0, ends the centering.
            dialog_.centered = false;
        } else if (keyword == "font") {
            const auto size = t.size() == 3 ? Coordinate(t[2]) : std::nullopt;
            if (t.size() != 3 || !t[1].quoted || !size || *size < 6 || *size > 72 || t[1].text.empty() ||
                t[1].text.size() > kMaxNameBytes)
                return Problem(problem, "font takes a quoted face and a size of 6 to 72");
            dialog_.fontFace = t[1].text;
            dialog_.fontSize = *size;
        } else if (keyword == "style") {
            // Starts afresh rather than from the defaults: "style caption" gives 0x80C00000 and no
            // extended bits, so the system menu and modal frame must be listed to be kept.
            DWORD style = kPopup, exStyle = 0;
            if (!ApplyStyleWords(t, 1, false, style, exStyle, problem)) return false;
            dialog_.style = style;
            dialog_.exStyle = exStyle;
        } else if (keyword == "control") {
            return TakeControl(t, problem);
        } else {
            return Problem(problem, "unknown keyword \"" + keyword + "\"");
        }
        return true;
    }

    // To be called before the dialog is taken out, because size is the one setting a block cannot
    // do without.
    bool Finish(std::string& problem) {
        if (!sized_) return Problem(problem, "dialog " + std::to_string(dialog_.id) + " has no size");
        return true;
    }
    // Moves the dialog out, so the builder must be discarded afterwards.
    DialogResource Take() { return std::move(dialog_); }

  private:
    static bool Problem(std::string& problem, std::string text) {
        problem = std::move(text);
        return false;
    }

    bool TakeControl(const std::vector<Token>& t, std::string& problem) {
        // The bounds check further down needs the dialog's width and height, so the size line has
        // to come first.
        if (!sized_) return Problem(problem, "control before the dialog's size");
        if (dialog_.controls.size() >= kMaxControls) return Problem(problem, "too many controls");
        // Tokens 0 to 7 are the keyword, class, id, text and rectangle. Style words begin at 8 and
        // may be absent.
        if (t.size() < 8 || t[1].quoted || t[2].quoted || !t[3].quoted)
            return Problem(problem, "control takes class, id, \"text\", x, y, width, height and style words");
        ControlResource c;
        if (!IsClassName(t[1].text)) return Problem(problem, "bad class name \"" + t[1].text + "\"");
        c.className = t[1].text;
        const auto id = ParseInteger(t[2].text);
        if (!id || *id < -1 || *id > 0xFFFF) return Problem(problem, "control id must be -1 or 0 to 65535");
        c.id = static_cast<int>(*id);
        // -1 may be shared by several controls and is never entered in the set; other ids must be
        // unique within the dialog.
        if (c.id != -1 && !ids_.insert(c.id).second)
            return Problem(problem, "control id " + std::to_string(c.id) + " used twice");
        if (t[3].text.size() > kMaxStringBytes) return Problem(problem, "control text too long");
        c.text = t[3].text;
        const auto x = Coordinate(t[4]), y = Coordinate(t[5]), cx = Coordinate(t[6]), cy = Coordinate(t[7]);
        if (!x || !y || !cx || !cy) return Problem(problem, "bad control rectangle");
        // Touching the edge is allowed: in a dialog 200 wide, x 150 with width 50 fits and width
        // 51 does not.
        if (*x + *cx > dialog_.cx || *y + *cy > dialog_.cy)
            return Problem(problem, "control " + std::to_string(c.id) + " reaches outside the dialog");
        c.x = *x;
        c.y = *y;
        c.cx = *cx;
        c.cy = *cy;
        c.style = kChild | kVisible;
        if (!ApplyStyleWords(t, 8, true, c.style, c.exStyle, problem)) return false;
        // Tested on the finished style, because the word "popup" would have replaced the child bit
        // that a control needs.
        if (c.style & kPopup) return Problem(problem, "a control cannot be a popup");
        dialog_.controls.push_back(std::move(c));
        return true;
    }

    DialogResource dialog_;
    bool sized_ = false;
    std::set<int> ids_;
};

}  // namespace

// Decodes each sequence and then checks the value as well as the byte pattern. E2 82 AC gives 2,
// then 0x82, then 0x20AC, which is accepted. An empty text is valid, and so is a zero byte.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length;
        unsigned int code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text before its bytes are read.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            code = (code << 6) | (cc & 0x3F);
        }
        // Smallest code point that needs a sequence of each length, indexed by length. It refuses
        // overlong forms: C0 AF decodes to 0x2F, which is below 0x80. The same test turns away
        // surrogates and values above 0x10FFFF.
        static constexpr unsigned int kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Length of the longest prefix within maxBytes that splits no character, given valid UTF-8. For 61
// E2 82 AC and a limit of 3, it steps back from AC over 82 to E2 and returns 1. Text that fits is
// kept whole.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::size_t n = maxBytes;
    // Step back over continuation bytes to the start of the sequence that does not fit.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

bool ParseStringTable(std::string_view text, StringTable& table, ParseError& error) {
    StringTable result;
    EntryLines lines(text, error);
    std::string_view line;
    while (lines.Next(line)) {
        const int n = lines.Number();
        // Only the first tab separates; later ones belong to the text.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return Fail(error, n, "expected <id><TAB><text>");
        const auto id = ParseId(line.substr(0, tab));
        if (!id) return Fail(error, n, "string id must be 0 to 65535");
        std::string value = Unescape(line.substr(tab + 1));
        // The limit applies to the resolved text, in which an escape such as \n counts as one
        // byte.
        if (value.size() > kMaxStringBytes)
            return Fail(error, n, "string longer than " + std::to_string(kMaxStringBytes) + " bytes");
        if (result.size() >= kMaxEntries) return Fail(error, n, "too many strings");
        if (!result.emplace(*id, std::move(value)).second)
            return Fail(error, n, "string " + std::to_string(*id) + " given twice");
    }
    // The loop ends in the same way at the end of the text and at a bad line. Without this test,
    // the entries before a bad line would pass as a complete table.
    if (lines.Failed()) return false;
    table = std::move(result);
    return true;
}

bool ParseAccelerators(std::string_view text, std::vector<AcceleratorEntry>& entries, ParseError& error) {
    std::vector<AcceleratorEntry> result;
    EntryLines lines(text, error);
    std::string_view line;
    while (lines.Next(line)) {
        const int n = lines.Number();
        const auto fields = SplitTabs(line);
        if (fields.size() != 3) return Fail(error, n, "expected <table><TAB><keys><TAB><command>");
        AcceleratorEntry entry;
        const auto table = ParseId(fields[0]);
        const auto command = ParseId(fields[2]);
        if (!table || !command) return Fail(error, n, "table and command ids must be 0 to 65535");
        entry.table = *table;
        entry.command = *command;
        if (!ParseKeys(fields[1], entry))
            return Fail(error, n, "unknown key \"" + std::string(fields[1]) + "\"");
        // Compares the parsed keys, not their spelling, so "Ctrl+Shift+A" and "Shift+Ctrl+A"
        // clash. The same keys may appear in another table, and one command may have several keys.
        for (const AcceleratorEntry& e : result)
            if (e.table == entry.table && e.key == entry.key && e.control == entry.control &&
                e.shift == entry.shift && e.alt == entry.alt)
                return Fail(error, n, "key \"" + std::string(fields[1]) + "\" bound twice");
        if (result.size() >= kMaxEntries) return Fail(error, n, "too many accelerators");
        result.push_back(entry);
    }
    if (lines.Failed()) return false;
    entries = std::move(result);
    return true;
}

bool ParseDialogs(std::string_view text, std::map<UINT, DialogResource>& dialogs, ParseError& error) {
    std::map<UINT, DialogResource> result;
    // Holds a builder exactly while a block is open, which is how nested dialogs, stray lines and
    // a missing "end" are noticed.
    std::optional<DialogBuilder> open;
    int openedAt = 0;
    EntryLines lines(text, error);
    std::string_view line;
    std::vector<Token> tokens;
    std::string problem;
    while (lines.Next(line)) {
        const int n = lines.Number();
        if (!Tokenize(line, tokens, problem)) return Fail(error, n, problem);
        const std::string& keyword = tokens[0].text;
        if (tokens[0].quoted) return Fail(error, n, "a line starts with a keyword");
        if (keyword == "dialog") {
            if (open) return Fail(error, n, "dialog inside a dialog (missing \"end\")");
            const auto id = tokens.size() == 2 && !tokens[1].quoted ? ParseId(tokens[1].text) : std::nullopt;
            if (!id) return Fail(error, n, "dialog takes an id of 0 to 65535");
            // Checked at the opening line, so the error points there. Since only one dialog is
            // open at a time, the id is still free when "end" stores it.
            if (result.count(*id)) return Fail(error, n, "dialog " + std::to_string(*id) + " given twice");
            if (result.size() >= kMaxDialogs) return Fail(error, n, "too many dialogs");
            open.emplace(*id);
            openedAt = n;
        } else if (keyword == "end") {
            if (!open || tokens.size() != 1) return Fail(error, n, "\"end\" without a dialog");
            if (!open->Finish(problem)) return Fail(error, n, problem);
            DialogResource dialog = open->Take();
            const UINT id = dialog.id;
            result.emplace(id, std::move(dialog));
            // Closes the block; otherwise the next "dialog" line would count as nested.
            open.reset();
        } else {
            if (!open) return Fail(error, n, "\"" + keyword + "\" outside a dialog");
            if (!open->Take(tokens, problem)) return Fail(error, n, problem);
        }
    }
    if (lines.Failed()) return false;
    // Reports the line that opened the block, since the end of the text would not show which
    // dialog lacks its "end".
    if (open) return Fail(error, openedAt, "dialog without \"end\"");
    dialogs = std::move(result);
    return true;
}

bool ParseRawIndex(std::string_view text, std::vector<RawResourceEntry>& entries, ParseError& error) {
    std::vector<RawResourceEntry> result;
    EntryLines lines(text, error);
    std::string_view line;
    while (lines.Next(line)) {
        const int n = lines.Number();
        const auto fields = SplitTabs(line);
        if (fields.size() != 3) return Fail(error, n, "expected <type><TAB><name><TAB><file>");
        const auto type = ParseId(fields[0]);
        const auto name = ParseId(fields[1]);
        // Zero is refused here, although ParseId and the other formats accept it.
        if (!type || !name || *type == 0 || *name == 0)
            return Fail(error, n, "type and name ids must be 1 to 65535");
        const std::string_view file = fields[2];
        // A plain name: nothing may lead out of the module folder.
        if (file.empty() || file.size() > 255 || file == "." || file == ".." ||
            file.find_first_of("/\\") != std::string_view::npos || file.find('\0') != std::string_view::npos)
            return Fail(error, n, "file must be a plain file name in the module folder");
        // The pair of type and name must be unique; the same name under another type is a
        // different resource.
        for (const RawResourceEntry& e : result)
            if (e.type == *type && e.name == *name)
                return Fail(error, n,
                            "resource " + std::to_string(*name) + " of type " + std::to_string(*type) +
                                " given twice");
        if (result.size() >= kMaxEntries) return Fail(error, n, "too many resources");
        // The file name is copied into the entry, because the field is only a view into the
        // caller's text.
        result.push_back({*type, *name, std::string(file)});
    }
    if (lines.Failed()) return false;
    entries = std::move(result);
    return true;
}

}  // namespace platform::resources
