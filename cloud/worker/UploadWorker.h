// The upload job's least form: the upload entries (one medium of an upload batch each) and the worker of
// kind 1 (the media become new media of the cloud library) or 2 (they replace the objects of media already
// there) that owns them. The job itself (pieces, thumbnail and piece-list objects, the web library rows and
// the cloud library database) comes with the cloud library's transfers; until then Start refuses with the
// local-failure text, and callers show it as for any failed upload.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cloud/worker/CloudWorker.h"
#include "media/items/MediaObject.h"

namespace cloud {

// One medium of an upload batch.
struct CUploadEntry {
    // Key mode 0: the object key is made from the medium's file.
    explicit CUploadEntry(std::unique_ptr<CMediaObject> object, int keyMode = 0)
        : media(std::move(object)), keyMode(keyMode) {}

    std::unique_ptr<CMediaObject> media;
    int keyMode = 0;
    bool add = true;     // the library takes the entry once uploaded
    std::string oldKey;  // a replaced medium's key and piece count, to delete after the upload
    int oldPieceCount = 0;
};
using UploadList = std::vector<std::unique_ptr<CUploadEntry>>;

class CUploadWorker : public CCloudWorker {
  public:
    // `kind`: kUploadJob or kReUploadJob.
    CUploadWorker(int kind, bool usePool) : CCloudWorker(kind, usePool) {}
    void SetUploadList(UploadList entries) { entries_ = std::move(entries); }
    const UploadList& Entries() const { return entries_; }

  protected:
    bool PrepareJob() override;

  private:
    UploadList entries_;
};

}  // namespace cloud
