// The in-memory browse model of the library that is shown (local or cloud): the cached lists of tags, places
// and dates, the list of all media by month, one view per category with the current one, and the two hidden
// map pages. Lists are caches, built from the database on first use and dropped or rebuilt when the database
// changes. The model belongs to the user-interface thread: other threads change the library on their own
// connections and post the change to it (see LibraryChange.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browse/model/BrowseImages.h"
#include "browse/model/CategoryView.h"
#include "browse/model/GeoBrowser.h"
#include "browse/model/MediaGroups.h"
#include "core/db/TagTable.h"
#include "platform/base/FileTime.h"
#include "platform/base/ThreadOwner.h"

class MediaDb;
class INameMeasurer;
class CWebThumbCache;
class CImgBlock;

class CTagModel {
  public:
    using NodeList = CTagTable::NodeList;
    static constexpr int kCloudThumbSize = 132;
    static constexpr int kNoZoomLevel = 13;  // zoom level of a place stored without one

    // The shared model over the shared library: made by the first Acquire, destroyed by the Release that
    // brings the count to 0.
    static CTagModel* Acquire();
    static void Release();

    explicit CTagModel(MediaDb& library);
    CTagModel(const CTagModel&) = delete;
    CTagModel& operator=(const CTagModel&) = delete;
    ~CTagModel();

    MediaDb& Library() { return m_library; }
    // Whether the cloud library is the one shown (the main frame's flag).
    bool CloudShown() const;

    // The navigation list's measurer, or null while there is none. Not owned.
    void SetNameMeasurer(INameMeasurer* measurer) { m_measurer = measurer; }
    INameMeasurer* NameMeasurer() const { return m_measurer; }
    // Thumbnail size given to a new view of the local library (ThumbSize of Main.ini).
    void SetLocalThumbSize(int size) { m_localThumbSize = size; }

    // ---- lists ----
    // The cached list of kind 1 to 3, built when create is set and none is cached; null otherwise.
    NodeList* GetCategoryList(int kind, bool create);
    NodeList* GetCurrentCategoryList();
    // Kind 1: all media by month (built on first use); kind 2: the places list; else null.
    NodeList* GetMediaList(int kind);
    NodeList* GetCurrentMediaList();
    // The year nodes of the date list (the side list); empty while the date list is not built.
    const CTagTree::NodeList& DateYears() const { return m_dateYears; }
    bool IsCached(int kind) const;
    bool IsAllMediaCached() const { return m_allMedia != nullptr; }

    // Drops the list of a kind (with clearViews the views of that kind forget their rows and pages). A view
    // that showed the dropped list shows none.
    void InvalidateCategory(int kind, bool clearViews);
    // Drops and rebuilds a cached list (for tags the all-media list too), pointing the current view's shown
    // list at the new one when it showed the old one. Null when nothing of that kind was cached.
    NodeList* ReloadCategory(int kind);
    // Rebuilds the list of the kind when it is cached, with the shown-list repair (kind 0: the all-media
    // list).
    void RebuildIfCached(int kind);
    void FreeAllMediaList();
    // Drops every list and view (switching between the local and the cloud library).
    void FreeLists();
    // Reads the media of one place of the cached places list again (media were given that place); the whole
    // list when the place is not in it or its media cannot be read. Nothing while no places list is cached.
    void ReloadPlaceMedia(std::int64_t placeId);
    // Whoever keeps pointers into the places list's nodes or their media (the earth pane's markers) is told
    // before that list is freed or rebuilt or a place's media are replaced, while they still stand. The model
    // keeps only a weak reference: the listening ends when the listener's owner drops it. Each call is made
    // on the user-interface thread from inside the model's change: the listener only lets go of its pointers
    // there.
    using PlacesDroppedListener = std::function<void()>;
    void ListenPlacesDropped(const std::shared_ptr<PlacesDroppedListener>& listener);

    // ---- views ----
    CCategoryView* SetCurrentView(int kind);
    CCategoryView* CurrentView() const { return m_current; }
    int CurrentKind() const { return m_current ? m_current->kind : kNoCategory; }
    void SetShownList(bool showsList, NodeList* list);
    CCategoryView* GetViewAt(int index) const;
    CCategoryView* FindViewByKind(int kind) const;
    size_t ViewCount() const { return m_views.size(); }

    // ---- lookups ----
    CTagTree* FindCategoryItem(int kind, std::int64_t id);
    CTagTree* FindInCurrentCategory(std::int64_t id);
    // The day node holding media of that stored time; null for 0 or while no date list is built.
    CTagTree* FindDateNode(std::int64_t fileTime) const;
    static CMedia* FindMediaInGroups(const NodeList* list, std::int64_t id, GridPosition* position) {
        return browse::FindMediaInGroups(list, id, position);
    }
    // Sets (clear false) or clears the has-place mark of a medium in the all-media list, the tags view's
    // shown list and the date list; true when found in any.
    bool SetMediaMark(std::int64_t id, bool clear);
    // Every row of Tbl_Place (kind 2) or Tbl_Event (other kinds) as nodes by position; nothing when the
    // table is missing.
    std::unique_ptr<NodeList> LoadTagNames(int kind);

    // The visible rows of the date tree for the view: the whole tree expanded, in pre-order.
    void BuildDateRows(CCategoryView* view);

    // ---- shared pictures ----
    CBrowseImages& Images() { return m_images; }
    CImgBlock* GetMissingThumbImage(bool plain) { return m_images.Get(CBrowseImages::kMissingThumb, plain); }
    CImgBlock* GetDownloadingImage(bool plain) { return m_images.Get(CBrowseImages::kDownloading, plain); }
    CImgBlock* GetVideoTagImage(bool plain) { return m_images.Get(CBrowseImages::kVideoTag, plain); }
    CImgBlock* GetMissingImage(bool plain) { return m_images.Get(CBrowseImages::kMissing, plain); }
    CImgBlock* GetPlaceIconImage(bool plain) { return m_images.Get(CBrowseImages::kPlaceIcon, plain); }
    CImgBlock* GetEarthViewImage() { return m_images.Get(CBrowseImages::kEarthView, true); }
    void FreeImages() { m_images.Free(); }

    // ---- cloud thumbnails ----
    // Where downloaded cloud media are kept; empty (the default): ".cache" of the library drive, made when
    // missing. Set before the cache is first opened.
    void SetMediaCacheFolder(std::string folder) { m_mediaCacheFolder = std::move(folder); }
    // Makes the web thumbnail cache once and opens it (the first opening empties the media cache folder).
    // 0 when the web thumbnail table is not available: the switch to the cloud library is cancelled.
    BOOL OpenWebThumbCache();
    // The cache, or null until the cloud library was first opened.
    CWebThumbCache* WebThumbs() const { return m_webThumbs.get(); }

    // ---- map pages ----
    void SetGeoBrowserHooks(GeoBrowserHooks hooks) { m_geoHooks = std::move(hooks); }
    // Page 1 (tagging) or 2 (view), moved under parent; null for another page or when it cannot be made.
    IGeoBrowser* GetGeoBrowser(int page, HWND parent);
    // Destroys and forgets the page's browser (its page failed); the next request makes a new one.
    void DropGeoBrowser(int page);

  private:
    // The lists the grid and the map pages' pictures read change: the hooks tell the pages' server.
    void ServedThumbnailsChanged();
    void TellPlacesDropped();
    NodeList* BuildTagList();
    NodeList* BuildPlaceList();
    NodeList* BuildDateList();
    NodeList* BuildAllMediaList();
    void RepointShownList(const NodeList* old, NodeList* replacement);

    MediaDb& m_library;
    INameMeasurer* m_measurer = nullptr;
    int m_localThumbSize = kCloudThumbSize;
    std::vector<std::unique_ptr<CCategoryView>> m_views;
    std::unique_ptr<NodeList> m_lists[4];  // by kind 1..3
    CTagTree::NodeList m_dateYears;        // side list of the date list (not owning)
    std::unique_ptr<NodeList> m_allMedia;
    int m_currentIndex = -1;
    CCategoryView* m_current = nullptr;
    CBrowseImages m_images;
    GeoBrowserHooks m_geoHooks;
    std::vector<std::weak_ptr<PlacesDroppedListener>> m_placesListeners;
    std::unique_ptr<IGeoBrowser> m_geoBrowsers[2];
    std::string m_mediaCacheFolder;
    std::unique_ptr<CWebThumbCache> m_webThumbs;
    platform::ThreadOwner m_owner;  // the user-interface thread; workers post their changes to it
};
