// The text formats of a language module folder (see docs/architecture.md, "Language module"): the string
// table, the accelerator tables, the dialog templates and the index of raw resources. Each parser checks
// every number, length and count it reads and reports the first fault with its line; nothing is kept from
// a text that fails.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace platform::resources {

// Limits of what a module may state; a text beyond them is refused, never cut.
inline constexpr std::size_t kMaxLineBytes = 8192;
inline constexpr std::size_t kMaxStringBytes = 4096;  // one string of the table, after unescaping
inline constexpr std::size_t kMaxEntries = 65536;     // strings, accelerators, raw resources
inline constexpr std::size_t kMaxDialogs = 4096;
inline constexpr std::size_t kMaxControls = 512;  // per dialog
inline constexpr int kMaxCoordinate = 8192;       // pixels of a dialog or control rectangle
inline constexpr std::size_t kMaxNameBytes = 64;  // class names and font faces

struct ParseError {
    int line = 0;
    std::string message;
};

using StringTable = std::map<UINT, std::string>;

// "<id><TAB><text>": id 0..65535, text with the escapes \n \t \\ (a literal backslash otherwise stays).
bool ParseStringTable(std::string_view text, StringTable& table, ParseError& error);

struct AcceleratorEntry {
    UINT table = 0;
    bool control = false, shift = false, alt = false;
    WORD key = 0;  // virtual-key code
    WORD command = 0;
};
// "<table id><TAB><keys><TAB><command id>", keys like "Ctrl+Shift+L", "Alt+F4", "Delete".
bool ParseAccelerators(std::string_view text, std::vector<AcceleratorEntry>& entries, ParseError& error);

struct ControlResource {
    std::string className;
    int id = 0;  // -1 for controls nobody addresses
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogResource {
    UINT id = 0;
    std::string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool centered = true;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string fontFace;
    int fontSize = 0;  // pixels; 0 keeps the window layer's default
    std::vector<ControlResource> controls;
};
// Blocks from "dialog <id>" to "end" (see the format description).
bool ParseDialogs(std::string_view text, std::map<UINT, DialogResource>& dialogs, ParseError& error);

struct RawResourceEntry {
    WORD type = 0;
    WORD name = 0;
    std::string file;  // a plain file name inside the module folder
};
// "<type id><TAB><name id><TAB><file name>".
bool ParseRawIndex(std::string_view text, std::vector<RawResourceEntry>& entries, ParseError& error);

// Length of the longest prefix of `text` that fits `maxBytes` without cutting a UTF-8 sequence.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);
bool IsValidUtf8(std::string_view text);

}  // namespace platform::resources
