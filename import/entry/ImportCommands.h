// The frame's import commands: 16110 from a device, 16111 files, 16112 folders. The device import and the
// import-from-folders dialog come from the import host.
#pragma once

#include <memory>
#include <string>

class IImportHost;

// Runs the command's dialog over the host's frame and starts the import with the import window; any other id
// does nothing.
void OnImportCommand(int commandId, std::unique_ptr<std::string> deviceData, IImportHost& host);

// A path handed to the program on its command line: the root of a removable drive opens the device import on
// that drive, a folder is imported with its sub-folders, a file is imported as a chosen file. A path that
// does not exist is reported in a message box over the frame. A relative path is taken from the current
// folder.
void ImportCommandLinePath(IImportHost& host, const std::string& path);
