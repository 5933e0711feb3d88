/*
 * Fills the service table with lambdas that look up the manager and the thread slots when called,
 * so building the table touches neither.
 */
#include "import/entry/ImportServices.h"

#include "import/manager/ImportManager.h"
#include "import/manager/ImportThreadSlots.h"

ImportServices MakeImportServices() {
    ImportServices services;
    services.acquire = [] { CImportManager::Acquire(); };
    services.release = [] { CImportManager::Release(); };
    services.findCrashingFile = [](DWORD thread, char* path, std::size_t size) {
        return CurrentImportSlots().FindPath(thread, path, size);
    };
    return services;
}
