// What the options sheet reads and changes, handed in by its opener (the main frame) so that the sheet knows
// nothing of the panes and workers above the shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class COptionConfig;
class CUIConfig;
class ILibraryHost;
class MediaDb;

struct OptionSheetContext {
    bool cloudMode = false;
    MediaDb* library = nullptr;           // the minimum import sizes
    COptionConfig* options = nullptr;     // Option.ini and the library drive
    CUIConfig* uiConfig = nullptr;        // Main.ini's S3HTTPS
    ILibraryHost* libraryHost = nullptr;  // closes and opens the library around a move
    // Whether a drive's folder lies on a USB device (such drives are not offered); null: none does.
    std::function<bool(const std::string& root)> isUsbDrive;
    // Bytes free for the user on a drive's root; null: the file system's figure.
    std::function<bool(const std::string& root, std::uint64_t& bytes)> freeSpace;
    // Told when secure transfer was switched (the grid's thumbnail download worker and the cloud client).
    std::function<void(bool secure)> secureTransferChanged;
    // Ends the program after the library could be opened nowhere.
    std::function<void()> endProgram;
    // The command line of the autostart entry: "<program> /tray".
    std::string startupCommand;
};
