#include "import/editor/EditSave.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "browse/model/LibraryOps.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/image/BlockBlit.h"
#include "media/items/ImageItem.h"
#include "shell/app/MediaImages.h"
#include "shell/app/MediaRowUpdate.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMostBackups = 1000;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string WithoutExtension(const std::string& path) {
    const fs::path p(path);
    return p.has_extension() ? (p.parent_path() / p.stem()).string() : path;
}

// The target as it was before the save, brought back when a later step fails; removed when the save holds,
// except a photo's first original (KeepAsOriginal).
class TargetBackup {
  public:
    explicit TargetBackup(const std::string& target) : m_target(target) {
        m_existed = SaveTargetExists(target);
        if (m_existed) m_backup = MakeBackup(target);
    }
    ~TargetBackup() {
        if (!m_backup.empty()) std::remove(m_backup.c_str());
    }
    TargetBackup(const TargetBackup&) = delete;
    TargetBackup& operator=(const TargetBackup&) = delete;

    // An existing target needs a backup before it may be written.
    bool Ready() const { return !m_existed || !m_backup.empty(); }
    // After a save over the photo: the first backup under the plain ".ori" name stays as the original.
    void KeepAsOriginal() {
        if (m_backup == WithoutExtension(m_target) + ".ori") m_backup.clear();
    }
    // Puts the old file back in one step (or removes a file the save created).
    void Restore() {
        if (!m_existed) {
            std::remove(m_target.c_str());
        } else if (!m_backup.empty() && std::rename(m_backup.c_str(), m_target.c_str()) == 0) {
            m_backup.clear();
        }
    }

  private:
    std::string m_target;
    std::string m_backup;
    bool m_existed = false;
};

// The photo's tags and place go with it; the new medium sorts right after it.
bool CarryOverToNewMedium(CMediaTable& media, const CMediaRecord& photo, const std::string& target,
                          CLibraryOps& operations, const MediaObjectMaker& mediaObjects,
                          EditSaveOutcome& outcome) {
    CMediaTable::IdList tags;
    std::int64_t place = 0;
    if (!media.GetMediaTags(photo.mediaId, &tags, &place)) return false;
    auto added = operations.AddMediaFile(target.c_str(), mediaObjects, &tags, place, &outcome.position);
    if (!added) return false;
    outcome.mediaId = added->mediaId;
    std::int64_t importTime = photo.importTime;
    if (!media.SetImportTime(added->mediaId, importTime)) return false;
    std::int64_t position = 0;
    if (media.GetPosition(photo.mediaId, &position) && !media.SetPosition(added->mediaId, position + 1))
        return false;
    return true;
}

// The photo's row follows the written file: its thumbnails, sizes and facts, and its name when the file is
// the copy.
bool UpdatePhotoRow(CMediaTable& media, const EditSaveRequest& request, const std::string& target) {
    CImgBlock* source = request.screenCopy ? request.screenCopy : request.image;
    // Only the thumbnail box's worth of the picture is copied.
    auto picture = source->width > kStoredThumbnailBox || source->height > kStoredThumbnailBox
                       ? ResizeBlockToFit(source, kStoredThumbnailBox, kStoredThumbnailBox)
                       : CloneBlock(source);
    if (!picture) return false;
    const WORD width = WORD(request.image->width);
    const WORD height = WORD(request.image->height);
    if (!UpdateMediaRowFromPicture(&media, target.c_str(), request.photo->mediaId, kMediaTypeJpeg,
                                   std::move(picture), [&](CMediaRecord& record) {
                                       record.width = width;
                                       record.height = height;
                                   }))
        return false;
    if (target == request.photo->path) return true;
    return media.SetFileName(fs::path(target).filename().string().c_str(), request.photo->mediaId) != FALSE;
}

}  // namespace

bool SaveTargetExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool IsJpegPhoto(const std::string& path, MediaFileType type) {
    if (type >= 0) return type == kMediaTypeJpeg;
    const std::string extension = Lower(fs::path(path).extension().string());
    return extension == ".jpg" || extension == ".jpeg";
}

std::string FixedCopyPath(const std::string& photoPath) {
    std::string copy = WithoutExtension(photoPath);
    if (copy.find("_fixed") == std::string::npos) copy += "_fixed";
    return copy + ".jpg";
}

std::string NewFileProposal(const std::string& photoPath) {
    return fs::path(photoPath).stem().string() + "_new";
}

int InitialSaveChoice(int defaultChoice, bool isJpeg) {
    return !isJpeg && defaultChoice == kSaveOverPhoto ? kSaveNewFile : defaultChoice;
}

std::string KilobyteText(std::int64_t bytes) {
    return std::to_string((bytes + 500) / 1024) + " KB";
}

std::string MakeBackup(const std::string& path) {
    const std::string stem = WithoutExtension(path);
    for (int number = 0; number < kMostBackups; ++number) {
        const std::string candidate = stem + (number ? "." + std::to_string(number) : std::string()) + ".ori";
        if (::link(path.c_str(), candidate.c_str()) == 0) return candidate;
        if (errno == EEXIST) continue;
        // A file system without hard links: a copy that never replaces an existing file.
        std::error_code error;
        if (fs::copy_file(path, candidate, fs::copy_options::none, error)) return candidate;
        if (error != std::errc::file_exists) return {};
    }
    return {};
}

EditSaveOutcome SaveEditedPhoto(const EditSaveRequest& request, MediaDb& library, CLibraryOps& operations,
                                const MediaObjectMaker& mediaObjects) {
    EditSaveOutcome outcome;
    if (!request.image || !request.photo) return outcome;
    const CMediaRecord& photo = *request.photo;
    const std::string target = request.target.empty() ? photo.path : request.target;
    const bool overPhoto = target == photo.path;
    auto* media = dynamic_cast<CMediaTable*>(library.GetTable("Tbl_Media", FALSE));
    if (!media) return outcome;

    TargetBackup backup(target);
    if (!backup.Ready()) return outcome;
    CImageItem writer(photo.path.c_str());  // carries the photo's EXIF block into the new file
    writer.mediaId = photo.mediaId;
    if (!writer.SaveAsJpeg(request.image, target.c_str(), request.quality)) return outcome;

    CTransactionScope transaction(&library, nullptr, FALSE);
    bool done = transaction.Ok();
    if (done && request.replace && !overPhoto) {
        const std::int64_t existing = media->FindMedia(target.c_str());
        if (existing > 0 && existing != photo.mediaId) done = operations.DeleteMedia(existing) != FALSE;
    }
    outcome.newMedium = request.newMedium && !overPhoto;
    if (done && outcome.newMedium) {
        done = CarryOverToNewMedium(*media, photo, target, operations, mediaObjects, outcome);
    } else if (done) {
        outcome.mediaId = photo.mediaId;
        done = UpdatePhotoRow(*media, request, target);
    }
    if (!transaction.Finish(done)) {
        backup.Restore();
        return EditSaveOutcome{};
    }
    // The edit is lossy and the photo was the user's only copy: its original stays beside it.
    if (overPhoto) backup.KeepAsOriginal();
    outcome.saved = true;
    outcome.path = target;
    return outcome;
}
