// The export run: every selected medium into the destination folder, one after the other on the UI thread,
// the progress window advanced after each. Pictures are copied or written reduced, videos copied or written
// as a still picture. A file that cannot be written (or whose medium's file is gone) does not stop the run:
// it is listed in the outcome for the user, never passed over in silence.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImgBlock;

struct ExportItem {
    std::int64_t mediaId = 0;
    bool found = true;  // the library has the medium's record
    std::string path;
    int mediaType = 0;  // 0 picture, else video
    int fileType = -1;  // -1 unknown
    int width = 0;      // 0 unknown
    int height = 0;
};

struct ExportOptions {
    bool originalSize = true;  // pictures as they are (else reduced to the width box)
    int width = 800;           // the box reduced pictures fit into
    bool videoStills = true;   // a still picture of each video (else the video file)
};

// What the run reports to its window.
class IExportProgress {
  public:
    virtual ~IExportProgress() = default;
    // After each medium; false when the user asked to stop.
    virtual bool Advance(std::size_t done, std::size_t total) = 0;
    // The user asked to stop: true to stop, false to go on.
    virtual bool ConfirmStop() = 0;
};

// Where the pictures come from (the library's loaders; tests give their own).
class IExportPictures {
  public:
    virtual ~IExportPictures() = default;
    // The picture fitted into width x height (not enlarged), or null.
    virtual std::unique_ptr<CImgBlock> LoadPicture(const ExportItem& item, int width, int height) = 0;
    // A still of the video fitted into width x height, or null when none can be had.
    virtual std::unique_ptr<CImgBlock> LoadVideoStill(const ExportItem& item, int width, int height) = 0;
};

struct ExportOutcome {
    bool finished = false;             // every medium was handled (not stopped, no access failure)
    std::string error;                 // the text for the user when the run failed
    std::vector<std::string> failed;   // "<path>: <why>" of each file that was not exported
    std::vector<std::string> written;  // the files written
};

ExportOutcome RunExport(const std::vector<ExportItem>& items, const std::string& destination,
                        const ExportOptions& options, IExportPictures& pictures, IExportProgress& progress);

// The message for the files that were not exported ("" when none failed).
std::string FailedExportText(const std::vector<std::string>& failed);
