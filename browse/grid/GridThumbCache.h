// The grid's thumbnail cache: the laid-out cells of the band rendered last (which medium sits where, for
// drawing and hit tests) and a window of at most 401 decoded thumbnails that slides with the scroll
// direction, so scrolling back does not decode again. Thumbnails come from a loader: synchronously on the
// UI thread, or from ThumbWorker, a thread with its own library connection that posts arrivals to the grid.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browse/model/MediaGroups.h"
#include "core/db/TagTable.h"
#include "platform/base/Types.h"

class CImgBlock;
class CMediaGridView;
class CThumbWorker;

// Where thumbnails come from; the grid's default reads the local library's thumbdb.
class IThumbLoader {
  public:
    virtual ~IThumbLoader() = default;
    // The thumbnail fitted into size x size, or null.
    virtual std::unique_ptr<CImgBlock> Load(const CMedia& media, int size) = 0;
    // The medium's file path (local library), or empty.
    virtual std::string FilePath(const CMedia&) { return {}; }
};

class CGridThumbCache {
  public:
    static constexpr size_t kEntryLimit = 400;

    struct Entry {
        std::int64_t id = 0;  // the whole 64-bit id
        int mediaType = 0xFF;
        std::string path;
        bool pathRead = false;
        std::unique_ptr<CImgBlock> image;
        bool requested = false;  // the worker was asked for it
    };
    struct Cell {
        CMedia* media = nullptr;  // not owned
        CTagTree* group = nullptr;
        int groupIndex = -1;
        int item = -1;
        RECT cellRect{};   // content coordinates
        RECT imageRect{};  // content coordinates; hit tests use this one
        Entry* entry = nullptr;
    };

    explicit CGridThumbCache(CMediaGridView* owner);
    ~CGridThumbCache();
    CGridThumbCache(const CGridThumbCache&) = delete;
    CGridThumbCache& operator=(const CGridThumbCache&) = delete;

    void SetLoader(std::unique_ptr<IThumbLoader> loader);
    IThumbLoader* Loader() const { return m_loader.get(); }
    // Loads thumbnails on a worker thread instead of the UI thread; arrivals are posted to the grid.
    void SetWorker(std::unique_ptr<CThumbWorker> worker);
    CThumbWorker* Worker() const { return m_worker.get(); }

    // Records the cell at cellRect (band coordinates; bandOffset moves it into content coordinates) and
    // draws its thumbnail on surface. goingDown picks the end the entry and the cell go to.
    Cell* LayOutItem(CImgBlock* surface, CMedia* media, CTagTree* group, int groupIndex, int item,
                     const RECT& cellRect, int bandOffset, bool goingDown);
    // Draws one cell at rect (band coordinates); 1 when something was drawn.
    BOOL DrawCell(Cell& cell, CImgBlock* surface, const RECT& rect, std::uint32_t background);
    // The thumbnail of a medium at size (below 1: the grid's size - 4).
    std::unique_ptr<CImgBlock> LoadThumbnail(const CMedia& media, int size);
    void UpdateThumbnail(CImgBlock* surface, CMedia* media, const std::uint8_t* data, int size);
    // A thumbnail the worker loaded; false when no entry waits for it any more.
    bool OnThumbnailArrived(std::int64_t id, int mediaType, std::unique_ptr<CImgBlock> image);
    void RedrawAll(CImgBlock* surface);
    void Clear();
    void ClearLaidOutItems();
    // Keeps only the cells that can still show between position and position + height.
    void PruneLaidOutItems(int position, int rendered, int height, bool smooth);
    void CancelDownloads();

    Cell* HitTest(int x, int contentY);
    // Hit test plus the part: 2 on the place icon of a medium with a place, else 0.
    Cell* HitTestPart(int x, int contentY, GridPosition* position, int* part);
    bool OverPlaceIcon(const Cell& cell, int x, int contentY) const;

    // Rubber band: snapshot of the laid-out cells, and the hits of a band (content coordinates).
    void SnapshotItemRects();
    void DropSnapshot() {
        m_snapshot.clear();
        m_snapshotActive = false;
    }
    std::vector<GridPosition> ItemsInRect(const RECT& contentRect) const;
    void HighlightItemsInRect(CImgBlock* surface, const RECT& contentRect, int position);

    const std::deque<Cell>& Cells() const { return m_cells; }
    const std::deque<Entry>& Entries() const { return m_entries; }
    size_t DecodedCount() const;

  private:
    struct SnapshotCell {
        GridPosition position;
        RECT imageRect;
    };

    Entry* FindEntry(std::int64_t id, int mediaType);
    Entry& MakeEntry(const CMedia& media, bool goingDown);
    void FillEntry(Entry& entry, const CMedia& media);
    void DrawOverlays(CImgBlock* image, const CMedia& media, bool selected, bool topCut, bool bottomCut);
    int ThumbSize() const;

    CMediaGridView* m_owner;
    std::unique_ptr<IThumbLoader> m_loader;
    std::unique_ptr<CThumbWorker> m_worker;
    std::deque<Cell> m_cells;
    std::deque<Entry> m_entries;
    std::vector<SnapshotCell> m_snapshot;
    bool m_snapshotActive = false;
};
