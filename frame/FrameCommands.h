// The command side of the main frame that needs no window: where each id of the dispatcher range (16000 to
// 18000, from menus, accelerators and the tray) goes, the help pages' addresses, and opening a page in the
// user's browser.
#pragma once

#include <string>

#include "platform/base/Types.h"

enum class FrameRoute {
    kNone,
    kGridCommand,   // argument: the grid's media command (6000..6099)
    kEnterToEdit,   // an Enter character to the focused edit control
    kFrameCommand,  // argument: the frame command to send
    kImport,        // argument: 0 device, 1 files, 2 folders
    kOptions,
    kHelp,  // argument: 0 help centre, 1 tour, 2 feedback, 3 about, 4 web site
    kTray,  // argument: the tray command (0 show, 1 about, 2 web site, 3 update, 30 exit, 31 exit now)
};

struct FrameCommandRoute {
    FrameRoute route = FrameRoute::kNone;
    UINT argument = 0;
};

inline constexpr UINT kFirstFrameCommand = 16000;
inline constexpr UINT kLastFrameCommand = 18000;

FrameCommandRoute RouteFrameCommand(UINT id);

// The page of a help command (0, 1, 2 and 4) for the company site; empty for others. A site without a scheme
// is taken as https.
std::string HelpAddress(int help, const std::string& companySite);

// Opens the address in the user's browser (under the wait cursor); false when no browser could be started.
bool OpenInBrowser(const std::string& address);

// The company web site's host name the about box shows (a fixed text, not the site setting).
inline constexpr const char* kAboutHostName = "www.vistrelle.example";

// The layout buttons 600 and 601 in a category: the skin image sets they take (null: those the layout gave
// them), their tooltip strings, and which is checked (tags: neither).
struct LayoutButtonLook {
    const char* sets[2] = {nullptr, nullptr};
    int tooltips[2] = {0, 0};
    bool checked[2] = {false, false};
};
// Kind 1 tags, 2 places (mapOpen: the map layout), 3 dates (dateOrder 0 picture time, 1 import time).
LayoutButtonLook LayoutButtonsFor(int kind, bool mapOpen, int dateOrder);

// What the tray's first show of the frame (command n) does for a library not shown yet.
enum class FirstTrayShow { kNothing, kOpenCloudLibrary, kLocalTotals };
FirstTrayShow FirstTrayShowAction(int n, int location);
