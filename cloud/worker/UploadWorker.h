// The upload job's least form: the worker of kind 1 (the media become new media of the cloud library) or 2
// (they replace the objects of media already there) that owns the upload entries (UploadEntry.h). The job
// itself (pieces, thumbnail and piece-list objects, the web library rows and the cloud library database)
// comes with the cloud library's transfers; until then Start refuses with the local-failure text, and callers
// show it as for any failed upload.
#pragma once

#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/UploadEntry.h"

namespace cloud {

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
