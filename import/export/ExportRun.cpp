/*
 * Runs an export one item at a time on the calling thread. RunExport opens the destination through
 * a CFolderExporter and passes each item to an ItemExporter, which writes a JPEG from a loaded
 * block or copies the file. Both work on one ExportOutcome, so a run that ends early still returns
 * what was written and what failed up to then. FailedExportText turns the failures into the user's
 * message.
 */
#include "import/export/ExportRun.h"

#include <filesystem>

#include "import/export/ExportNames.h"
#include "import/export/FolderExporter.h"
#include "media/image/ImgBlock.h"

namespace {

constexpr std::size_t kFailedNamesShown = 20;

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

// Holds references only, so it must not outlive RunExport's arguments and locals. Each Export call
// adds exactly one entry, either to outcome.written or to outcome.failed.
class ItemExporter {
  public:
    ItemExporter(const ExportOptions& options, IExportPictures& pictures, CFolderExporter& folder,
                 ExportOutcome& outcome)
        : options_(options), pictures_(pictures), folder_(folder), outcome_(outcome) {}

    void Export(const ExportItem& item) {
        if (!FileExists(item.path)) return Fail(item, "the file is missing");
        if (item.mediaType == 0) return ExportPicture(item);
        ExportVideo(item);
    }

  private:
    void ExportPicture(const ExportItem& item) {
        if (!ShouldReducePicture(options_.originalSize, item.width, item.height, options_.width,
                                 item.fileType >= 0))
            return Copy(item);
        const PictureSize size = ReducedPictureSize(item.width, item.height, options_.width);
        // A 3000 x 2000 picture in a box of 800 is asked for at 800 x 533. The item's path then
        // serves twice, as the name of the JPEG and as the source of its EXIF block.
        std::unique_ptr<CImgBlock> picture = pictures_.LoadPicture(item, size.width, size.height);
        std::string written;
        // A picture that cannot be reduced still goes out, at its own size.
        if (picture && SaveBlockAsJpeg(picture.get(), item.path, item.path, folder_, &written))
            return Wrote(written);
        Copy(item);
    }

    void ExportVideo(const ExportItem& item) {
        if (options_.videoStills) {
            // The box applies to stills even with originalSize set. JpegNameFor replaces an
            // extension, so ".jpg" is appended first to keep the "avi" in the name.
            std::unique_ptr<CImgBlock> still = pictures_.LoadVideoStill(item, options_.width, options_.width);
            std::string written;
            // "clip.avi" gives "clip.avi.jpg".
            if (still && SaveBlockAsJpeg(still.get(), item.path + ".jpg", {}, folder_, &written))
                return Wrote(written);
        }
        Copy(item);
    }

    void Copy(const ExportItem& item) {
        std::string written;
        if (folder_.CopyFileToFolder(item.path, {}, &written)) return Wrote(written);
        Fail(item, "it could not be written to " + folder_.Folder());
    }

    void Wrote(const std::string& path) { outcome_.written.push_back(path); }
    void Fail(const ExportItem& item, const std::string& why) {
        outcome_.failed.push_back(item.path + ": " + why);
    }

    const ExportOptions& options_;
    IExportPictures& pictures_;
    CFolderExporter& folder_;
    ExportOutcome& outcome_;
};

}  // namespace

ExportOutcome RunExport(const std::vector<ExportItem>& items, const std::string& destination,
                        const ExportOptions& options, IExportPictures& pictures, IExportProgress& progress) {
    ExportOutcome outcome;
    CFolderExporter folder;
    if (!folder.SetFolder(destination)) {
        outcome.error = "'" + destination + "' folder is not accessible. Access is denied.";
        return outcome;
    }
    ItemExporter exporter(options, pictures, folder, outcome);
    for (std::size_t done = 0; done < items.size(); ++done) {
        // A medium without a record ends the whole run, unlike a missing file, which is only
        // listed.
        if (!items[done].found) {
            outcome.error = "Vistrelle encountered an internal error.";
            return outcome;
        }
        exporter.Export(items[done]);
        // ConfirmStop is asked only after Advance returns false, and declining it continues with
        // the next item. A confirmed stop leaves finished false and error empty, which tells it
        // from a failed run.
        if (!progress.Advance(done + 1, items.size()) && progress.ConfirmStop()) return outcome;
    }
    outcome.finished = true;
    return outcome;
}

std::string FailedExportText(const std::vector<std::string>& failed) {
    if (failed.empty()) return {};
    std::string text = std::to_string(failed.size()) + (failed.size() == 1 ? " file was" : " files were") +
                       " not exported:\n";
    for (std::size_t i = 0; i < failed.size() && i < kFailedNamesShown; ++i)
        text += failed[i] + "\n";
    // With 23 failures, 20 are listed and the last line reads "... and 3 more".
    if (failed.size() > kFailedNamesShown)
        text += "... and " + std::to_string(failed.size() - kFailedNamesShown) + " more\n";
    return text;
}
