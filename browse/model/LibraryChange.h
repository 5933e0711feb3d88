// The thread rule of the browse model: the tag model and the library operations belong to the user-interface
// thread. A worker (the cloud worker, the upload job) does its database work on a connection of its own and
// posts what it changed, as a LibraryChange, to a window of the user-interface thread; that thread patches or
// rebuilds the cached lists (CLibraryOps::ApplyChange). No list is ever touched by another thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Types.h"

// A medium a worker added: what the lists need to show it.
struct AddedMedia {
    std::int64_t mediaId = 0;
    int mediaType = 0;
    int status = 0;
    std::int64_t placeId = 0;
    std::int64_t pictureTime = 0;  // stored FILETIME
};

struct LibraryChange {
    enum Refresh : unsigned { kTags = 1, kPlaces = 2, kDates = 4, kAllMedia = 8 };

    bool cloud = false;    // the library that changed: the cloud one or the local one
    unsigned refresh = 0;  // lists to rebuild when cached
    std::vector<AddedMedia> added;
    std::vector<std::int64_t> deleted;
};

// Message that carries a LibraryChange (lParam, owned by the message) to the user-interface thread.
inline constexpr UINT kLibraryChangedMessage = WM_USER + 2110;

// Worker side: hands the change to the window's thread; freed by the layer when it cannot be delivered.
BOOL PostLibraryChange(HWND uiWindow, std::unique_ptr<LibraryChange> change);
// The receiving window's side: takes the change the message carried.
std::unique_ptr<LibraryChange> TakeLibraryChange(LPARAM lParam);
