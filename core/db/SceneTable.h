// Tbl_Scene: the scenes of a video, each with its thumbnail in Tbl_SceneThumb. The library makes neither
// table, so no scene table object exists and the operations below give 0 for a null table.
#pragma once

#include <cstdint>
#include <vector>

#include "core/db/MediaRecord.h"
#include "core/db/Table.h"

class CThumbTable;

struct SceneRecord {
    int sceneId = 0;
    int startTime = 0;
    int keyframeTime = 0;
    int duration = 0;
};

class CSceneTable : public CTable {
  public:
    // sceneThumbs: the scene thumbnail table whose rows go with deleted scenes; may be null.
    CSceneTable(CppSQLite3DB* db, CLibraryContext* library = nullptr, CThumbTable* sceneThumbs = nullptr)
        : CTable(db, "Tbl_Scene", library), m_sceneThumbs(sceneThumbs) {}

    BOOL Create() override { return FALSE; }  // no statement makes it
    CThumbTable* SceneThumbs() const { return m_sceneThumbs; }

  private:
    CThumbTable* m_sceneThumbs;
};

// Replaces scenes by the video's scenes in start-time order; with none, scenes stays as it was and the
// result is 0.
BOOL GetScenes(CSceneTable* table, std::int64_t mediaId, std::vector<SceneRecord>* scenes);
BOOL LoadScene(CSceneTable* table, int sceneId, int* startTime, int* keyframeTime, int* duration,
               int* status);
BOOL LoadSceneIntoItem(CSceneTable* table, int sceneId, CMediaRecord* record);
// Deletes the video's scenes and then their thumbnails.
BOOL DeleteScenes(CSceneTable* table, std::int64_t mediaId);
