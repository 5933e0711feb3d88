/*
 * Reads, edits and rewrites INI text while keeping the lines it does not edit. Parse splits the
 * content into lines with their endings, Classify interprets a line afresh each time it is needed,
 * and Serialize joins the lines again, so there is no second model to keep in step with the text.
 * Lookups ignore case and use the first section of a name. The file helpers load and replace whole
 * files; a writer needs FolderLock from its read through its replacement, or it could undo another
 * process's change.
 */
#include "platform/base/IniDocument.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/Errors.h"
#include "platform/base/ReplaceFile.h"
#include "platform/base/Text.h"

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::size_t npos = std::string::npos;

std::string_view Trim(std::string_view text) {
    const auto start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(kBlanks);
    return text.substr(start, end - start + 1);
}

enum class Kind { kBlank, kComment, kSection, kEntry, kOther };

// The views point into the line that was classified, so they must not be used after that line is
// changed or erased.
struct Parsed {
    Kind kind = Kind::kBlank;
    std::string_view name;   // section name or key
    std::string_view value;  // entry value, raw
};

// The order of the tests matters: ";a=b" is a comment and "[a=b]" a section, although both contain
// "=". A "#" has no special meaning, so "#a=b" is an entry with the key "#a".
Parsed Classify(std::string_view line) {
    const std::string_view text = Trim(line);
    if (text.empty()) return {Kind::kBlank, {}, {}};
    if (text[0] == ';') return {Kind::kComment, {}, {}};
    if (text[0] == '[') {
        const auto close = text.find(']');
        // For "[ Main ] x" the bracket closes at 7, so the 6 characters " Main " are trimmed to
        // "Main" and the rest is ignored. Without a closing bracket the name runs to the end of
        // the line.
        return {Kind::kSection, Trim(text.substr(1, close == std::string_view::npos ? npos : close - 1)), {}};
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return {Kind::kOther, text, {}};
    // Only the first "=" separates, so "url=a=b" has the key "url" and the value "a=b".
    return {Kind::kEntry, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

std::string Unquote(std::string_view value) {
    // Removes one pair of equal quotes. The size test keeps a value that is a single quote
    // character from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

}  // namespace

// A file saved as UTF-16 (little-endian with its mark) reads as UTF-8; it is written back as UTF-8.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::wstring wide;
    // Needs two bytes per unit, so an odd byte at the end is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. A surrogate without its partner is passed on unchanged.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                // Skips the second unit; the loop step skips the first.
                i += 2;
            }
        }
        wide += static_cast<wchar_t>(unit);
    }
    return WideToUtf8(wide);
}

IniDocument IniDocument::Parse(std::string_view content) {
    IniDocument doc;
    // Owns the text that `content` points into after a conversion, so it has to outlive the loop
    // below.
    std::string converted;
    if (content.substr(0, 2) == "\xFF\xFE") {
        // The UTF-8 mark is put in front so that the next test records it in bom_ and Serialize
        // writes it out again.
        converted = "\xEF\xBB\xBF" + Utf16LeToUtf8(content.substr(2));
        content = converted;
    }
    if (content.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.bom_ = content.substr(0, 3);
        content.remove_prefix(3);
    }
    while (!content.empty()) {
        const auto newline = content.find('\n');
        Line line;
        if (newline == std::string_view::npos) {
            line.text = content;
            content = {};
        } else {
            // An empty line at the start has no character before its newline, hence the test for
            // 0. "a\r\nb" becomes "a" with "\r\n" and "b" with an empty ending, which lets
            // Serialize reproduce a missing final newline.
            const bool crlf = newline > 0 && content[newline - 1] == '\r';
            line.text = content.substr(0, crlf ? newline - 1 : newline);
            line.ending = crlf ? "\r\n" : "\n";
            content.remove_prefix(newline + 1);
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::Serialize() const {
    std::string out = bom_;
    for (const auto& line : lines_) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        const Parsed parsed = Classify(line.text);
        if (parsed.kind != Kind::kSection) continue;
        bool known = false;
        for (const auto& name : names)
            known = known || EqualsIgnoreCase(name, parsed.name);
        // Sections that differ only in case count as one, listed with the spelling that comes
        // first.
        if (!known) names.emplace_back(parsed.name);
    }
    return names;
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section) != npos;
}

std::size_t IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed parsed = Classify(lines_[i].text);
        if (parsed.kind == Kind::kSection && EqualsIgnoreCase(parsed.name, section)) return i;
    }
    return npos;
}

// Returns the index just past the section: the next header, or lines_.size() for the last section.
// The result is stale as soon as a line is inserted or erased.
std::size_t IniDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && Classify(lines_[i].text).kind != Kind::kSection)
        ++i;
    return i;
}

std::size_t IniDocument::FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const Parsed parsed = Classify(lines_[i].text);
        if (parsed.kind == Kind::kEntry && EqualsIgnoreCase(parsed.name, key)) return i;
    }
    return npos;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const std::size_t header = FindSection(section);
    if (header == npos) return std::nullopt;
    const std::size_t line = FindKey(header, Trim(key));
    if (line == npos) return std::nullopt;
    // "key=" gives an empty string, whereas a missing key or section gives nullopt, so callers can
    // tell the two apart.
    return Unquote(Classify(lines_[line].text).value);
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const std::size_t header = FindSection(section);
    if (header == npos) return entries;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const Parsed parsed = Classify(lines_[i].text);
        if (parsed.kind != Kind::kEntry || parsed.name.empty()) continue;
        bool known = false;
        for (const auto& entry : entries)
            known = known || EqualsIgnoreCase(entry.first, parsed.name);
        // The first of several equal keys wins, which matches what Get returns.
        if (!known) entries.emplace_back(std::string(parsed.name), Unquote(parsed.value));
    }
    return entries;
}

std::vector<std::string> IniDocument::SectionLines(std::string_view section) const {
    std::vector<std::string> out;
    const std::size_t header = FindSection(section);
    if (header == npos) return out;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const Kind kind = Classify(lines_[i].text).kind;
        // Lines without "=" are included, and quotes stay in place, unlike in Entries.
        if (kind == Kind::kEntry || kind == Kind::kOther) out.emplace_back(Trim(lines_[i].text));
    }
    return out;
}

std::string IniDocument::NewLineEnding() const {
    for (const auto& line : lines_) {
        // Follows the first line that has an ending, so lines added to a CRLF file also end in
        // CRLF.
        if (!line.ending.empty()) return line.ending;
    }
    return "\n";
}

void IniDocument::InsertLine(std::size_t index, std::string text) {
    const std::string ending = NewLineEnding();
    // A last line without its line end gets one before anything follows it.
    if (index > 0 && index == lines_.size() && lines_.back().ending.empty()) lines_.back().ending = ending;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), ending});
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::size_t header = FindSection(section);
    if (header == npos) {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        // The new header was appended, so it is the last line.
        header = lines_.size() - 1;
    }
    const std::size_t line = FindKey(header, key);
    if (line != npos) {
        // Keep the key's spelling and indentation as the file has them.
        const std::string& text = lines_[line].text;
        // Everything up to the "=" is kept and the rest replaced: "  Name = old" set to "new"
        // becomes "  Name =new". FindKey returns only lines with a "=", so the find cannot fail.
        // The value goes in as given, with no quotes added.
        lines_[line].text = text.substr(0, text.find('=') + 1) + std::string(value);
        return;
    }
    // A new key goes after the section's last non-blank line, so blank separators stay between sections.
    std::size_t insertAt = SectionEnd(header);
    // With "[A]", "x=1", a blank line and "[B]", SectionEnd gives 3 and the loop steps back to 2,
    // so the key lands right below "x=1". The header itself is never passed.
    while (insertAt > header + 1 && Classify(lines_[insertAt - 1].text).kind == Kind::kBlank)
        --insertAt;
    InsertLine(insertAt, std::string(key) + "=" + std::string(value));
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    const std::size_t header = FindSection(section);
    if (header == npos) return false;
    bool removed = false;
    // Repeated keys all have to go, or the next one would become the value Get returns. The search
    // restarts after each erase because the indexes have shifted. Only the first section of this
    // name is covered.
    for (std::size_t line = FindKey(header, key); line != npos; line = FindKey(header, key)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
        removed = true;
    }
    return removed;
}

bool IniDocument::DeleteSection(std::string_view section) {
    bool removed = false;
    // Removes every section of this name with its comments and blank lines; a second one left
    // behind would take over in later lookups.
    for (std::size_t header = FindSection(section); header != npos; header = FindSection(section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
        removed = true;
    }
    return removed;
}

void IniDocument::ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
    std::size_t header = FindSection(section);
    if (header == npos) {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        header = lines_.size() - 1;
    }
    // Remove the old entries, keep comments and blank lines.
    for (std::size_t i = header + 1; i < SectionEnd(header);) {
        const Kind kind = Classify(lines_[i].text).kind;
        if (kind == Kind::kEntry || kind == Kind::kOther) {
            // The following line moves into slot i, so i must not advance. The loop condition
            // calls SectionEnd again because each erase moves the end.
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // The new lines go directly below the header, above any comments that were kept, and the
    // increment preserves their order.
    std::size_t insertAt = header + 1;
    for (const auto& text : lines)
        InsertLine(insertAt++, text);
}

std::mutex& IniFileLock() {
    // Allocated once and never freed, so code that runs during exit can still lock it.
    static auto* mutex = new std::mutex;
    return *mutex;
}

// The folder is locked instead of the file because a rename puts a new inode under the file's
// name, and a lock on the old inode would no longer keep other writers out.
FolderLock::FolderLock(const std::string& filePath) {
    const auto slash = filePath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : filePath.substr(0, slash));
    // flock belongs to the open file description, and each FolderLock opens its own. Two of them
    // on one folder therefore exclude each other even within a process, and a thread that already
    // holds one would wait forever on a second.
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
        int locked;
        // A signal can interrupt the wait, which is then simply started again.
        while ((locked = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // Every writer of the file holds this lock, so a temporary of it that is there now belongs to a
        // writer that was killed midway and will never finish.
        if (locked == 0) RemoveStaleReplacements(filePath);
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
}

// An empty file gives an empty string; nullopt means that opening or reading failed.
std::optional<std::string> ReadWholeFile(const std::string& nativePath) {
    const int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            // What was read before an error is thrown away, so a caller cannot mistake part of a
            // file for the whole and write it back.
            if (n < 0) return std::nullopt;
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

bool ReplaceFileContent(const std::string& nativePath, const std::string& content) {
    // A read-only settings file stays as it is, as on Windows (the rename alone would not stop us).
    if (struct stat st{}; stat(nativePath.c_str(), &st) == 0) {
        // The mode bits are tested as well as access(), because root passes access() even on a
        // file that nobody may write. A file that does not exist yet skips this block.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(nativePath.c_str(), W_OK) != 0) {
            FailWithErrno(EACCES);
            return false;
        }
    }
    // ReplaceFile returns an errno value directly, with 0 for success.
    const int err = ReplaceFile(nativePath, content);
    if (err == 0) return true;
    // The temporary file could not be made in a folder that is not there.
    FailWithErrno(err == ENOENT ? ENOTDIR : err);
    return false;
}

}  // namespace platform
