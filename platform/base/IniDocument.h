// An INI file held as its lines, so that a change rewrites one line and leaves every other byte as it was.
// Used by the profile functions and the registry store; callers serialise access with IniFileLock.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class IniDocument {
  public:
    static IniDocument Parse(std::string_view content);
    std::string Serialize() const;

    // Section names in file order, each once (the first spelling wins).
    std::vector<std::string> SectionNames() const;
    bool HasSection(std::string_view section) const;
    // The value of a key of the first section with that name: blanks around it and one pair of matching
    // quotes removed.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // The keys of a section with their values, each key once, in file order.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
    // The section's non-blank, non-comment lines, trimmed.
    std::vector<std::string> SectionLines(std::string_view section) const;

    void Set(std::string_view section, std::string_view key, std::string_view value);
    // True when something was removed.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);
    void ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

  private:
    struct Line {
        std::string text;    // without its line end
        std::string ending;  // "\n", "\r\n" or "" for a last line without one
    };
    std::size_t FindSection(std::string_view section) const;  // index of the header, or npos
    std::size_t SectionEnd(std::size_t header) const;         // index after the section's last line
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    std::string NewLineEnding() const;
    void InsertLine(std::size_t index, std::string text);

    std::string bom_;
    std::vector<Line> lines_;
};

// The process-wide lock of every settings file: a read-modify-write of one file never interleaves with
// another thread's.
std::mutex& IniFileLock();
// An advisory lock on the folder of a settings file, held for one read-modify-write, so that two processes
// (a second instance handing over its command line, say) do not lose each other's changes. Locking a folder
// leaves no lock file behind; where the folder cannot be locked the change goes ahead unlocked. Once locked,
// it removes the temporaries of that file left by writers killed midway (see RemoveStaleReplacements).
class FolderLock {
  public:
    explicit FolderLock(const std::string& filePath);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

// The file's content, or nothing when it does not exist or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& nativePath);
// Replaces the file's content through ReplaceFile (a crash leaves the old or the new file, never a cut one);
// a read-only file is refused with ERROR_ACCESS_DENIED. Sets the last error.
bool ReplaceFileContent(const std::string& nativePath, const std::string& content);

}  // namespace platform
