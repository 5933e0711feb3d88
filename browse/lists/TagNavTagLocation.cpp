// "Location" of a tag in the navigation list: the place named like the tag is positioned (or made) in the
// mini geotag pane and becomes the place of every medium of the tag that has none yet.
#include <memory>

#include "browse/WaitCursor.h"
#include "browse/geo/MiniGeotagPane.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/PlaceTable.h"

namespace {

CTagTree* FindPlaceNode(CTagTable::NodeList* list, std::int64_t id) {
    if (!list) return nullptr;
    for (const auto& node : *list)
        if (node->id == id) return node.get();
    return nullptr;
}

}  // namespace

BOOL CTagNavList::LocateTag(CTagTree* tag, int cell) {
    if (!tag || !tag->name || !*tag->name) return 0;
    auto* places = dynamic_cast<CPlaceTable*>(m_model.Library().GetTable("Tbl_Place", Cloud()));
    if (!places) return 0;
    // The place list's own node when the list is cached, so that the list shows the new position.
    std::unique_ptr<CTagTree> own = FindPlaceByName(places, tag->name);
    CTagTree* place = own ? FindPlaceNode(m_model.GetCategoryList(kPlaceCategory, false), own->id) : nullptr;
    if (!place) {
        if (!own) {
            own = std::make_unique<CTagTree>(TRUE);
            own->SetName(tag->name);
        }
        place = own.get();
    }
    const int result = RunGeotagPaneAtCell(place, cell);
    if (result != 1 && result != CMiniGeotagPane::kSavedUnchanged) return 0;
    CWaitCursorScope wait;
    const DbFailureWatch watch;
    if (result == 1) {
        BOOL inserted = FALSE;
        const BOOL stored = place->id > 0 ? UpdateLocation(place, places)
                                          : m_ops.InsertCategoryItem(own, nullptr, kPlaceCategory, &inserted);
        if (!stored) {
            TellLibraryFailure("The place could not be stored", watch.First());
            return 0;
        }
    }
    // A position kept on a place that was never stored gives the media nothing.
    if (place->id <= 0) return 0;
    if (!AssignPlaceToTagMedia(places, place->id, tag->id)) {
        TellLibraryFailure("The place could not be given to the tag's media", watch.First());
        return 0;
    }
    m_model.ReloadPlaceMedia(place->id);
    CTagTable::IdList media;
    auto* tags = dynamic_cast<CTagTable*>(m_model.Library().GetTable("Tbl_Event", Cloud()));
    if (tags && GetMediaIds(tags, tag->id, &media))
        for (const std::int64_t id : media)
            m_model.SetMediaMark(id, false);
    m_host.RedrawGrid();
    m_host.RefreshRelatedTags();
    if (result == 1 && Cloud()) m_host.CloudLibraryChanged();
    return 1;
}
