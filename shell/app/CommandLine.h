// The words the program's command line may hold. The program is started by the user (maybe with a picture or
// folder to import), at log-in with "/tray", by a camera's connection event ("/StiDevice:<name>" followed by
// "/StiEvent:<event>"), or with "Uninstall" by the package's removal.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Kind {
        None,         // nothing to hand over
        ImportPath,   // a path to import
        DeviceEvent,  // a device's connection event
        Other,        // words the program does not know
    };

    Kind kind = Kind::None;
    std::string path;        // ImportPath
    std::string device;      // DeviceEvent
    std::string event;       // DeviceEvent
    bool tray = false;       // the whole command line is exactly "/tray"
    bool uninstall = false;  // one argument is exactly "Uninstall"
    bool install = false;    // "Install" appears anywhere (only the splash text changes)
    std::vector<std::string> arguments;
};

// Reads the program's arguments (argv without the program name).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
