// The frame's export of the grid's selected media: the export dialog, then the run under a progress window,
// then the destination folder opened; a failed run or files that were not exported are told in a message box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/export/ExportRun.h"

class CWnd;
class MediaDb;
class MediaObjectMaker;
namespace cloud::ui {
class ITransferHost;
}  // namespace cloud::ui

// The library's records of the media, in the given order (one whose record is missing has `found` false).
std::vector<ExportItem> LoadExportItems(MediaDb& library, const std::vector<std::int64_t>& mediaIds);

// The pictures of the library's media: photos through LoadMediaImage, video stills through the media object
// the maker makes (none when it makes no video).
std::unique_ptr<IExportPictures> MakeLibraryExportPictures(const MediaObjectMaker& mediaObjects);

// What opens the destination folder after a finished export.
using ExportFolderOpener = std::function<void(const std::string& folder)>;
// Opens the folder in the desktop's file manager.
void OpenExportFolder(const std::string& folder);

// Runs the export of the media over the frame; `selectionTagName` names the new sub-folder; a finished
// export's folder is opened with the opener. A cloud export's windows take the transfer host.
void RunExportCommand(CWnd* frame, cloud::ui::ITransferHost& transferHost,
                      const std::vector<std::int64_t>& mediaIds, const std::string& selectionTagName,
                      const MediaObjectMaker& mediaObjects,
                      const ExportFolderOpener& openFolder = &OpenExportFolder);
