// The import's wiring at program start: what the shell reaches of the import's lower parts.
#pragma once

#include "shell/app/ImportService.h"

// What the application object asks of the import: the manager for the library's lifetime, and the file a
// crashing import thread was reading (read under the slots' bounded lock, so safe in the crash callback).
ImportServices MakeImportServices();
