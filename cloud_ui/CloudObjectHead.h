// The properties sheet's view of a cloud object: the storage client made ready, and the HEAD request of the
// cloud worker (kind 7) whose end reaches the sheet's page as WM_TRANSFER_FINISHED.
#pragma once

#include <memory>
#include <string>

#include "shell/sheets/PropertySheetPages.h"

namespace cloud::ui {

// What the sheet asks of the cloud code; the codec and channel names are the caller's.
CloudDetailsAccess MakeCloudDetailsAccess(AVNames names);

// The storage client ready for requests; false with the text to show.
bool PrepareCloudStorage(std::string& errorText);

std::unique_ptr<ICloudObjectHead> MakeCloudObjectHead();

}  // namespace cloud::ui
