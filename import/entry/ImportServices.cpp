#include "import/entry/ImportServices.h"

#include "import/device/DeviceImporter.h"
#include "import/entry/DeviceImportCommand.h"
#include "import/entry/ImportCommands.h"
#include "import/folders/ImportFoldersDlg.h"
#include "import/manager/ImportManager.h"
#include "import/manager/ImportThreadSlots.h"
#include "shell/app/ImportService.h"

void RegisterImportServices() {
    ImportServiceHooks hooks;
    hooks.acquire = [] { CImportManager::Acquire(); };
    hooks.release = [] { CImportManager::Release(); };
    hooks.findCrashingFile = [](DWORD thread, char* path, std::size_t size) {
        return CurrentImportSlots().FindPath(thread, path, size);
    };
    RegisterImportServiceHooks(hooks);
    SetDeviceImportRunner(RunDeviceImport);
    SetFolderDialogRunner(RunImportFoldersDialog);
    HandMessagesToDeviceImporter();
}
