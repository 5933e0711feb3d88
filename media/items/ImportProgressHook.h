// The hook through which the file-import worker follows the thumbnail work of its thread pool. Media objects
// report to it from CMediaObject::PrepareThumbnails; the import installs the callback when its worker thread
// starts and clears it when the thread ends (see import/ImportProgress.h). Null when no import runs.
#pragma once

#include <atomic>

class CMediaObject;

// Codes the pool task reports.
inline constexpr int kImportProgressFailed = 0;  // the callback takes the object and deletes it
inline constexpr int kImportProgressDone = 1;    // the callback takes the object and hands it on
inline constexpr int kImportProgressStarted =
    2;  // the calling thread starts on the object (still the caller's)

using ImportProgressCallbackFn = void (*)(CMediaObject* object, int code);

// Read on the pool threads while the import worker's thread sets and clears it.
extern std::atomic<ImportProgressCallbackFn> ImportProgressCallback;
