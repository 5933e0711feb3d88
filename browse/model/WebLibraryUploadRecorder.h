// The browse model's side of the upload job: records the uploaded media in the cloud library on the job's
// connection and hands what the lists must learn to the user-interface thread once the packed library is
// stored; a library put back by the job drops that and has the lists read again.
#pragma once

#include <memory>
#include <mutex>

#include "browse/model/WebLibrary.h"
#include "cloud/worker/UploadWorker.h"

class CWebLibraryUploadRecorder : public cloud::UploadRecorder {
  public:
    // `lists`: the window of the user-interface thread that applies library changes; `frame`: receives
    // kCloudLibraryChangedMessage once the cloud copy is stored. batch.library is set per call.
    CWebLibraryUploadRecorder(HWND lists, HWND frame, WebLibraryBatch batch);

    std::optional<int> Record(CLibraryContext& library, int kind, std::vector<UploadItem>& items) override;
    void DatabaseRestored() override;
    void LibraryStored() override;

  private:
    HWND m_lists;
    HWND m_frame;
    WebLibraryBatch m_batch;
    std::mutex m_lock;
    std::unique_ptr<LibraryChange> m_pending;  // guarded by m_lock
};

// Where an upload job of the cloud library records its media: the library's database and this recorder.
// `lists` and `frame` as above; an import gives its folder tag through the batch.
cloud::UploadLibrary MakeCloudUploadLibrary(MediaDb* database, HWND lists, HWND frame, WebLibraryBatch batch);
