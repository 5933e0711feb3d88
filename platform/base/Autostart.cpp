/*
 * Converts between a Windows-style command line and the Exec line of a desktop entry. Writing
 * splits the command line into program and switches, quotes each part and replaces the whole
 * entry; reading parses the entry, undoes both escaping layers and joins the arguments again.
 * Nothing is kept in memory between calls, so the entry itself is the only state.
 */
#include "platform/base/Autostart.h"

#include <unistd.h>

#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Folders.h"
#include "platform/base/IniDocument.h"

namespace platform {

namespace {

constexpr std::string_view kDesktopGroup = "Desktop Entry";

// Quotes one argument of a desktop entry's Exec line (the file's string escaping comes on top).
std::string QuoteExecArgument(const std::string& arg) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    // An empty argument has to be quoted or it would vanish from the line. The result is therefore
    // never empty, which WriteAutostartEntry relies on when it places separators.
    if (arg.find_first_of(kReserved) == std::string::npos && !arg.empty()) {
        out = arg;
    } else {
        out = "\"";
        for (const char c : arg) {
            // These four characters stay special inside double quotes, so each gets a backslash.
            if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    // Second layer: a bare percent sign would start a field code, and reading the file consumes
    // one level of backslashes. The argument C:\a b is "C:\\a b" after quoting and "C:\\\\a b"
    // after this loop.
    std::string escaped;
    for (const char c : out) {
        if (c == '%') {
            escaped += "%%";
        } else if (c == '\\') {
            escaped += "\\\\";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::vector<std::string> SplitExecLine(const std::string& line) {
    // First undo the string escapes of the file, then the Exec quoting.
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash at the very end has no partner and is kept as it is.
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char c = line[++i];
            text += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            text += line[i];
        }
    }
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    // Tells an empty quoted argument, which must be kept, from a run of blanks, which must add
    // nothing.
    bool haveArg = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            inQuotes = haveArg = true;
        } else if (c == ' ' || c == '\t') {
            if (haveArg) args.push_back(current);
            current.clear();
            haveArg = false;
        } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            current += '%';
            ++i;
            haveArg = true;
        } else {
            current += c;
            haveArg = true;
        }
    }
    if (haveArg) args.push_back(current);
    return args;
}

// "prog /tray", "\"C:\\Program Files\\prog\" /tray" or "/a b/prog /tray": the program and its switches.
// Trailing words that start with "/" and hold no other "/" are switches; the rest is the program path.
std::vector<std::string> SplitCommandLine(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    std::vector<std::string> parts;
    // If the closing quote is missing, everything after the opening one is the program and there
    // are no switches.
    if (!text.empty() && text[0] == '"') {
        const auto close = text.find('"', 1);
        parts.push_back(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        const std::string rest = close == std::string::npos ? std::string() : text.substr(close + 1);
        std::size_t pos = 0;
        while ((pos = rest.find_first_not_of(" \t", pos)) != std::string::npos) {
            const auto end = rest.find_first_of(" \t", pos);
            parts.push_back(rest.substr(pos, end - pos));
            pos = end;
        }
        return parts;
    }
    std::vector<std::string> switches;
    // Peels switches off the end. For "/a b/prog /tray" it takes /tray, then stops at b/prog,
    // leaving "/a b/prog" as the program; inserting at the front keeps the switches in order.
    for (;;) {
        const auto space = text.find_last_of(" \t");
        if (space == std::string::npos) break;
        const std::string word = text.substr(space + 1);
        if (word.size() < 2 || word[0] != '/' || word.find('/', 1) != std::string::npos) break;
        switches.insert(switches.begin(), word);
        // If only blanks precede the switch, the search gives npos, npos + 1 wraps to 0 and the
        // text becomes empty.
        text.erase(text.find_last_not_of(" \t", space) + 1);
    }
    parts.push_back(text);
    parts.insert(parts.end(), switches.begin(), switches.end());
    return parts;
}

}  // namespace

std::string AutostartEntryPath() {
    return ConfigHome() + "/autostart/vistrelle.desktop";
}

bool WriteAutostartEntry(const std::string& commandLine) {
    const std::vector<std::string> parts = SplitCommandLine(commandLine);
    // Blank text yields one empty part rather than an empty list, so the program itself is tested
    // too.
    if (parts.empty() || parts[0].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string exec;
    for (const auto& part : parts) {
        if (!exec.empty()) exec += ' ';
        exec += QuoteExecArgument(part);
    }
    const std::string content =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Vistrelle\n"
        "Exec=" +
        exec +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    CreateFolderChain(ConfigHome() + "/autostart");
    return ReplaceFileContent(AutostartEntryPath(), content);
}

std::optional<std::string> ReadAutostartEntry() {
    const auto content = ReadWholeFile(AutostartEntryPath());
    if (!content) return std::nullopt;
    const auto doc = IniDocument::Parse(*content);
    const auto hidden = doc.Get(kDesktopGroup, "Hidden");
    const auto enabled = doc.Get(kDesktopGroup, "X-GNOME-Autostart-enabled");
    // Missing keys count as visible and enabled.
    if ((hidden && *hidden == "true") || (enabled && *enabled == "false")) return std::nullopt;
    const auto exec = doc.Get(kDesktopGroup, "Exec");
    if (!exec) return std::nullopt;
    const std::vector<std::string> args = SplitExecLine(*exec);
    if (args.empty()) return std::nullopt;
    // A program with blanks needs its quotes back so that SplitCommandLine can find where it ends.
    std::string value = args[0].find_first_of(" \t") == std::string::npos ? args[0] : "\"" + args[0] + "\"";
    for (std::size_t i = 1; i < args.size(); ++i)
        value += " " + args[i];
    return value;
}

bool DeleteAutostartEntry() {
    // Also false when there was no entry to remove.
    return unlink(AutostartEntryPath().c_str()) == 0;
}

}  // namespace platform
