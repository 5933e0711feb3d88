/*
 * Exports the selected media by one of two routes, depending on the library shown. Cloud media go
 * to RunCloudExportCommand with the same folder opener. For local media the dialog gives
 * destination and options, the records are copied into export items, and RunExport works through
 * these with two adapters defined here, one supplying pictures and one driving the progress
 * window. Messages come after the progress window is gone.
 */
#include "import/export/ExportCommand.h"

#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "import/export/CloudExportCommand.h"
#include "import/export/ExportDialog.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/devices/RemovableVolumes.h"
#include "platform/system/OpenWith.h"
#include "platform/ui/Afx.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaImages.h"
#include "shell/app/OptionConfig.h"
#include "shell/popups/ProgressWnd.h"

namespace {

constexpr const char* kTitle = "Vistrelle";
constexpr const char* kStopQuestion = "Are you sure you want to stop exporting?";

// Bridges the run to the media layer. It holds a copy of the maker, so the caller's own object
// need not outlive it.
class CLibraryExportPictures final : public IExportPictures {
  public:
    explicit CLibraryExportPictures(const MediaObjectMaker& mediaObjects) : m_mediaObjects(mediaObjects) {}

    std::unique_ptr<CImgBlock> LoadPicture(const ExportItem& item, int width, int height) override {
        return LoadMediaImage(m_mediaObjects, nullptr, item.path.c_str(), item.mediaId, width, height,
                              static_cast<MediaFileType>(item.fileType));
    }
    std::unique_ptr<CImgBlock> LoadVideoStill(const ExportItem& item, int width, int height) override {
        std::unique_ptr<CMediaObject> video =
            m_mediaObjects.CreateMediaObject(static_cast<MediaFileType>(item.fileType), item.path.c_str());
        // When the maker gives no object for the type the result is a null picture, so callers
        // must expect null.
        return video ? video->LoadImage(width, height, 32, nullptr) : nullptr;
    }

  private:
    const MediaObjectMaker m_mediaObjects;
};

// The progress window of the run: Esc asks whether to stop.
class CExportProgress final : public IExportProgress {
  public:
    explicit CExportProgress(CWnd* frame) : window_(frame) { window_.SetText("Exporting", TRUE); }
    // Gives false when SetProgress returns 0, which is how the window's answer reaches the run.
    bool Advance(std::size_t done, std::size_t total) override {
        return window_.SetProgress(static_cast<unsigned>(done), static_cast<unsigned>(total), nullptr) != 0;
    }
    bool ConfirmStop() override { return window_.AskStop(kStopQuestion) != 0; }

  private:
    CProgressWnd window_;
};

void Tell(CWnd* frame, const std::string& text) {
    ::MessageBoxA(frame ? frame->GetSafeHwnd() : nullptr, text.c_str(), kTitle, MB_OK);
}

}  // namespace

// Builds exactly one item per id, so duplicates stay and the positions match the input.
std::vector<ExportItem> LoadExportItems(MediaDb& library, const std::vector<std::int64_t>& mediaIds) {
    std::vector<ExportItem> items;
    auto* media = dynamic_cast<CMediaTable*>(library.GetTable("Tbl_Media", FALSE));
    for (const std::int64_t id : mediaIds) {
        ExportItem item;
        item.mediaId = id;
        CMediaRecord record;
        // When the table is not of the local type, media is null and each item carries only its
        // id, with found false.
        item.found = media && media->LoadMediaItemById(id, &record);
        if (item.found) {
            item.path = record.path;
            item.mediaType = record.mediaType;
            item.fileType = record.fileType;
            item.width = record.width;
            item.height = record.height;
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::unique_ptr<IExportPictures> MakeLibraryExportPictures(const MediaObjectMaker& mediaObjects) {
    return std::make_unique<CLibraryExportPictures>(mediaObjects);
}

void OpenExportFolder(const std::string& folder) {
    platform::OpenWithDefaultApplication(folder);
}

void RunExportCommand(CWnd* frame, cloud::ui::ITransferHost& transferHost,
                      const std::vector<std::int64_t>& mediaIds, const std::string& selectionTagName,
                      const MediaObjectMaker& mediaObjects, const ExportFolderOpener& openFolder) {
    if (mediaIds.empty()) return;
    if (IsCloudLibraryShown()) {
        CloudExportHooks hooks;
        hooks.openFolder = openFolder;
        RunCloudExportCommand(frame, transferHost, mediaIds, selectionTagName, hooks);
        return;
    }
    CExportDialog dialog(frame, selectionTagName, GetAppOptionConfig().m_iniPath,
                         platform::devices::ListRemovableVolumes());
    if (dialog.DoModal() != IDOK) return;
    const std::string destination = dialog.Destination();
    if (destination.empty()) return;  // a drive export without a drive
    MediaDb* library = MediaDb::Acquire();
    const std::vector<ExportItem> items = LoadExportItems(*library, mediaIds);
    // The items are copies, so this function gives back its library reference before the long run.
    MediaDb::Release();
    ExportOutcome outcome;
    {
        // The block ends the progress window's life before the folder opens or a message box
        // appears.
        CExportProgress progress(frame);
        // The temporary pictures object lives until this full statement ends, which covers the
        // whole run.
        outcome = RunExport(items, destination, dialog.Options(), *MakeLibraryExportPictures(mediaObjects),
                            progress);
    }
    // The three checks are independent: a finished run with failed files opens the folder and also
    // lists them.
    if (outcome.finished && openFolder) openFolder(destination);
    if (!outcome.error.empty()) Tell(frame, outcome.error);
    if (!outcome.failed.empty()) Tell(frame, FailedExportText(outcome.failed));
}
