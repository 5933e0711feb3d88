/*
 * Posts the source's label with the fixed removal reason to the import window as an owned record.
 */
#include "import/device/DeviceImportMessages.h"

#include <memory>

#include "platform/ui/Messaging.h"

void PostSourceGone(HWND window, const DeviceSource& source) {
    platform::ui::PostOwned(window, WM_IMPORT_STATUS, kImportStatusSourceGone,
                            std::make_unique<SkippedFile>(SkippedFile{source.label, kSourceGoneReason}));
}
