// Keeps the library database and the tag model's cached lists in step: every change that a browse pane, the
// import or the image editor makes to media, tags or places runs the table operations on the library that
// is shown and then patches or rebuilds the affected lists. User-interface thread only (see LibraryChange.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browse/model/FolderTag.h"
#include "browse/model/LibraryChange.h"
#include "browse/model/MediaGroups.h"
#include "core/db/TagTable.h"
#include "platform/base/ThreadOwner.h"

class CMediaObject;
class CMediaRecord;
class CTagModel;
class MediaDb;
class MediaObjectMaker;

// Sent to the main frame after a change of tags or places in the cloud library (wParam 1).
inline constexpr UINT kCloudLibraryChangedMessage = WM_USER + 102;

class CLibraryOps {
  public:
    using IdList = std::vector<std::int64_t>;
    // The folder import commits its transaction after this many linked files.
    static constexpr int kImportCommitEvery = 4000;

    // The shared operations over the shared model: made by the first Acquire.
    static CLibraryOps* Acquire();
    static void Release();

    CLibraryOps(MediaDb& library, CTagModel& model);
    CLibraryOps(const CLibraryOps&) = delete;
    CLibraryOps& operator=(const CLibraryOps&) = delete;

    // The main frame, told of changes in the cloud library.
    void SetFrameWindow(HWND frame) { m_frame = frame; }
    // The grid, told that a group was inserted into the list it shows.
    void SetGroupInsertedHandler(std::function<void(int index)> handler) {
        m_groupInserted = std::move(handler);
    }

    // Deletes media; kind 1 or 2 is the category the caller shows, whose media list is patched in place.
    BOOL DeleteMediaList(const IdList& ids, int kind);
    BOOL DeleteMedia(std::int64_t id);
    // Adds a tag (kind 1) or place (kind 2) before anchor (null: at the top). When the cached list takes
    // the item, *inserted is set and item is moved into the list; otherwise the caller keeps it.
    BOOL InsertCategoryItem(std::unique_ptr<CTagTree>& item, const CTagTree* anchor, int kind,
                            BOOL* inserted);
    BOOL DeleteEmptyTags();
    // Deletes a tag or place; item, an entry of the cached list of the kind, is removed from it and deleted.
    BOOL DeleteCategoryItem(CTagTree* item, int kind);
    BOOL RenameCategoryItem(const CTag* item);

    // True when the record's file is not in the shown library yet (a null record counts as new).
    BOOL IsNewMedia(const CMediaRecord* record);
    // Why ImportIntoFolderTag refused its last medium.
    enum class ImportRefusal { kNone, kAlreadyInLibrary, kNotStored };

    // The import window starts an import: forgets the folder tag, the counts and the failures.
    void BeginImport();
    // Imports one prepared file into the local library, linked to the tag named after its folder. A write
    // that fails (a full disk) is counted as not stored; when SQLite gave up the whole transaction, the media
    // of it since the last commit are not stored either, and the import goes on in a new transaction.
    BOOL ImportIntoFolderTag(CMediaObject* object);
    ImportRefusal LastImportRefusal() const { return m_lastRefusal; }
    // The media of this import that are in the library, or in its open transaction.
    int ImportCount() const { return m_importCount; }
    // The media of this import that could not be stored, and why (empty when every write succeeded).
    int ImportNotStored() const { return m_importNotStored; }
    const std::string& ImportFailure() const { return m_importFailure; }
    // Files between two commits of the import's transaction (kImportCommitEvery unless a test shortens it).
    void SetImportCommitInterval(int files) { m_commitEvery = files > 0 ? files : kImportCommitEvery; }
    // Ends the import's transaction and refreshes the lists. FALSE when the last commit failed: its media
    // then count as not stored.
    BOOL RefreshAfterImport();
    // Adds a new file (the editor's saved copy), its media object made by the maker, with its tags and place;
    // position receives where it shows in the current view's list. Null on failure.
    std::unique_ptr<CMediaObject> AddMediaFile(const char* path, const MediaObjectMaker& mediaObjects,
                                               const IdList* tagIds, std::int64_t placeId,
                                               GridPosition* position);

    // The user-interface thread's side of a worker's change: patches and rebuilds the lists when the change
    // is of the library shown.
    void ApplyChange(const LibraryChange& change);

  private:
    bool Cloud() const;
    void AnnounceCloudChange();
    // Removes the medium from the all-media, places and date lists, keeping their totals right.
    void RemoveFromLists(std::int64_t id);
    // Adds the medium to its place's node and its month group; the position in the current view's list.
    GridPosition AddToLists(const AddedMedia& media);
    void RefreshTagsAndAllMedia();

    MediaDb& m_library;
    CTagModel& m_model;
    HWND m_frame = nullptr;
    std::function<void(int)> m_groupInserted;
    // The import's media since its last commit are gone: they count as not stored, for the reason the
    // connection gives.
    void LoseUncommittedImports(const DbFailureWatch& watch, CppSQLite3DB* db);
    // Commits the import's media so far and begins the next transaction; false when the commit failed.
    bool CommitImport(CppSQLite3DB* db);

    FolderTagCache m_folderTag;
    int m_importCount = 0;
    int m_importCommitted = 0;
    int m_importNotStored = 0;
    std::string m_importFailure;
    ImportRefusal m_lastRefusal = ImportRefusal::kNone;
    int m_commitEvery = kImportCommitEvery;
    platform::ThreadOwner m_owner;  // the user-interface thread; workers post their changes to it
};
