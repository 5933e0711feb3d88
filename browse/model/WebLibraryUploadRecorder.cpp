/*
 * Holds the list change of an upload batch back until the job reports how the library ended up.
 * Record writes the rows and parks the change in m_pending; LibraryStored then posts it, while
 * DatabaseRestored discards it and asks for a full refresh instead.
 */
#include "browse/model/WebLibraryUploadRecorder.h"

#include "browse/model/LibraryChange.h"
#include "browse/model/LibraryOps.h"
#include "platform/ui/WinUser.h"

CWebLibraryUploadRecorder::CWebLibraryUploadRecorder(HWND lists, HWND frame, WebLibraryBatch batch)
    : m_lists(lists), m_frame(frame), m_batch(batch) {}

std::optional<int> CWebLibraryUploadRecorder::Record(CLibraryContext& library, int kind,
                                                     std::vector<UploadItem>& items) {
    auto change = std::make_unique<LibraryChange>();
    change->cloud = true;
    int count = 0;
    // Kind 2 updates rows that already exist; any other kind adds new ones.
    if (kind == 2) {
        // No item updated is no failure: the count tells it.
        UpdateUploadedMedia(library, &count, items);
        change->refresh = LibraryChange::kAllMedia | LibraryChange::kDates;
    } else {
        // The library pointer is set on a copy, so m_batch never keeps a pointer to one call's
        // context.
        WebLibraryBatch batch = m_batch;
        batch.library = &library;
        // On failure the new change is dropped with this return and m_pending stays as it was.
        if (!AddToWebLibrary(batch, items, &count, *change)) return std::nullopt;
    }
    const std::lock_guard lock(m_lock);
    m_pending = std::move(change);
    return count;
}

void CWebLibraryUploadRecorder::DatabaseRestored() {
    auto refresh = std::make_unique<LibraryChange>();
    refresh->cloud = true;
    refresh->refresh =
        LibraryChange::kTags | LibraryChange::kPlaces | LibraryChange::kDates | LibraryChange::kAllMedia;
    {
        const std::lock_guard lock(m_lock);
        // The parked change describes rows that the restored database may not have.
        m_pending.reset();
    }
    if (m_lists) PostLibraryChange(m_lists, std::move(refresh));
}

void CWebLibraryUploadRecorder::LibraryStored() {
    std::unique_ptr<LibraryChange> change;
    {
        const std::lock_guard lock(m_lock);
        // Moving it out under the lock leaves m_pending empty, so a second call can't post the
        // same change again.
        change = std::move(m_pending);
    }
    if (change && m_lists) PostLibraryChange(m_lists, std::move(change));
    // Sent even when no change was pending.
    if (m_frame) PostMessageA(m_frame, kCloudLibraryChangedMessage, 0, 0);
}

cloud::UploadLibrary MakeCloudUploadLibrary(MediaDb* database, HWND lists, HWND frame,
                                            WebLibraryBatch batch) {
    cloud::UploadLibrary library;
    library.database = database;
    library.thumbnailsFromObjects = batch.cloudShown;
    library.recorder = std::make_shared<CWebLibraryUploadRecorder>(lists, frame, batch);
    return library;
}
