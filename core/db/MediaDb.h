// The one object through which the program reaches its media library: the library files of the library
// folder, their connections, and the table objects handed out by name, switching to the cloud library's
// tables when the caller says the cloud library is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/db/BlackList.h"
#include "core/db/CloudTables.h"
#include "core/db/LazyTable.h"
#include "core/db/LibraryConnection.h"
#include "core/db/LibraryContext.h"
#include "platform/base/Types.h"

class CCloudWorkerConnection;
class CDateTable;
class CWebDateTable;
class CWebEventTable;
class CWebMediaTable;
class CWebPlaceTable;
class CWebThumbTable;

class CImgBlock;
class CMedia;
class CMediaObject;
class MediaObjectMaker;

class MediaDb : public CLibraryContext {
  public:
    // The shared instance: made by the first Acquire, destroyed by the Release that brings the count to 0.
    static MediaDb* Acquire();
    static void Release();

    MediaDb();
    MediaDb(const MediaDb&) = delete;
    MediaDb& operator=(const MediaDb&) = delete;
    ~MediaDb() override;

    // Imports one picture or video into the local library: makes the media object for the file's type with
    // the maker (a video only when it makes videos), its thumbnails and colour signature, and inserts its
    // rows. The object with its media id, owned by the caller; null when the type is not supported, the file
    // gives no thumbnail or the insert fails. Opens no transaction: the caller holds one. Defined beside the
    // media objects (media/items/MediaDbImport.cpp), so the library's dependency runs from media to core
    // only.
    std::unique_ptr<CMediaObject> ImportMediaFile(const char* path, const MediaObjectMaker& mediaObjects);
    // The stored thumbnail of a medium decoded at 32 bits into a width x height box; null for no entry, an id
    // not above 0, a video scene or a medium without a thumbnail. Defined beside the media objects.
    std::unique_ptr<CImgBlock> LoadThumbnail(const CMedia* entry, int width, int height, int mode);

    // Opens the local library in folder (an existing folder), making its tables when missing.
    BOOL Open(const char* folder);
    // The media whose thumbnails were lost at the last Open: thumbdb was missing or empty and was made anew
    // (see CLibraryConnection::LostThumbnails). For the opener to report.
    const std::vector<std::int64_t>& LostThumbnails() const { return m_local.LostThumbnails(); }
    // Closes the local library. Returns 0 when a step of closing failed; the connection is released anyway.
    BOOL Close();

    // The cloud library: webdb (the copy fetched from cloud storage) with mmdb attached, and the cache of
    // cloud thumbnails webthumbdb, which starts empty each time.
    BOOL OpenWebDatabase();
    BOOL CloseWebDatabase();
    BOOL DeleteWebDatabase();
    CppSQLite3DB* OpenWebThumbDatabase();
    BOOL CloseWebThumbDatabase();
    BOOL DeleteWebThumbDatabase();

    // A connection of its own to the open local library, for a thread other than the one that uses this
    // object. Null when the library is not open or the files cannot be opened.
    std::unique_ptr<CLibraryConnection> OpenWorkerConnection() const;
    // Connections of their own to the open cloud library and the local one, for a thread that records
    // changes in the cloud library (the upload job). Null while the cloud library is not open.
    std::unique_ptr<CCloudWorkerConnection> OpenCloudWorkerConnection() const;

    CppSQLite3DB* GetConnection(BOOL cloud) override;
    CTable* GetTable(const char* name, BOOL cloud) override;
    CDateTable* GetDateTable(BOOL cloud);
    CWebThumbTable* GetWebThumbTable() override;

    const LibraryPaths& Paths() const { return m_paths; }

    // The black list handed over by the start-up; owned from then on. Null until then.
    void SetBlackList(std::unique_ptr<CBlackList> blackList) { m_blackList = std::move(blackList); }
    CBlackList* GetBlackList() const { return m_blackList.get(); }

    // Import limits written by the option settings before imports start and read by the import threads.
    int m_minPictureWidth = 0;
    int m_minPictureHeight = 0;
    int m_minVideoWidth = 0;
    int m_minVideoHeight = 0;

  private:
    void ReleaseWebTables();

    LibraryPaths m_paths;
    CLibraryConnection m_local{this};

    std::unique_ptr<CppSQLite3DB> m_web;
    CCloudTables m_webTables;
    std::unique_ptr<CWebDateTable> m_webDateTable;

    std::unique_ptr<CppSQLite3DB> m_webThumb;
    CLazyTable<CWebThumbTable> m_webThumbTable;

    std::unique_ptr<CBlackList> m_blackList;
};
