// Where imports start: the frame's import commands and the files dropped on or pasted into the grid. Each
// opens the import progress window and hands the selection to the import manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/folders/FolderSet.h"
#include "import/manager/FileImportThread.h"

class CImportProgressWnd;
class IImportHost;

// Opens a hidden import progress window of the host centred over its frame (kept on the screen), disables
// the frame, marks the frame's import window as open, resets the library operations' import count and, in
// the local library, begins the import's transaction. Null (frame enabled again) when the window cannot be
// made.
CImportProgressWnd* OpenImportWindow(IImportHost& host, int commandId);

// The dropped paths that an import takes: existing files (never folders) of a supported media type.
ImportFileList CollectDroppedFiles(const std::vector<std::string>& paths);
// Imports the dropped files (command 16111); a drop without a supported file starts and shows nothing.
void ImportDroppedFiles(IImportHost& host, const std::vector<std::string>& paths);

// Starts a file import of the lists with a new window; a failing start closes the window at once. True when
// an import runs.
bool StartFileImportWindow(IImportHost& host, int commandId, std::unique_ptr<ImportFileList> files,
                           std::unique_ptr<CFolderSet> folders);
