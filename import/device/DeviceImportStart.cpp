// The import manager's start of a device import (its worker is the device worker of this folder).
#include "import/device/DeviceImportThread.h"
#include "import/manager/ImportManager.h"
#include "platform/base/MessageBox.h"
#include "shell/skin/SkinStrings.h"

namespace {
constexpr int kStringProgramName = 100;
constexpr int kStringNoDeviceSource = 110;
}  // namespace

int StartDeviceImport(CImportManager& manager, HWND resultWindow, const MediaObjectMaker& mediaObjects) {
    manager.StopAndDeleteWorker();
    auto worker = std::make_unique<CDeviceImportThread>(resultWindow, manager.Library(), mediaObjects);
    if (!worker->Prepare()) {
        // The import window is still hidden: the box belongs to the frame that owns it, so that it shows
        // above the frame rather than behind it.
        const HWND owner = GetWindow(resultWindow, GW_OWNER);
        MessageBoxA(owner ? owner : resultWindow, LoadSkinString(kStringNoDeviceSource).c_str(),
                    LoadSkinString(kStringProgramName).c_str(), MB_OK);
        return 0;
    }
    return manager.InstallWorker(std::move(worker));
}
