// The upload command of the local library: the selected media whose files exist become an upload batch,
// checked against the account's quota and the video limit, their videos parsed in the parse window, and the
// batch sent in the upload window. Only a logged-in account uploads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cloud/worker/UploadEntry.h"
#include "cloud/worker/VideoParseJob.h"
#include "cloud_ui/CloudTransfers.h"
#include "platform/ui/Afx.h"

class CMediaObject;
class CMediaRecord;
class MediaDb;
class MediaObjectMaker;

namespace cloud::ui {

enum class UploadCommandEnd { NotLoggedIn, Refused, ParseCancelled, Uploaded };

struct UploadCommandParts {
    MediaDb* database = nullptr;
    std::function<std::unique_ptr<VideoScanner>()> makeScanner;
    std::function<void()> afterChecks;  // the batch passed its checks; the windows come next
    std::function<void()> beforeParse;  // when the batch has videos, before the parse window
};

// A medium of the local library as its upload entry owns it: the library's facts of it (its date taken and
// import time included, which its cloud row copies), made by the maker; null when it is not in the library,
// its file is gone or the maker makes no object of its type.
std::unique_ptr<CMediaObject> MakeUploadObject(MediaDb& database, std::int64_t mediaId,
                                               const MediaObjectMaker& mediaObjects);

// Sends a batch: refused with a message box when it fails its checks (UploadBatch.h), else its videos are
// parsed (a cancelled parse sends nothing) and the batch goes to the upload window, which takes the host and
// the upload worker maker of `transfers`. Needs a logged-in account.
UploadCommandEnd SendUploadBatch(CWnd& frame, const CloudTransfers& transfers, UploadList batch,
                                 const UploadCommandParts& parts);

// Runs the command for the media ids in selection order over the frame (the windows are modal over it); the
// media objects come from the maker.
UploadCommandEnd RunUploadCommand(CWnd& frame, const CloudTransfers& transfers,
                                  const std::vector<std::int64_t>& mediaIds,
                                  const MediaObjectMaker& mediaObjects, const UploadCommandParts& parts);

}  // namespace cloud::ui
