/*
 * Sets and nulls the progress hook without restoring an earlier callback, so scopes must not nest.
 */
#include "import/ImportProgress.h"

ImportProgressScope::ImportProgressScope(ImportProgressCallbackFn callback) {
    ImportProgressCallback = callback;
}

ImportProgressScope::~ImportProgressScope() {
    ImportProgressCallback = nullptr;
}
