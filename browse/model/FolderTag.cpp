/*
 * Finds the tag for a file's folder, making it when the table has none, and remembers the last one
 * so that a run of files from one folder needs one look-up.
 */
#include "browse/model/FolderTag.h"

#include "core/db/EventTable.h"
#include "core/db/MediaRecord.h"
#include "media/items/MediaRecordInfo.h"

std::string FolderNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    // For "/a/b/c.jpg" slash is 4 and before is 2, so one character from 3 is taken: "b".
    const size_t before = path.rfind('/', slash - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    return DisplayNameOf(path.substr(start, slash - start));  // the tag's name is shown
}

std::int64_t FindOrMakeFolderTag(CEventTable* events, FolderTagCache& cache, const std::string& folderName) {
    if (!events) return 0;
    // Cut before the comparison, as the cache holds the cut name.
    const std::string name = CutUtf8(folderName, CTagTable::kMaxName);
    if (cache.id != 0 && name == cache.name) return cache.id;
    std::int64_t id = events->GetIdByName(name.c_str());
    if (id <= 0) {
        EventInfo event;
        event.name = name;
        if (!InsertEventByName(&event, events)) return 0;
        id = event.id;
    }
    cache = {id, name};
    return id;
}
