#include "import/ImportProgress.h"

std::atomic<ImportProgressCallbackFn> ImportProgressCallback{nullptr};
