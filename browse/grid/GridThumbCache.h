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
class CDIB;
class CThumbWorker;

struct ThumbRequest {
    std::int64_t id = 0;
    int mediaType = 0;
    int size = 0;
};

// What drawing a cell needs of the grid that owns the cache.
class IGridCellHost {
  public:
    virtual ~IGridCellHost() = default;
    // The cell size (thumbnails are decoded 4 pixels smaller).
    virtual int CellSize() const = 0;
    virtual bool CellSelected(GridPosition position) const = 0;
    virtual bool PlaceOverlayOn() const = 0;
    // The overlay pictures (missing mark, video tag, place icon); null when there are none.
    virtual CImgBlock* OverlayImage(int which) const = 0;
    enum Overlay { kMissingMark = 0, kVideoTag = 1, kPlaceIcon = 2 };
    // What a cell without a thumbnail shows (the cloud library's placeholders); null: nothing.
    virtual CImgBlock* PlaceholderImage(const CMedia&) const { return nullptr; }
};

// Where thumbnails come from; the grid's default reads the local library's thumbdb.
class IThumbLoader {
  public:
    virtual ~IThumbLoader() = default;
    // The thumbnail fitted into size x size, or null.
    virtual std::unique_ptr<CImgBlock> Load(const CMedia& media, int size) = 0;
    // The medium's file path (local library), or empty.
    virtual std::string FilePath(const CMedia&) { return {}; }
    // Background downloads the loader started (cloud thumbnails): forgotten, or paused and resumed.
    virtual void CancelDownloads() {}
    virtual void PauseDownloads(bool) {}
    // Whether the grid's thumbnail worker, which reads the local library, may decode the thumbnails of the
    // media shown now; when not, the loader itself is asked.
    virtual bool LocalWorkerServes() const { return true; }
};

class CGridThumbCache {
  public:
    static constexpr size_t kEntryLimit = 400;
    static constexpr std::uint32_t kBackground = 0xE6E6E6;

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

    explicit CGridThumbCache(IGridCellHost* owner);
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
    // A new thumbnail for a medium (JPEG bytes, or reloaded without them): a laid-out cell is redrawn on
    // surface (A, at bandOffset) and returned; an entry not laid out is dropped so the next render reloads.
    Cell* UpdateThumbnail(CImgBlock* surface, CMedia* media, const std::uint8_t* data, int size,
                          int bandOffset);
    // A thumbnail the worker loaded: stored in its entry, and the laid-out cells showing it redrawn on
    // surface; the number of cells redrawn, -1 when no entry waits for it any more.
    int OnThumbnailArrived(std::int64_t id, int mediaType, std::unique_ptr<CImgBlock> image,
                           CImgBlock* surface, int bandOffset);
    // Asks the worker for the thumbnails the last render pass could not draw.
    void FlushRequests();
    void RedrawAll(CImgBlock* surface, int bandOffset);
    void Clear();
    void ClearLaidOutItems();
    // Puts the laid-out cells back in band order (after a pass that added cells at the front).
    void OrderCells();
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
    // The selection frame on every snapshot cell that meets the band (content coordinates), on a surface
    // showing the window at position.
    void HighlightItemsInRect(CImgBlock* surface, const RECT& contentRect, int position);
    bool SnapshotActive() const { return m_snapshotActive; }

    const std::deque<Cell>& Cells() const { return m_cells; }
    const std::deque<Entry>& Entries() const { return m_entries; }
    size_t DecodedCount() const;
    // True when cells are laid out and none of them waits for its thumbnail from the worker.
    bool LaidOutCellsSettled() const;

  private:
    struct SnapshotCell {
        GridPosition position;
        RECT imageRect;
    };

    Entry* FindEntry(std::int64_t id, int mediaType);
    Entry& MakeEntry(const CMedia& media, bool goingDown);
    void FillEntry(Entry& entry, const CMedia& media);
    void DrawOverlays(CImgBlock* image, const Cell& cell, bool topCut, bool bottomCut);
    int ThumbSize() const;
    void RepaintCell(Cell& cell, CImgBlock* surface, int bandOffset);

    IGridCellHost* m_owner;
    std::unique_ptr<CDIB> m_scratch;  // a cell's picture with its frames and overlays
    std::unique_ptr<IThumbLoader> m_loader;
    std::unique_ptr<CThumbWorker> m_worker;
    std::deque<Cell> m_cells;
    std::deque<Entry> m_entries;
    std::vector<SnapshotCell> m_snapshot;
    std::vector<ThumbRequest> m_requests;
    bool m_snapshotActive = false;
};
