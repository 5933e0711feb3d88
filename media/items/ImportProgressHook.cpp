/*
 * Defines the process-wide pointer to the import progress callback, null at first.
 */
#include "media/items/ImportProgressHook.h"

std::atomic<ImportProgressCallbackFn> ImportProgressCallback{nullptr};
