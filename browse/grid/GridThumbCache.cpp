/*
 * Holds thumbnails in entries, keyed by media id and type, beside the cells now laid out, which
 * point at those entries, and draws the cells into a band surface. LayOutItem finds or makes both,
 * and FillEntry either loads the image at once or queues a request that FlushRequests passes to
 * the worker; OnThumbnailArrived later stores the result and repaints. Drawing uses surface
 * coordinates, while the rectangles kept in cells are content coordinates, bandOffset apart. Cells
 * can be dropped while their entries stay, so scrolling back needs no new decoding until an entry
 * is evicted.
 */
#include "browse/grid/GridThumbCache.h"

#include <algorithm>

#include "browse/grid/CellDrawing.h"
#include "browse/grid/ThumbWorker.h"
#include "media/image/BlockBlit.h"
#include "media/image/ImgBlock.h"

CGridThumbCache::CGridThumbCache(IGridCellHost* owner) : m_owner(owner) {}

CGridThumbCache::~CGridThumbCache() {
    // The worker posts to the grid; stop it before the entries it could name go.
    m_worker.reset();
}

void CGridThumbCache::SetLoader(std::unique_ptr<IThumbLoader> loader) {
    m_loader = std::move(loader);
}
void CGridThumbCache::SetWorker(std::unique_ptr<CThumbWorker> worker) {
    m_worker = std::move(worker);
}

int CGridThumbCache::ThumbSize() const {
    return std::max(1, m_owner->CellSize() - 4);
}

std::unique_ptr<CImgBlock> CGridThumbCache::LoadThumbnail(const CMedia& media, int size) {
    if (!m_loader) return nullptr;
    return m_loader->Load(media, size < 1 ? ThumbSize() : size);
}

CGridThumbCache::Entry* CGridThumbCache::FindEntry(std::int64_t id, int mediaType) {
    for (Entry& entry : m_entries) {
        if (entry.id == id && entry.mediaType == mediaType) return &entry;
    }
    return nullptr;
}

void CGridThumbCache::FillEntry(Entry& entry, const CMedia& media) {
    // Without a loader the worker takes the job alone; with one, only if the loader lets the local
    // worker serve. Otherwise the image is loaded here, before the cell is drawn.
    if (m_worker && (!m_loader || m_loader->LocalWorkerServes())) {
        // The worker decodes it; the cell shows the background until it arrives.
        if (!entry.requested) {
            m_requests.push_back({media.mediaId, media.mediaType, ThumbSize()});
            // The flag keeps repeated layouts from queueing the same medium again while its image
            // is outstanding.
            entry.requested = true;
        }
        return;
    }
    entry.image = LoadThumbnail(media, 0);
}

CGridThumbCache::Entry& CGridThumbCache::MakeEntry(const CMedia& media, bool goingDown) {
    // Tested before the new entry is added, so the list can reach kEntryLimit + 1.
    if (m_entries.size() > kEntryLimit) {
        // Evict away from the scroll direction: the rows just scrolled past stay.
        Entry* victim = goingDown ? &m_entries.front() : &m_entries.back();
        // Cells hold plain pointers to entries, so each one naming the victim must let go before
        // it is destroyed; DrawCell skips a cell without an entry.
        for (Cell& cell : m_cells) {
            if (cell.entry == victim) cell.entry = nullptr;
        }
        if (goingDown) {
            m_entries.pop_front();
        } else {
            m_entries.pop_back();
        }
    }
    if (goingDown) {
        m_entries.emplace_back();
    } else {
        m_entries.emplace_front();
    }
    Entry& entry = goingDown ? m_entries.back() : m_entries.front();
    entry.id = media.mediaId;
    entry.mediaType = media.mediaType;
    return entry;
}

CGridThumbCache::Cell* CGridThumbCache::LayOutItem(CImgBlock* surface, CMedia* media, CTagTree* group,
                                                   int groupIndex, int item, const RECT& cellRect,
                                                   int bandOffset, bool goingDown) {
    if (!media) return nullptr;
    Entry* entry = FindEntry(media->mediaId, media->mediaType);
    if (!entry) {
        entry = &MakeEntry(*media, goingDown);
        FillEntry(*entry, *media);
    } else if (!entry->image) {
        FillEntry(*entry, *media);
    }
    auto found =
        std::find_if(m_cells.begin(), m_cells.end(), [&](const Cell& c) { return c.media == media; });
    Cell* cell = nullptr;
    bool made = false;
    if (found != m_cells.end()) {
        cell = &*found;
    } else {
        if (goingDown) {
            m_cells.emplace_back();
        } else {
            m_cells.emplace_front();
        }
        cell = goingDown ? &m_cells.back() : &m_cells.front();
        made = true;
    }
    cell->media = media;
    cell->group = group;
    cell->groupIndex = groupIndex;
    cell->item = item;
    cell->entry = entry;
    // DrawCell works in surface coordinates and leaves imageRect there; both rectangles are moved
    // to content coordinates afterwards, for the hit tests and pruning that outlast this band.
    DrawCell(*cell, surface, cellRect, kBackground);
    cell->cellRect = OffsetRectBy(cellRect, bandOffset);
    cell->imageRect = OffsetRectBy(cell->imageRect, bandOffset);
    // A cell first laid out while a snapshot is active joins it, so ItemsInRect can also find
    // cells that were scrolled into view later.
    if (made && m_snapshotActive) m_snapshot.push_back({{groupIndex, item}, cell->imageRect});
    return cell;
}

BOOL CGridThumbCache::DrawCell(Cell& cell, CImgBlock* surface, const RECT& rect, std::uint32_t background) {
    if (!cell.entry || !surface) return FALSE;
    CImgBlock* image = cell.entry->image ? cell.entry->image.get() : m_owner->PlaceholderImage(*cell.media);
    if (!image) return FALSE;
    RECT fitted{};
    ShrinkToBox(rect.bottom - rect.top, rect.right - rect.left, image->width, image->height, &fitted);
    RECT target = OffsetRectBy(fitted, rect.left, rect.top);
    // Stored before clipping, so a cell partly or wholly off the surface still gets its full image
    // rectangle.
    cell.imageRect = target;
    const ClippedBlit clip =
        ClipToSurface(target, image->width, image->height, surface->width, surface->height);
    if (!clip.visible) return FALSE;
    // Overlays are painted on the scratch copy and not on the cached image, which must serve again
    // when the selection or status changes.
    if (!CopyIntoScratch(m_scratch, image)) return FALSE;
    const CellLook look{m_owner->CellSelected({cell.groupIndex, cell.item}), cell.media->status,
                        cell.media->mediaType, m_owner->PlaceOverlayOn()};
    DrawCellOverlays(m_scratch.get(), look, clip.topCut, clip.bottomCut,
                     [this](int which) { return m_owner->OverlayImage(which); });
    StretchBltBlock(surface, &clip.destination, m_scratch.get(), &clip.source);
    DrawCellShadow(surface, target, background);
    return TRUE;
}

CGridThumbCache::Cell* CGridThumbCache::UpdateThumbnail(CImgBlock* surface, CMedia* media,
                                                        const std::uint8_t* data, int size, int bandOffset) {
    if (!surface || !media) return nullptr;
    auto found = std::find_if(m_cells.begin(), m_cells.end(), [&](const Cell& c) {
        return c.media->mediaId == media->mediaId && c.media->mediaType == media->mediaType;
    });
    // With no cell laid out there is nothing to repaint; dropping the stale entry makes the next
    // layout fetch the image anew.
    if (found == m_cells.end()) {
        auto entry = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            return e.id == media->mediaId && e.mediaType == media->mediaType;
        });
        if (entry != m_entries.end()) m_entries.erase(entry);
        return nullptr;
    }
    Cell& cell = *found;
    if (!cell.entry) return nullptr;
    if (data && size > 0) {
        cell.entry->image = DecodeJpegThumbnail(data, size, ThumbSize());
    } else {
        cell.entry->image = LoadThumbnail(*cell.media, 0);
    }
    RepaintCell(cell, surface, bandOffset);
    return &cell;
}

void CGridThumbCache::RepaintCell(Cell& cell, CImgBlock* surface, int bandOffset) {
    const RECT band = OffsetRectBy(cell.cellRect, -bandOffset);
    // The new image can have another shape than the old one, whose uncovered parts would otherwise
    // remain.
    FillCellArea(surface, band, kBackground);
    DrawCell(cell, surface, band, kBackground);
    cell.imageRect = OffsetRectBy(cell.imageRect, bandOffset);
}

int CGridThumbCache::OnThumbnailArrived(std::int64_t id, int mediaType, std::unique_ptr<CImgBlock> image,
                                        CImgBlock* surface, int bandOffset) {
    Entry* entry = FindEntry(id, mediaType);
    // The entry may have been evicted or cleared since the request; -1 tells that apart from 0, an
    // image stored with no cell redrawn.
    if (!entry) return -1;
    entry->requested = false;
    entry->image = std::move(image);
    int redrawn = 0;
    for (Cell& cell : m_cells) {
        if (cell.entry != entry || !surface) continue;
        RepaintCell(cell, surface, bandOffset);
        ++redrawn;
    }
    return redrawn;
}

// Cells without an entry, or whose request ended without an image, count as settled; an empty
// layout does not.
bool CGridThumbCache::LaidOutCellsSettled() const {
    return !m_cells.empty() && std::none_of(m_cells.begin(), m_cells.end(), [](const Cell& cell) {
        return cell.entry && cell.entry->requested;
    });
}

void CGridThumbCache::FlushRequests() {
    if (m_worker && !m_requests.empty()) m_worker->Request(m_requests);
    m_requests.clear();
}

void CGridThumbCache::RedrawAll(CImgBlock* surface, int bandOffset) {
    for (Cell& cell : m_cells) {
        const RECT band = OffsetRectBy(cell.cellRect, -bandOffset);
        // The area is not cleared first as in RepaintCell, so pixels that the image and shadow do
        // not cover stay as they are.
        DrawCell(cell, surface, band, kBackground);
        cell.imageRect = OffsetRectBy(cell.imageRect, bandOffset);
    }
}

void CGridThumbCache::Clear() {
    m_cells.clear();
    m_entries.clear();
    m_requests.clear();
    if (m_worker) m_worker->CancelAll();
}

void CGridThumbCache::ClearLaidOutItems() {
    m_cells.clear();
}

// Restores the top-to-bottom, left-to-right order that PruneLaidOutItems relies on. Sorting moves
// the cells in place, so a Cell pointer taken earlier may name another cell afterwards.
void CGridThumbCache::OrderCells() {
    std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell& a, const Cell& b) {
        return a.cellRect.top != b.cellRect.top ? a.cellRect.top < b.cellRect.top
                                                : a.cellRect.left < b.cellRect.left;
    });
}

void CGridThumbCache::PruneLaidOutItems(int position, int rendered, int height, bool smooth) {
    if (position == rendered || !smooth) {
        m_cells.clear();
        return;
    }
    // Each loop stops at the first cell that is still visible, so the list must be ordered by top.
    // At position 500 and height 700 a cell ending at 500 or starting at 1200 goes.
    while (!m_cells.empty() && m_cells.front().cellRect.bottom <= position)
        m_cells.pop_front();
    while (!m_cells.empty() && m_cells.back().cellRect.top >= position + height)
        m_cells.pop_back();
}

void CGridThumbCache::CancelDownloads() {
    m_requests.clear();
    if (m_worker) m_worker->CancelAll();
    if (m_loader) m_loader->CancelDownloads();
    // A cancelled request may bring no arrival to reset the flag; left set, it would keep
    // FillEntry from asking for the image again.
    for (Entry& entry : m_entries)
        entry.requested = false;
}

CGridThumbCache::Cell* CGridThumbCache::HitTest(int x, int contentY) {
    for (Cell& cell : m_cells) {
        // The picture counts, not the whole cell square, so a click in the margin beside it
        // misses.
        const RECT& r = cell.imageRect;
        if (x >= r.left && x < r.right && contentY >= r.top && contentY < r.bottom) return &cell;
    }
    return nullptr;
}

bool CGridThumbCache::OverPlaceIcon(const Cell& cell, int x, int contentY) const {
    if (!m_owner->PlaceOverlayOn() || !(cell.media->status & CMedia::kHasPlace)) return false;
    CImgBlock* icon = m_owner->OverlayImage(IGridCellHost::kPlaceIcon);
    const int width = icon ? icon->width : 20;
    const int height = icon ? icon->height : 20;
    const RECT& r = cell.imageRect;
    // The icon box lies 3 pixels in from the right and bottom edges: with r.right 300 and width
    // 20, x from 277 to 296 hits.
    return x >= r.right - 3 - width && x < r.right - 3 && contentY >= r.bottom - 3 - height &&
           contentY < r.bottom - 3;
}

CGridThumbCache::Cell* CGridThumbCache::HitTestPart(int x, int contentY, GridPosition* position, int* part) {
    Cell* cell = HitTest(x, contentY);
    if (position) *position = cell ? GridPosition{cell->groupIndex, cell->item} : GridPosition{};
    if (part) *part = cell && OverPlaceIcon(*cell, x, contentY) ? 2 : 0;
    return cell;
}

// The rectangles are copied, so a cell pruned later can still be found by ItemsInRect.
void CGridThumbCache::SnapshotItemRects() {
    m_snapshot.clear();
    for (const Cell& cell : m_cells)
        m_snapshot.push_back({{cell.groupIndex, cell.item}, cell.imageRect});
    m_snapshotActive = true;
}

std::vector<GridPosition> CGridThumbCache::ItemsInRect(const RECT& contentRect) const {
    std::vector<GridPosition> hits;
    for (const SnapshotCell& cell : m_snapshot) {
        if (RectsMeet(cell.imageRect, contentRect)) hits.push_back(cell.position);
    }
    return hits;
}

void CGridThumbCache::HighlightItemsInRect(CImgBlock* surface, const RECT& contentRect, int position) {
    for (const SnapshotCell& cell : m_snapshot) {
        if (RectsMeet(cell.imageRect, contentRect)) {
            // The snapshot is in content coordinates; taking position off gives those of the
            // surface.
            DrawSelectionFrame(surface, OffsetRectBy(cell.imageRect, 0, -position), false, false);
        }
    }
}

size_t CGridThumbCache::DecodedCount() const {
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.image != nullptr; }));
}
