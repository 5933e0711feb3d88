// Tbl_Media of the local library: adds a medium with all its rows, finds it by its file, loads, updates and
// deletes it, and links media to tags and places.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/db/AVAttribTable.h"
#include "core/db/AttribTable.h"
#include "core/db/MediaEntries.h"
#include "core/db/MediaRecord.h"
#include "core/db/PathTable.h"
#include "core/db/Table.h"
#include "core/services/PtrSlotArray.h"

class CMediaTable : public CTable {
  public:
    // Status value of a medium whose file is missing on disk.
    static constexpr int kMissingFlag = 4;
    // Kinds of tag for the link operations.
    static constexpr int kEventTag = 1;
    static constexpr int kPlaceTag = 2;

    using IdList = std::vector<std::int64_t>;
    using MediaList = std::vector<CMedia*>;

    CMediaTable(CppSQLite3DB* db, CLibraryContext* library, const char* name = "Tbl_Media")
        : CTable(db, name, library) {}

    BOOL Create() override;
    BOOL IsEmpty() override;

    virtual BOOL LoadMediaItem(CMediaRecord* record);
    virtual BOOL DeleteMedia(std::int64_t mediaId);
    virtual BOOL DeleteMediaList(const IdList* mediaIds, const IdList* thumbIds);
    virtual std::int64_t FindMedia(const char* path);
    virtual BOOL GetDisplayName(std::int64_t mediaId, std::string& outName);
    virtual BOOL LoadMediaItemById(std::int64_t mediaId, CMediaRecord* record);
    virtual std::unique_ptr<CMediaRecord> NewMediaItem(std::int64_t mediaId);
    virtual std::int64_t TotalFileSize();
    virtual BOOL GetDimensions(std::int64_t mediaId, int* width, int* height);
    virtual BOOL UpdateMediaRecord(CMediaRecord* record, const MediaThumbnails& thumbnails);

    // Writes the folder, thumbnail, place, media, attribute and audio/video rows of a new medium, all or
    // none; the id of the medium (the existing one when its file is already in the library), 0 on failure.
    std::int64_t InsertMedia(CMediaRecord* record, const MediaThumbnails& thumbnails);
    std::int64_t FindMediaByPath(const char* path);
    BOOL MediaExists(const char* path);
    BOOL AddMediaToTags(std::int64_t mediaId, const IdList* eventIds, std::int64_t placeId);
    BOOL RemoveFromTag(int kind, std::int64_t tagId, std::int64_t mediaId);
    BOOL RemoveListFromTag(std::int64_t tagId, int kind, const MediaList* media);
    BOOL RemoveListFromAllTags(int kind, const MediaList* media);
    BOOL AddListToTag(std::int64_t tagId, int kind, const MediaList* media, BOOL cloud);
    BOOL GetMediaTags(std::int64_t mediaId, IdList* eventIds, std::int64_t* placeId);
    void GetFilePaths(const IdList& mediaIds, CStringSlotArray& paths);
    BOOL GetFilePath(std::int64_t mediaId, std::string& outPath);
    BOOL GetPictureTime(std::int64_t mediaId, std::int64_t* pictureTime);
    int GetFileType(std::int64_t mediaId);
    BOOL GetPosition(std::int64_t mediaId, std::int64_t* position);
    BOOL SetPosition(std::int64_t mediaId, std::int64_t position);
    BOOL ShiftPosition(std::int64_t mediaId);
    BOOL SetMissingFlag(std::int64_t mediaId, BOOL set);
    BOOL SetImportTime(std::int64_t mediaId, std::int64_t importTime);
    BOOL SetFileName(const char* fileName, std::int64_t mediaId);
    BOOL UpdateThumbnail(CMediaRecord* record, const MediaThumbnails& thumbnails, BOOL alsoSizes);
    BOOL FindDuplicate(const CMediaRecord* record);
    BOOL CountMedia(int* photos, int* videos);

    CPathTable* GetPathTable() const { return m_pathTable.get(); }
    CAttribTable* GetAttribTable() const { return m_attribTable.get(); }
    CAVAttribTable* GetAVAttribTable() const { return m_avAttribTable.get(); }

  protected:
    BOOL DeleteMediaRow(std::int64_t mediaId, std::int64_t thumbId);
    // The media delete trigger names Tbl_EventMedia, which only the event table makes; make it here when
    // media are deleted before the event table was first asked for.
    void EnsureEventMediaTable();
    std::int64_t ThumbIdOf(std::int64_t mediaId);

    std::unique_ptr<CPathTable> m_pathTable;
    std::unique_ptr<CAttribTable> m_attribTable;
    std::unique_ptr<CAVAttribTable> m_avAttribTable;
};
