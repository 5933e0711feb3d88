/*
 * Changes the library database and then brings the model's cached lists into line with it. An
 * operation writes first and touches the lists only when the write succeeded; it either patches
 * the cached nodes in place, with their indexes and totals, or has the list rebuilt. Imports run
 * in batches: BeginImport resets the counters, ImportIntoFolderTag stores file after file and
 * commits now and then, and RefreshAfterImport commits the rest and renews the lists. ApplyChange
 * does the list part alone, for a change a worker has already stored.
 */
#include "browse/model/LibraryOps.h"

#include <algorithm>

#include "browse/model/FolderTag.h"
#include "browse/model/NameMeasurer.h"
#include "browse/model/SharedInstance.h"
#include "browse/model/TagModel.h"
#include "cloud/layout/FileDigests.h"
#include "core/db/EventTable.h"
#include "core/db/MediaDb.h"
#include "core/db/PlaceTable.h"
#include "core/db/WebMediaTable.h"
#include "media/items/MediaObject.h"
#include "platform/ui/WinUser.h"

namespace {

// The shared operations keep the shared model acquired for as long as they live.
struct ModelUse {
    CTagModel* model = CTagModel::Acquire();
    ~ModelUse() { CTagModel::Release(); }
};
// The order of the members matters: use is built first, so the model exists when ops takes
// references to it, and it is released only after ops is gone.
struct SharedOps {
    ModelUse use;
    CLibraryOps ops{use.model->Library(), *use.model};
};

browse::SharedInstance<SharedOps> g_shared;

bool SameMonth(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth;
}

// Nodes before first have not moved, so after an insert or erase at that place only the rest need
// a new index.
void RenumberFrom(CTagTable::NodeList& list, size_t first) {
    for (size_t i = first; i < list.size(); ++i)
        list[i]->index = static_cast<int>(i);
}

// Why a write of the import failed, in the words the user reads: the first database failure the watch saw
// (a clean-up may have failed after it), else the connection's last error.
std::string WriteFailureOf(const DbFailureWatch& watch, CppSQLite3DB* db) {
    sqlite3* handle = db ? db->Handle() : nullptr;
    if (!handle) return "the library is not open";
    const DbFailure failure = watch.Failed() ? watch.First() : DbFailureOf(sqlite3_errcode(handle));
    return failure.Failed() ? failure.Text() : "the library could not be written";
}

}  // namespace

// The pointer leads into the shared instance, so pair each call with Release and do not use it
// afterwards.
CLibraryOps* CLibraryOps::Acquire() {
    return &g_shared.Acquire().ops;
}

void CLibraryOps::Release() {
    g_shared.Release();
}

CLibraryOps::CLibraryOps(MediaDb& library, CTagModel& model) : m_library(library), m_model(model) {}

bool CLibraryOps::Cloud() const {
    return m_model.CloudShown();
}

// The message is posted, not sent, so the caller finishes its work before the frame reacts.
// Nothing is posted for the local library or without a frame.
void CLibraryOps::AnnounceCloudChange() {
    if (Cloud() && m_frame) PostMessageA(m_frame, kCloudLibraryChangedMessage, 1, 0);
}

// RebuildIfCached takes kNoCategory for the list of all media. When the tag list is not cached,
// that list is the only one to renew here.
void CLibraryOps::RefreshTagsAndAllMedia() {
    if (m_model.IsCached(kTagCategory))
        m_model.ReloadCategory(kTagCategory);
    else
        m_model.RebuildIfCached(kNoCategory);
}

// ---- deleting media ----

BOOL CLibraryOps::DeleteMediaList(const IdList& ids, int kind) {
    m_owner.AssertOwner();
    if (ids.empty()) return TRUE;
    auto* media = dynamic_cast<CMediaTable*>(m_library.GetTable("Tbl_Media", Cloud()));
    if (!media || !media->DeleteMediaList(&ids, nullptr)) return FALSE;
    if (kind != kTagCategory && kind != kPlaceCategory) {
        RefreshTagsAndAllMedia();
        m_model.RebuildIfCached(kPlaceCategory);
        m_model.RebuildIfCached(kDateCategory);
        return TRUE;
    }
    CTagTable::NodeList* shown = m_model.GetMediaList(kind);
    if (shown && !shown->empty()) {
        int removed = 0;
        // A medium may stand in more than one group, so the total falls by the entries removed,
        // not by the number of ids: one id found in two groups lowers it by 2.
        for (const std::int64_t id : ids)
            removed += browse::RemoveMediaFromGroups(shown, id, browse::RemoveFrom::kEveryGroup);
        browse::AddToListTotal(shown, -removed);
    }
    if (kind == kPlaceCategory)
        RefreshTagsAndAllMedia();
    else
        m_model.RebuildIfCached(kPlaceCategory);
    m_model.RebuildIfCached(kDateCategory);
    return TRUE;
}

BOOL CLibraryOps::DeleteMedia(std::int64_t id) {
    m_owner.AssertOwner();
    auto* media = dynamic_cast<CMediaTable*>(m_library.GetTable("Tbl_Media", Cloud()));
    if (!media || !media->DeleteMedia(id)) return FALSE;
    // The results are not needed; the calls have the lists built. A list first built here, after
    // the delete, no longer holds the medium, and RemoveFromLists lowers a total only when it took
    // an entry out, so nothing is subtracted twice.
    m_model.GetMediaList(kTagCategory);
    m_model.GetCategoryList(kPlaceCategory, true);
    RemoveFromLists(id);
    return TRUE;
}

// Patches only lists that are already cached. An uncached list needs nothing, as it reads the
// database when it is built.
void CLibraryOps::RemoveFromLists(std::int64_t id) {
    using browse::RemoveFrom;
    for (CTagTable::NodeList* list :
         {m_model.IsAllMediaCached() ? m_model.GetMediaList(kTagCategory) : nullptr,
          m_model.GetCategoryList(kPlaceCategory, false)}) {
        if (browse::RemoveMediaFromGroups(list, id, RemoveFrom::kFirstGroup) > 0)
            browse::AddToListTotal(list, -1);
    }
    // In the date tree the day's month and year and the whole tree count the medium too.
    CTagTable::NodeList* dates = m_model.GetCategoryList(kDateCategory, false);
    if (!dates) return;
    // The search stops at the first node that held the medium, so its ancestors and the total are
    // lowered once.
    for (auto& node : *dates) {
        if (!CTagTree::RemoveChild(node.get(), id)) continue;
        for (CTagTree* above = node->parent; above; above = above->parent)
            --above->childCount;
        browse::AddToListTotal(dates, -1);
        break;
    }
}

// ---- tags and places ----

BOOL CLibraryOps::InsertCategoryItem(std::unique_ptr<CTagTree>& item, const CTagTree* anchor, int kind,
                                     BOOL* inserted) {
    m_owner.AssertOwner();
    if (inserted) *inserted = FALSE;
    if (!item || (kind != kTagCategory && kind != kPlaceCategory)) return FALSE;
    const BOOL cloud = Cloud();
    // The insert and the move to the anchor share one transaction, so an item whose move fails is
    // not left behind at a wrong position.
    CTransactionScope transaction(&m_library, nullptr, cloud);
    if (!transaction.Ok()) return FALSE;
    bool stored = false;
    if (kind == kTagCategory) {
        auto* events = dynamic_cast<CEventTable*>(m_library.GetTable("Tbl_Event", cloud));
        stored = events && InsertEvent(item.get(), events, anchor ? 0 : -1);
    } else {
        auto* places = dynamic_cast<CPlaceTable*>(m_library.GetTable("Tbl_Place", cloud));
        item->position = anchor ? 0 : -1;
        stored = places && InsertPlace(item.get(), places);
    }
    if (stored && anchor) {
        auto* table = dynamic_cast<CTagTable*>(
            m_library.GetTable(kind == kTagCategory ? "Tbl_Event" : "Tbl_Place", cloud));
        stored = table && table->MoveToPosition(item->id, anchor->id, cloud);
    }
    if (!transaction.Finish(stored)) return FALSE;

    INameMeasurer* measurer = m_model.NameMeasurer();
    item->nameWidth = measurer ? measurer->MeasureName(item->name ? item->name : "") : 0;
    CTagTable::NodeList* list = m_model.GetCategoryList(kind, false);
    if (list) {
        auto at = list->begin();
        // An anchor missing from the cached list leaves at at the end, and the item is then not
        // inserted. Without an anchor, at is the beginning, which equals the end in an empty list;
        // the test for !anchor lets that case through.
        if (anchor)
            at = std::find_if(list->begin(), list->end(), [&](const auto& n) { return n->id == anchor->id; });
        if (at != list->end() || !anchor) {
            // Taken before the insert, which makes the iterator invalid.
            const size_t index = static_cast<size_t>(at - list->begin());
            // The place list's media total lives in its first node: a place put first takes it over.
            if (kind == kPlaceCategory && index == 0 && !list->empty())
                item->position = list->front()->position;
            list->insert(at, std::move(item));
            RenumberFrom(*list, index);
            if (inserted) *inserted = TRUE;
            CCategoryView* view = m_model.CurrentView();
            // The callback runs only when the place view is current and either shows no list or
            // shows this very one, so the index it gets fits what is displayed.
            if (kind == kPlaceCategory && view && view->kind == kPlaceCategory &&
                (!view->showsList || view->shownList == list) && m_groupInserted)
                m_groupInserted(static_cast<int>(index));
        }
    }
    AnnounceCloudChange();
    return TRUE;
}

// Works only while the tag category is current. The reload is needed because the table does not
// say here which tags went.
BOOL CLibraryOps::DeleteEmptyTags() {
    m_owner.AssertOwner();
    if (m_model.CurrentKind() != kTagCategory) return FALSE;
    auto* events = dynamic_cast<CTagTable*>(m_library.GetTable("Tbl_Event", Cloud()));
    if (!events || !events->DeleteEmptyTags()) return FALSE;
    m_model.ReloadCategory(kTagCategory);
    AnnounceCloudChange();
    return TRUE;
}

// item is found in the list by its address. Erasing it destroys the node, so everything needed
// from it is read beforehand, and the caller must not use the pointer after success.
BOOL CLibraryOps::DeleteCategoryItem(CTagTree* item, int kind) {
    m_owner.AssertOwner();
    if (!item || (kind != kTagCategory && kind != kPlaceCategory)) return FALSE;
    auto* table = dynamic_cast<CTagTable*>(
        m_library.GetTable(kind == kTagCategory ? "Tbl_Event" : "Tbl_Place", Cloud()));
    if (!table || !table->Delete(item->id)) return FALSE;
    const int placedMedia = kind == kPlaceCategory ? item->childCount : 0;
    // Must come before the erase, while the place's children can still be read.
    if (kind == kPlaceCategory && item->children) {
        for (const CLibraryEntry* entry : *item->children)
            m_model.SetMediaMark(entry->EntryId(), true);
    }
    CTagTable::NodeList* list = m_model.GetCategoryList(kind, false);
    if (list) {
        const auto at =
            std::find_if(list->begin(), list->end(), [&](const auto& n) { return n.get() == item; });
        if (at != list->end()) {
            // Read before the erase, because the deleted place may itself be the first node. With
            // a total of 12 and 5 media in the deleted place, the new first node gets 7.
            const std::int64_t total = list->front()->position;
            const size_t index = static_cast<size_t>(at - list->begin());
            list->erase(at);
            RenumberFrom(*list, index);
            // The first place carries the number of placed media, which lost the place's media.
            if (kind == kPlaceCategory && !list->empty()) list->front()->position = total - placedMedia;
        }
    }
    AnnounceCloudChange();
    return TRUE;
}

// The new name is taken from item->name, so the caller sets it before the call. Only the table is
// written; the current category decides which one.
BOOL CLibraryOps::RenameCategoryItem(const CTag* item) {
    m_owner.AssertOwner();
    const int kind = m_model.CurrentKind();
    if (!item || (kind != kTagCategory && kind != kPlaceCategory)) return FALSE;
    auto* table = dynamic_cast<CTagTable*>(
        m_library.GetTable(kind == kTagCategory ? "Tbl_Event" : "Tbl_Place", Cloud()));
    if (!table || !table->Rename(item->id, item->name)) return FALSE;
    AnnounceCloudChange();
    return TRUE;
}

// ---- adding media ----

BOOL CLibraryOps::IsNewMedia(const CMediaRecord* record) {
    m_owner.AssertOwner();
    if (!record) return TRUE;
    if (Cloud()) {
        std::string key;
        if (cloud::layout::ComputeMediaKey(record->path, key) <= 0 || key.empty()) return TRUE;
        auto* web = dynamic_cast<CWebMediaTable*>(m_library.GetTable("Tbl_Media", TRUE));
        return web && web->FindMedia(key.c_str()) > 0 ? FALSE : TRUE;
    }
    auto* media = dynamic_cast<CMediaTable*>(m_library.GetTable("Tbl_Media", FALSE));
    if (!media) return TRUE;
    if (record->mediaType != 0) return media->FindDuplicate(record) ? FALSE : TRUE;
    return media->FindMedia(record->path.c_str()) > 0 ? FALSE : TRUE;
}

// Must be called before the first file of an import, since the counters run on from call to call.
// Setting the tag id to 0 empties the cache, so the first file looks its tag up in the table.
void CLibraryOps::BeginImport() {
    m_owner.AssertOwner();
    m_folderTag.id = 0;
    m_importCount = 0;
    m_importCommitted = 0;
    m_importNotStored = 0;
    m_importFailure.clear();
    m_lastRefusal = ImportRefusal::kNone;
}

// Moves the files stored since the last commit over to the failed ones. With 25 counted and 20
// committed, 5 are added to m_importNotStored and the count goes back to 20. The first failure
// text is kept, as later errors may only follow from it.
void CLibraryOps::LoseUncommittedImports(const DbFailureWatch& watch, CppSQLite3DB* db) {
    if (m_importFailure.empty()) m_importFailure = WriteFailureOf(watch, db);
    m_importNotStored += m_importCount - m_importCommitted;
    m_importCount = m_importCommitted;
    // The folder tag may have been made in the transaction that is gone.
    m_folderTag.id = 0;
}

// Ends the current batch and opens the next, so the import can go on even after a failed commit.
// Outside a transaction there is nothing to commit, and that counts as success.
bool CLibraryOps::CommitImport(CppSQLite3DB* db) {
    if (!db || !db->m_bInTransaction) return true;
    const DbFailureWatch watch;
    const bool committed = m_library.EndTransaction(db, FALSE, FALSE) != FALSE;
    if (committed) {
        m_importCommitted = m_importCount;
    } else {
        // Comes before the rollback, which could replace the connection's last error that the
        // failure text may be read from.
        LoseUncommittedImports(watch, db);
        m_library.EndTransaction(db, TRUE, FALSE);
    }
    m_library.BeginTransaction(db, FALSE);
    return committed;
}

BOOL CLibraryOps::ImportIntoFolderTag(CMediaObject* object) {
    m_owner.AssertOwner();
    // From the start: the tables are made on first use, which takes the write lock.
    const DbFailureWatch watch;
    m_lastRefusal = ImportRefusal::kNone;
    if (!object || Cloud()) return FALSE;
    if (!IsNewMedia(object)) {
        m_lastRefusal = ImportRefusal::kAlreadyInLibrary;
        return FALSE;
    }
    auto* events = dynamic_cast<CEventTable*>(m_library.GetTable("Tbl_Event", FALSE));
    auto* media = dynamic_cast<CMediaTable*>(m_library.GetTable("Tbl_Media", FALSE));
    CppSQLite3DB* db = m_library.GetConnection(FALSE);
    // Records one refused file. The file is not yet part of m_importCount, so counting it here and
    // then the lost batch in LoseUncommittedImports does not count it twice. If the transaction is
    // gone, a new one is begun for the files that follow.
    const auto notStored = [&] {
        m_lastRefusal = ImportRefusal::kNotStored;
        ++m_importNotStored;
        if (TransactionLost(db)) {
            // SQLite gave the whole transaction up: nothing of it since the last commit is kept.
            LoseUncommittedImports(watch, db);
            m_library.EndTransaction(db, TRUE, FALSE);
            m_library.BeginTransaction(db, FALSE);
        } else if (m_importFailure.empty()) {
            m_importFailure = WriteFailureOf(watch, db);
        }
        return FALSE;
    };
    if (!events || !media) return notStored();
    // The tag comes first: without one the file is refused before a media row is written.
    const std::int64_t tagId = FindOrMakeFolderTag(events, m_folderTag, FolderNameOf(object->path));
    if (tagId <= 0) return notStored();
    const std::int64_t mediaId = media->InsertMedia(object, object->Thumbnails());
    if (mediaId <= 0) return notStored();
    object->mediaId = mediaId;
    if (!AddMediaToEvent(events, tagId, mediaId)) return notStored();
    // Counts only files that are both stored and linked, and commits at each multiple of
    // m_commitEvery, which must not be 0. If it were 50, the commits would come after files 50,
    // 100 and so on.
    if (++m_importCount % m_commitEvery == 0) CommitImport(db);
    return TRUE;
}

// Ends the import: commits the last, incomplete batch and begins no new transaction. FALSE tells
// that this last commit failed; batches committed earlier stay in the library.
BOOL CLibraryOps::RefreshAfterImport() {
    m_owner.AssertOwner();
    if (Cloud()) return TRUE;
    CppSQLite3DB* db = m_library.GetConnection(FALSE);
    bool committed = true;
    if (db && db->m_bInTransaction) {
        const DbFailureWatch watch;
        committed = m_library.EndTransaction(db, FALSE, FALSE) != FALSE;
        if (committed) {
            m_importCommitted = m_importCount;
        } else {
            LoseUncommittedImports(watch, db);
            m_library.EndTransaction(db, TRUE, FALSE);
        }
    }
    // By now a lost batch has been taken off the count, so the lists are renewed only if some file
    // was really kept.
    if (m_importCount > 0) {
        RefreshTagsAndAllMedia();
        m_model.RebuildIfCached(kPlaceCategory);
        m_model.RebuildIfCached(kDateCategory);
    }
    return committed ? TRUE : FALSE;
}

// Imports one file into the local library with its tags and place, then shows it. A null result
// means the transaction was not completed and the lists were left alone. position receives where
// the current view shows the medium; its group stays negative when no list of that view has it.
std::unique_ptr<CMediaObject> CLibraryOps::AddMediaFile(const char* path,
                                                        const MediaObjectMaker& mediaObjects,
                                                        const IdList* tagIds, std::int64_t placeId,
                                                        GridPosition* position) {
    m_owner.AssertOwner();
    if (!path) return nullptr;
    CTransactionScope transaction(&m_library, nullptr, FALSE);
    if (!transaction.Ok()) return nullptr;
    std::unique_ptr<CMediaObject> object = m_library.ImportMediaFile(path, mediaObjects);
    auto* media = dynamic_cast<CMediaTable*>(m_library.GetTable("Tbl_Media", FALSE));
    std::int64_t storedPlace = 0;
    // The place is read back from the table, so the lists follow what was stored and not what was
    // asked for.
    const bool linked = object && media && media->AddMediaToTags(object->mediaId, tagIds, placeId) &&
                        media->GetMediaTags(object->mediaId, nullptr, &storedPlace);
    // The lists show the medium only once it is stored for good.
    if (!transaction.Finish(linked)) return nullptr;

    AddedMedia added{object->mediaId, object->mediaType, object->status, storedPlace, object->pictureTime};
    GridPosition where = AddToLists(added);
    // A list built only now reads the medium from the database; it is found there, not added again.
    CTagTable::NodeList* places = m_model.GetCategoryList(kPlaceCategory, storedPlace > 0);
    CTagTable::NodeList* all = m_model.GetMediaList(kTagCategory);
    if (where.group < 0 && m_model.CurrentKind() == kTagCategory)
        CTagModel::FindMediaInGroups(all, added.mediaId, &where);
    if (where.group < 0 && m_model.CurrentKind() == kPlaceCategory)
        CTagModel::FindMediaInGroups(places, added.mediaId, &where);
    if (position) *position = where;
    // AddToLists does not patch the date tree, so it is rebuilt if cached.
    m_model.RebuildIfCached(kDateCategory);
    return object;
}

// Adds a stored medium to the cached place list and the cached list of all media. It looks for the
// medium first, so a second call does not list it twice. The position returned is the one in the
// current category's list, and it stays at its default when that list is not cached.
GridPosition CLibraryOps::AddToLists(const AddedMedia& media) {
    GridPosition position;
    const int kind = m_model.CurrentKind();
    if (media.placeId > 0) {
        if (CTagTable::NodeList* places = m_model.GetCategoryList(kPlaceCategory, false)) {
            const auto node = std::find_if(places->begin(), places->end(),
                                           [&](const auto& n) { return n->id == media.placeId; });
            GridPosition there;
            if (node == places->end()) {
                m_model.RebuildIfCached(kPlaceCategory);
            } else if (CTagModel::FindMediaInGroups(places, media.mediaId, &there)) {
                // A rebuild after the worker had stored it already lists it.
                if (kind == kPlaceCategory) position = there;
            } else {
                const int item =
                    browse::AppendMediaToGroup(node->get(), {media.mediaId, media.mediaType, media.status});
                browse::AddToListTotal(places, 1);
                if (kind == kPlaceCategory) position = {static_cast<int>(node - places->begin()), item};
            }
        }
    }
    // The list is not built just for this: whoever asks for it later gets the medium from the
    // database.
    if (!m_model.IsAllMediaCached()) return position;
    CTagTable::NodeList* all = m_model.GetMediaList(kTagCategory);
    GridPosition there;
    if (CTagModel::FindMediaInGroups(all, media.mediaId, &there)) {
        if (kind == kTagCategory) position = there;
        return position;
    }
    const SYSTEMTIME date = CalendarOfFileTime(media.pictureTime);
    // The list is grouped by month, so a picture of 3 May 2019 joins the group dated May 2019,
    // whatever its day.
    const auto group =
        std::find_if(all->begin(), all->end(), [&](const auto& g) { return SameMonth(g->date, date); });
    if (group == all->end()) {
        // There is no group for this month yet. The rebuild makes one, after which the position
        // has to be searched again in the new list.
        m_model.RebuildIfCached(kNoCategory);
        if (kind == kTagCategory)
            CTagModel::FindMediaInGroups(m_model.GetMediaList(kTagCategory), media.mediaId, &position);
        return position;
    }
    // The flag is added here because media.status may lack it; the entry then shows at once that
    // the medium has a place.
    const int status = media.status | (media.placeId > 0 ? CMedia::kHasPlace : 0);
    const int item = browse::AppendMediaToGroup(group->get(), {media.mediaId, media.mediaType, status});
    browse::AddToListTotal(all, 1);
    if (kind == kTagCategory) position = {static_cast<int>(group - all->begin()), item};
    return position;
}

// ---- a worker's change ----

void CLibraryOps::ApplyChange(const LibraryChange& change) {
    m_owner.AssertOwner();
    if (change.cloud != Cloud()) return;  // the lists are of the other library
    for (const std::int64_t id : change.deleted)
        RemoveFromLists(id);
    for (const AddedMedia& media : change.added)
        AddToLists(media);
    // RefreshTagsAndAllMedia covers the list of all media too, so kAllMedia matters only without
    // kTags.
    if (change.refresh & LibraryChange::kTags)
        RefreshTagsAndAllMedia();
    else if (change.refresh & LibraryChange::kAllMedia)
        m_model.RebuildIfCached(kNoCategory);
    if (change.refresh & LibraryChange::kPlaces) m_model.RebuildIfCached(kPlaceCategory);
    if (change.refresh & LibraryChange::kDates) m_model.RebuildIfCached(kDateCategory);
    if (change.refresh & (LibraryChange::kTags | LibraryChange::kPlaces)) AnnounceCloudChange();
}
