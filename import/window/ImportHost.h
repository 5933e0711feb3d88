// What the import window and the commands that open it ask of the main frame. The frame hands its
// implementation to the import commands, which pass it on to the window they open.
#pragma once

#include <memory>
#include <string>

#include "cloud/worker/VideoParseJob.h"

class CFolderSelectionStore;
class CWnd;
class MediaObjectMaker;
namespace cloud::ui {
struct CloudTransfers;
}  // namespace cloud::ui

class IImportHost {
  public:
    virtual ~IImportHost() = default;

    // The frame's window: the import window's owner, disabled while an import runs, and the owner of the
    // import's message boxes and upload windows.
    virtual CWnd* FrameWindow() = 0;
    // Set while the import window is open, cleared when it closes.
    virtual void SetImportWindowOpen(bool open) = 0;
    // After an import that scheduled media: a medium shown alone gives way to the thumbnail grid.
    virtual void ReturnToThumbnailGrid() = 0;
    // After an import that scheduled media into the local library: the navigation list selects the recent
    // imports, and the library totals are counted and shown again.
    virtual void ShowRecentImports() = 0;
    virtual void RefreshLibraryTotals() = 0;
    // The import window went: the frame's current view takes the focus.
    virtual void FocusCurrentView() = 0;
    // What reads a video through for its map before a cloud import's upload; null: videos are left out.
    virtual std::unique_ptr<cloud::VideoScanner> MakeVideoScanner() = 0;
    // The frame's transfer host and account for a cloud import's upload window (which makes its own workers).
    virtual const cloud::ui::CloudTransfers& Transfers() = 0;
    // The program's maker of media objects: the import's media and the dialogs' previews.
    virtual const MediaObjectMaker& MediaObjects() = 0;

    // ---- the dialogs the import commands run ----
    // Runs the device import (command 16110) with its device name or path (may be null), which it takes.
    virtual void RunDeviceImport(std::unique_ptr<std::string> deviceData) = 0;
    // Runs the import-from-folders dialog modally over the frame; IDOK when the user confirmed the choice,
    // which the dialog left in (and saved from) the store.
    virtual int RunFolderDialog(CFolderSelectionStore& store) = 0;
};
