// The import's side of the progress hook that media objects report to (media/items/ImportProgressHook.h):
// the worker installs its callback for as long as its thread runs.
#pragma once

#include "media/items/ImportProgressHook.h"

// Installs the callback on construction and clears the hook on destruction: the file-import worker holds one
// for the life of its thread, so no pool task reports to a worker that has ended.
class ImportProgressScope {
  public:
    explicit ImportProgressScope(ImportProgressCallbackFn callback);
    ~ImportProgressScope();
    ImportProgressScope(const ImportProgressScope&) = delete;
    ImportProgressScope& operator=(const ImportProgressScope&) = delete;
};
