// The upload job: a cloud worker of kind 1 (the media become new media of the cloud library) or 2 (they
// replace the objects of media already there) turns its upload entries into objects (a thumbnail, a video's
// packed map, the whole file or its pieces), sends them at most 8 at a time, records the media in the cloud
// library and stores the packed library database under "m/" and the account's key prefix. Whatever fails
// leaves the cloud and the cloud library as they were: the objects of a failed medium are deleted again, and
// when the library step or its upload fails every object of the job is deleted and the database file is put
// back. Every object key follows the logged-in account's key mode, whoever built the entries.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/worker/CloudWorker.h"
#include "cloud/worker/UploadAccount.h"
#include "cloud/worker/UploadEntry.h"
#include "cloud/worker/UploadRecorder.h"

class MediaDb;

namespace cloud {

// Where the job records its media: the open library (its cloud database file and connections), the rows'
// writer, and whether the small thumbnails come from the media objects (the cloud library is shown) or from
// the local library's thumbnail table.
struct UploadLibrary {
    MediaDb* database = nullptr;
    std::shared_ptr<UploadRecorder> recorder;
    bool thumbnailsFromObjects = true;
};

class CUploadWorker : public CCloudWorker {
  public:
    // `kind`: kUploadJob or kReUploadJob.
    CUploadWorker(int kind, bool usePool) : CCloudWorker(kind, usePool) {}
    ~CUploadWorker() override;

    void SetUploadList(UploadList entries) { entries_ = std::move(entries); }
    const UploadList& Entries() const { return entries_; }
    void SetLibrary(UploadLibrary library) { library_ = std::move(library); }
    // The account the keys follow; without one, the logged-in account (CurrentUploadAccount) at Start.
    void SetAccount(UploadAccount account) { account_ = std::move(account); }

    // After WM_TRANSFER_FINISHED: the media recorded and those skipped as already in the cloud.
    int Recorded() const { return recorded_; }
    int SkippedAsPresent() const { return skipped_; }

  protected:
    bool PrepareJob() override;
    void RunJob() override;

  private:
    class Job;

    UploadList entries_;
    UploadLibrary library_;
    std::optional<UploadAccount> account_;
    int recorded_ = 0;
    int skipped_ = 0;
};

}  // namespace cloud
