/*
 * Turns finished upload items into rows of the cloud tables, or gives existing rows a new object
 * key. Both entry points act only on items that are done and have a record, and an item whose
 * write fails is skipped while the batch goes on. AddToWebLibrary takes one of two paths: an
 * import derives tag, place and title from the file itself, while a copy reads them from the
 * library the medium came from. Both paths overwrite the record's mediaId with the new cloud id,
 * so whatever needs the old id has to be read first.
 */
#include "browse/model/WebLibrary.h"

#include <filesystem>
#include <optional>

#include "core/db/EventTable.h"
#include "core/db/LibraryContext.h"
#include "core/db/PlaceTable.h"
#include "core/db/WebMediaTable.h"
#include "core/services/TextFormat.h"

namespace {

struct WebTables {
    // TRUE asks for the cloud tables. A missing table, or one of another class, becomes null
    // through the cast, so Ok has to hold before a pointer is used.
    explicit WebTables(CLibraryContext& library)
        : media(dynamic_cast<CWebMediaTable*>(library.GetTable("Tbl_Media", TRUE))),
          events(dynamic_cast<CWebEventTable*>(library.GetTable("Tbl_Event", TRUE))),
          places(dynamic_cast<CWebPlaceTable*>(library.GetTable("Tbl_Place", TRUE))) {}
    bool Ok() const { return media && events && places; }

    CWebMediaTable* media;
    CWebEventTable* events;
    CWebPlaceTable* places;
};

// The key as the row stores it: an "a/" or "u/" prefix is kept out and told by a status bit, so the full key
// read back (CWebMediaTable::GetObjectKey) is the item's key again.
std::string StoredKey(const UploadItem& item) {
    const bool elided = (item.kind == UploadItem::kAccountKey && item.key.starts_with("a/")) ||
                        (item.kind == UploadItem::kGigabyteKey && item.key.starts_with("u/"));
    return elided ? item.key.substr(2) : item.key;
}

// Tells an elided key by its length: "a/xyz" of kind kAccountKey is stored as "xyz", 3 characters
// against 5, so the mode is the item's kind. A key stored whole gives 0.
BYTE KeyMode(const UploadItem& item) {
    return StoredKey(item).size() == item.key.size() ? 0 : static_cast<BYTE>(item.kind);
}

// An empty title is replaced by the file name without folder and extension, "IMG_1.jpg" giving
// "IMG_1", but only when orFileName is set.
std::string TitleOf(const CMediaRecord& record, bool orFileName) {
    if (!record.title.empty() || !orFileName) return record.title;
    return std::filesystem::path(record.path).stem().string();
}

WebMediaInfo WebRow(const UploadItem& item, std::int64_t placeId, std::string title) {
    const CMediaRecord& record = *item.record;
    WebMediaInfo row;
    row.key = StoredKey(item);
    row.status = KeyMode(item) == 1   ? CWebMediaTable::kElidedA
                 : KeyMode(item) == 2 ? CWebMediaTable::kElidedU
                                      : 0;
    row.numb = item.pieces;
    row.metaNumb = item.metaNumber;
    row.placeId = placeId;
    row.title = std::move(title);
    row.mediaType = record.mediaType;
    row.fileType = record.fileType;
    row.size = record.fileSize;
    row.pictureTime = record.pictureTime;
    row.width = record.width;
    row.height = record.height;
    row.duration = record.av.duration;
    return row;
}

// The bounds themselves are valid, and a NaN fails the comparisons. Longitude comes first, so
// (200, 10) is rejected.
bool ValidPosition(double longitude, double latitude) {
    return latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
}

// False when the commit failed or no new transaction could be begun: the batch must stop there.
bool CommitAndRestart(CppSQLite3DB* db) {
    // Without an open transaction there is nothing to commit, and that counts as success.
    if (!db || !db->m_bInTransaction) return true;
    return EndTransactionOn(db, FALSE) && BeginTransactionOn(db);
}

// A cloud import: the file's folder tag, its place, its row and its link. Empty when the batch's transaction
// was lost (a full disk) or a commit failed: the caller rolls back what is left of it.
std::optional<int> AddImportedMedia(const WebLibraryBatch& batch, WebTables& web,
                                    std::vector<UploadItem>& items) {
    FolderTagCache ownCache;
    FolderTagCache& cache = batch.folderTag ? *batch.folderTag : ownCache;
    // A tag cached by an earlier batch may have been rolled back with it.
    cache = {};
    CppSQLite3DB* db = batch.library->GetConnection(TRUE);
    const auto lost = [&] {
        cache = {};
        return std::nullopt;
    };
    int count = 0;
    for (UploadItem& item : items) {
        // Checked before each item, because writes made after SQLite has rolled back would no
        // longer belong to the batch's transaction.
        if (TransactionLost(db)) return lost();
        if (!item.done || !item.record) continue;
        CMediaRecord& record = *item.record;
        const std::int64_t tag = FindOrMakeFolderTag(web.events, cache, FolderNameOf(record.path));
        // Without a folder tag the file gets no row at all, and it is not counted.
        if (tag <= 0) continue;
        std::int64_t placeId = 0;
        if (record.mediaType == 0 && ValidPosition(record.longitude, record.latitude)) {
            PlaceInfo place;
            place.name = FormatCoordinatesText(record.longitude, record.latitude);
            place.longitude = record.longitude;
            place.latitude = record.latitude;
            // The same value as CTagModel::kNoZoomLevel, the level of a place stored without one.
            place.zoomLevel = 13;
            place.position = -1;
            // A place that can't be found or made leaves placeId at 0; the photo is still added,
            // just without a place.
            if (GetOrInsertPlace(&place, web.places)) placeId = place.id;
        }
        WebMediaInfo row = WebRow(item, placeId, TitleOf(record, true));
        if (!web.media->InsertMedia(&row)) continue;
        record.mediaId = row.mediaId;
        if (!AddMediaToEvent(web.events, tag, row.mediaId)) continue;
        // Only media with both row and link advance the count. With commitEvery at 2000 and 4500
        // such media, commits fall after 2000 and 4000, and the last 500 stay in the open
        // transaction for the caller. commitEvery is a divisor and must not be 0.
        if (++count % batch.commitEvery == 0 && !CommitAndRestart(db)) return lost();
    }
    // The check in the loop runs before an item, so a loss caused by the last one shows only here.
    if (TransactionLost(db)) return lost();
    return count;
}

// Copies of media already in a library, with that library's tags and place.
int AddUploadedCopies(const WebLibraryBatch& batch, WebTables& web, std::vector<UploadItem>& items,
                      LibraryChange& change) {
    // May be null; copies of local media then go in without tags and place.
    auto* local = dynamic_cast<CMediaTable*>(batch.library->GetTable("Tbl_Media", FALSE));
    CppSQLite3DB* db = batch.library->GetConnection(TRUE);
    int count = 0;
    for (UploadItem& item : items) {
        if (!item.done || !item.record) continue;
        CMediaRecord& record = *item.record;
        CMediaTable::IdList tags;
        std::int64_t placeId = 0, position = 0;
        // The record's mediaId still names the source medium here. Tag and place ids read from the
        // cloud tables are valid there as they are; those of the local library first have to be
        // carried over, the place right here and the tags after the row exists.
        if (batch.cloudShown) {
            web.media->GetPosition(record.mediaId, &position);
            web.media->GetMediaTags(record.mediaId, &tags, &placeId);
        } else if (local) {
            local->GetMediaTags(record.mediaId, &tags, &placeId);
            // A local place id means nothing in the cloud table, so a failed import drops it to 0.
            if (placeId > 0 && !ImportLocalPlace(web.places, &placeId)) placeId = 0;
        }
        WebMediaInfo row = WebRow(item, placeId, TitleOf(record, !batch.cloudShown));
        if (!web.media->InsertMedia(&row)) continue;
        record.mediaId = row.mediaId;
        // The cloud row keeps its own import time (an unqualified Tbl_Attrib here would be the local one).
        DbGuard(false, [&] {
            // A false result does not stop the copy: it is still counted and given its tags.
            CppSQLite3Format sql;
            db->Execute(sql.Format("update Tbl_Media set importtime=%lld where media_id=%lld;",
                                   record.importTime, row.mediaId));
            return true;
        });
        // The copy gets the position after its source, 41 giving 42. A source at 0 leaves the
        // copy's position untouched.
        if (position != 0) web.media->SetPosition(row.mediaId, position + 1);
        ++count;
        if (!tags.empty()) {
            // Local tags have to be in the cloud's event table before the medium can be linked to
            // them; if that fails, the copy stays untagged.
            if (!batch.cloudShown && !web.events->Insert(&tags)) tags.clear();
            if (!tags.empty()) web.media->AddMediaToTags(row.mediaId, &tags, 0);
        }
        // Single additions are reported only while the cloud library is shown.
        if (batch.cloudShown)
            change.added.push_back({row.mediaId, row.mediaType, row.status, placeId, row.pictureTime});
    }
    return count;
}

}  // namespace

BOOL UpdateUploadedMedia(CLibraryContext& library, int* count, std::vector<UploadItem>& items) {
    if (count) *count = 0;
    auto* web = dynamic_cast<CWebMediaTable*>(library.GetTable("Tbl_Media", TRUE));
    int updated = 0;
    for (UploadItem& item : items) {
        if (!item.done) continue;
        // Cleared before anything can fail, so each early continue leaves the item as not done.
        item.done = false;
        if (!item.record || !web) continue;
        std::string oldKey;
        int oldPieces = 0;
        // The old key has to be read before SetObjectKey replaces it, since it is what the item
        // carries back.
        if (!web->GetObjectKey(item.record->mediaId, oldKey, &oldPieces)) continue;
        if (!web->SetObjectKey(item.record->mediaId, StoredKey(item).c_str(), item.pieces, KeyMode(item)) ||
            !web->UpdateFileInfo(item.record))
            continue;
        // From here the item describes the replaced object: sent in with a new key and 3 pieces
        // over a row with 1 piece, it returns with the old key and 1.
        item.key = oldKey;
        item.pieces = oldPieces;
        item.done = true;
        ++updated;
    }
    if (count) *count = updated;
    return updated > 0 ? TRUE : FALSE;
}

BOOL AddToWebLibrary(const WebLibraryBatch& batch, std::vector<UploadItem>& items, int* count,
                     LibraryChange& change) {
    if (count) *count = 0;
    change.cloud = true;
    if (!batch.library) return FALSE;
    WebTables web(*batch.library);
    if (!web.Ok()) return FALSE;
    int added = 0;
    if (batch.importRunning) {
        const std::optional<int> imported = AddImportedMedia(batch, web, items);
        if (!imported) return FALSE;
        added = *imported;
        // An import can create tags and places as well as media, so all four lists are marked,
        // unless nothing was added.
        if (added > 0)
            change.refresh |= LibraryChange::kTags | LibraryChange::kAllMedia | LibraryChange::kPlaces |
                              LibraryChange::kDates;
    } else {
        added = AddUploadedCopies(batch, web, items, change);
        if (TransactionLost(batch.library->GetConnection(TRUE))) return FALSE;
        if (batch.cloudShown && added > 0) change.refresh |= LibraryChange::kDates;
    }
    if (count) *count = added;
    return TRUE;
}
