// Saving an edited photo as JPEG: over the photo, as the "_fixed" copy beside it, or as a new file that
// becomes a new medium with the photo's tags, place, import time and a position right after it. The file
// write replaces its target in one step, and a target that existed is kept under a fresh backup name until
// the library has taken the change, so a failed save leaves the photo byte for byte as it was. A save over
// the photo keeps its original as "<name>.ori" when that name is free; an existing "<name>.ori" file is never
// overwritten or removed.
#pragma once

#include <cstdint>
#include <string>

#include "browse/model/MediaGroups.h"
#include "media/files/MediaFileType.h"
#include "media/image/ImgBlock.h"

class CLibraryOps;
class CMediaRecord;
class MediaDb;
class MediaObjectMaker;

// The save dialog's choices.
inline constexpr int kSaveOverPhoto = 0;
inline constexpr int kSaveFixedCopy = 1;
inline constexpr int kSaveNewFile = 2;

inline constexpr int kSaveQualityMin = 60;
inline constexpr int kSaveQualityMax = 95;
inline constexpr int kSaveQualityDefault = 90;

// A JPEG photo: by its type code, or for a negative code by its extension (".jpg", ".jpeg", any case).
bool IsJpegPhoto(const std::string& path, MediaFileType type);
// The photo's path without its extension, plus "_fixed" unless that text holds it already, plus ".jpg".
std::string FixedCopyPath(const std::string& photoPath);
// The name the save-file dialog proposes: the photo's file name without extension, plus "_new".
std::string NewFileProposal(const std::string& photoPath);
// The dialog's first choice: a photo that is not a JPEG cannot be saved over, so 0 becomes 2.
int InitialSaveChoice(int defaultChoice, bool isJpeg);
// Whether a file is at the path (the dialog asks before replacing it).
bool SaveTargetExists(const std::string& path);
// "%d KB" of a byte count, rounded to the nearest kilobyte as the dialog shows sizes.
std::string KilobyteText(std::int64_t bytes);

struct EditSaveRequest {
    CImgBlock* image = nullptr;           // the edited picture (the document's full image)
    CImgBlock* screenCopy = nullptr;      // the view's screen copy for the thumbnail, or null
    const CMediaRecord* photo = nullptr;  // the photo being edited
    std::string target;                   // empty: over the photo
    bool newMedium = false;               // the target becomes a new medium
    bool replace = false;                 // the user agreed to replace an existing target
    int quality = kSaveQualityDefault;
};

struct EditSaveOutcome {
    bool saved = false;
    std::int64_t mediaId = 0;  // the medium the editor reopens: the new one, or the photo's
    bool newMedium = false;
    GridPosition position;  // where the library operations put a new medium in the shown list
    std::string path;       // the file written
};

// Saves in the local library (the browser's refresh and the editor's reopening are the caller's); a new
// medium's media object comes from the maker.
EditSaveOutcome SaveEditedPhoto(const EditSaveRequest& request, MediaDb& library, CLibraryOps& operations,
                                const MediaObjectMaker& mediaObjects);

// A fresh name beside `path` for its backup: "<name>.ori" when free, else "<name>.<n>.ori"; the file is
// made at once (a hard link to `path`, or a copy where links are not possible). Empty when none could be.
std::string MakeBackup(const std::string& path);
