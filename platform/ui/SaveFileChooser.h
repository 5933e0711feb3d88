// The save-file chooser (GetSaveFileName): the user picks a folder and types a name under a title, with a
// list of filters, a proposed name, a default extension and a question before an existing file is replaced.
// Under the GTK backend it is the toolkit's own file chooser; headless, tests script the answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/WinUser.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    // Pairs of zero-ended texts (a filter's name, then its patterns separated by ';'), ended by an empty
    // text.
    LPCSTR lpstrFilter = nullptr;
    DWORD nFilterIndex = 0;     // 1-based; 0 takes the first
    LPSTR lpstrFile = nullptr;  // in: the proposed name (may hold a folder); out: the chosen path
    DWORD nMaxFile = 0;
    LPSTR lpstrFileTitle = nullptr;  // out: the chosen file's name, when given
    DWORD nMaxFileTitle = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;          // out: where the name starts in lpstrFile
    WORD nFileExtension = 0;       // out: where the extension starts after its '.', 0 without one
    LPCSTR lpstrDefExt = nullptr;  // appended (after a '.') to a name typed without an extension
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// Shows the chooser modally over the owner. TRUE with the chosen path in lpstrFile; FALSE when the user
// cancelled (CommDlgExtendedError 0) or the buffer cannot hold the path (FNERR_BUFFERTOOSMALL, the size
// needed in the first two bytes of lpstrFile).
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
inline constexpr auto& GetSaveFileName = GetSaveFileNameA;
DWORD CommDlgExtendedError();

namespace platform::ui {

struct SaveFileRequest {
    HWND owner = nullptr;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // name, patterns ("*.jpg;*.jpeg")
    int filterIndex = 0;                                       // 0-based
    std::string folder;
    std::string proposedName;
    std::string defaultExtension;
    bool confirmOverwrite = false;
};

struct SaveFileAnswer {
    std::string path;  // absolute, or relative to the request's folder
    int filterIndex = 0;
    bool overwriteConfirmed = false;  // the chooser asked before replacing the file itself
};

// What shows the chooser; nullopt when the user cancels. The GTK backend installs the native chooser; an
// empty one restores the headless chooser, which answers from the script (below) and else cancels.
using SaveFileChooser = std::function<std::optional<SaveFileAnswer>(const SaveFileRequest&)>;
void SetSaveFileChooser(SaveFileChooser chooser);

// The filters of an OPENFILENAME filter text.
std::vector<std::pair<std::string, std::string>> ParseFileFilters(LPCSTR filter);

namespace headless {
// The next chooser answers with the path (relative to the request's folder when not absolute), or cancels
// with nullopt. Scripted answers come before any installed chooser, so on-screen tests can use them too.
void QueueSaveFileAnswer(std::optional<std::string> path);
// The last request any chooser was shown (for tests).
std::optional<SaveFileRequest> LastSaveFileRequest();
}  // namespace headless

}  // namespace platform::ui
