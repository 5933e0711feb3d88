#include "cloud/worker/UploadWorker.h"

namespace cloud {

bool CUploadWorker::PrepareJob() {
    // The upload job is not built yet: nothing starts, and the caller reports the local-failure text.
    return false;
}

}  // namespace cloud
