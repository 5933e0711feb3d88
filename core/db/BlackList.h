// The media files an import was reading when the program crashed; imports pass over them from then on.
// Kept in memory as a map from path to index and on disk in BlackList.ini, section "BlackName", keys
// "0", "1", ... holding the paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The INI value a path is stored as, without allocating (the crash handler writes entries too): the path in
// double quotes, or "hex:" and its bytes in hex digits when it holds a line break (which would end the INI
// line) or itself starts with "hex:". False when out (size bytes, terminator included) is too small.
bool EncodeBlackListValue(const char* path, char* out, size_t size);
// The path of a value as read back (its quotes removed); values of the "hex:" form are decoded, others kept.
std::string DecodeBlackListValue(const std::string& value);

class CBlackList {
  public:
    // iniPath: the full path of BlackList.ini; the list is loaded at once.
    explicit CBlackList(std::string iniPath);
    CBlackList(const CBlackList&) = delete;
    CBlackList& operator=(const CBlackList&) = delete;

    // Reads the entries from key "0" on, up to the first missing or empty value.
    void Load();
    // Adds the path to the list and to the file unless it is listed already (compared byte for byte).
    void Add(const char* path);
    // The index of the path, or -1.
    std::int64_t Find(const char* path) const;

    const std::string& IniPath() const { return m_iniPath; }
    // The key the next new path is written under; a crash handler that may not allocate can prepare it.
    int NextKey() const { return m_nextKey; }

    // BlackList.ini in the program's common data folder.
    static std::string DefaultIniPath();

  private:
    std::unique_ptr<std::map<std::string, std::int64_t>> m_names;  // made on first use
    std::string m_iniPath;
    // The first key the file does not hold: new entries go there, never over a key that is in use even
    // when the file lists a path twice.
    int m_nextKey = 0;
};
