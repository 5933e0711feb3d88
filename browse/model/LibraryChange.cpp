/*
 * Passes ownership of a change through a window message: PostLibraryChange gives it up, and
 * TakeLibraryChange must be called once per message.
 */
#include "browse/model/LibraryChange.h"

#include "platform/ui/Messaging.h"

BOOL PostLibraryChange(HWND uiWindow, std::unique_ptr<LibraryChange> change) {
    if (!change) return FALSE;
    return platform::ui::PostOwned(uiWindow, kLibraryChangedMessage, 0, std::move(change));
}

std::unique_ptr<LibraryChange> TakeLibraryChange(LPARAM lParam) {
    return platform::ui::AdoptPayload<LibraryChange>(lParam);
}
