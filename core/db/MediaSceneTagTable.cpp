/*
 * Hands the scene tag table's create statement and its three indexes to CreateUnlessExists
 * together.
 */
#include "core/db/MediaSceneTagTable.h"

#include "core/db/Schema.h"

BOOL CMediaSceneTagTable::Create() {
    return CreateUnlessExists({schema::kCreateMediaSceneTag, schema::kMediaSceneTagIndexes[0],
                               schema::kMediaSceneTagIndexes[1], schema::kMediaSceneTagIndexes[2]});
}
