// What a thread other than the user-interface thread changed in a library, as it hands it over. The browse
// model (its cached lists) belongs to the user-interface thread: a worker (the cloud worker, the upload job)
// does its database work on a connection of its own and posts a LibraryChange with
// platform::ui::PostOwned(window, kLibraryChangedMessage, 0, change) to a window of that thread, which
// patches or rebuilds the lists (CLibraryOps::ApplyChange). Plain data, so any module can make one.
#pragma once

#include <cstdint>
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

// The message that carries a LibraryChange (lParam, owned by the message) to the user-interface thread.
inline constexpr UINT kLibraryChangedMessage = WM_USER + 2110;
