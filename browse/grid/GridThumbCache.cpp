#include "browse/grid/GridThumbCache.h"

#include "browse/grid/ThumbWorker.h"
#include "media/image/ImgBlock.h"

CGridThumbCache::CGridThumbCache(CMediaGridView* owner) : m_owner(owner) {}
CGridThumbCache::~CGridThumbCache() = default;
void CGridThumbCache::SetLoader(std::unique_ptr<IThumbLoader> loader) {
    m_loader = std::move(loader);
}
void CGridThumbCache::SetWorker(std::unique_ptr<CThumbWorker> worker) {
    m_worker = std::move(worker);
}
void CGridThumbCache::Clear() {
    m_cells.clear();
    m_entries.clear();
}
void CGridThumbCache::ClearLaidOutItems() {
    m_cells.clear();
}
size_t CGridThumbCache::DecodedCount() const {
    return 0;
}
