/*
 * Reads the grid's pictures and file paths out of the library tables and brings the missing marks
 * into line with the files on disk. A loader works through a library context that is either
 * borrowed or reached through a connection it owns. The worker factory hands such a connection
 * over to the worker's loader. UpdateMissingMarks gets its paths from a loader and keeps them in
 * the cache entries, so later checks skip the query.
 */
#include "browse/grid/LibraryThumbLoader.h"

#include <filesystem>

#include "browse/grid/ThumbWorker.h"
#include "core/db/LibraryConnection.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "core/db/ThumbTable.h"
#include "media/image/ImgBlock.h"

namespace {
constexpr int kMissingBit = 4;
}

CLibraryThumbLoader::CLibraryThumbLoader(CLibraryContext* library) : m_library(library) {}

// m_connection is declared before m_library and so is set first; the pointer is read from the
// member because the parameter is empty after the move.
CLibraryThumbLoader::CLibraryThumbLoader(std::unique_ptr<CLibraryConnection> connection)
    : m_connection(std::move(connection)), m_library(m_connection.get()) {}

CLibraryThumbLoader::~CLibraryThumbLoader() = default;

std::unique_ptr<CImgBlock> CLibraryThumbLoader::Load(const CMedia& media, int size) {
    if (!m_library || media.mediaId <= 0) return nullptr;
    auto* thumbs = dynamic_cast<CThumbTable*>(m_library->GetTable("thumbdb.Tbl_Thumb", FALSE));
    if (!thumbs) return nullptr;
    return thumbs->LoadThumbnailImage(media.mediaId, size, size, FALSE, 32, 0, nullptr, nullptr);
}

std::string CLibraryThumbLoader::FilePath(const CMedia& media) {
    auto* table = m_library ? dynamic_cast<CMediaTable*>(m_library->GetTable("Tbl_Media", FALSE)) : nullptr;
    std::string path;
    if (!table || !table->GetFilePath(media.mediaId, path)) return {};
    return path;
}

std::unique_ptr<CThumbWorker> MakeLibraryThumbWorker(const MediaDb& library, HWND notify) {
    // The connection is opened here, on the UI thread, while the library is known to be open, and used
    // only by the worker from then on.
    auto connection = library.OpenWorkerConnection();
    if (!connection) return nullptr;
    // The shared holder keeps the lambda copyable, which a captured unique_ptr would not. The move
    // empties it, so a loader made by a second call would have no library and return nothing.
    auto shared = std::make_shared<std::unique_ptr<CLibraryConnection>>(std::move(connection));
    return std::make_unique<CThumbWorker>(
        [shared]() -> std::unique_ptr<IThumbLoader> {
            return std::make_unique<CLibraryThumbLoader>(std::move(*shared));
        },
        notify);
}

bool UpdateMissingMarks(CGridThumbCache& cache, CLibraryContext& library, IThumbLoader& paths) {
    auto* table = dynamic_cast<CMediaTable*>(library.GetTable("Tbl_Media", FALSE));
    if (!table) return false;
    std::unique_ptr<CTransactionScope> transaction;
    bool changed = false;
    for (const CGridThumbCache::Cell& cell : cache.Cells()) {
        CGridThumbCache::Entry* entry = cell.entry;
        if (!entry || !cell.media) continue;
        if (!entry->pathRead) {
            entry->path = paths.FilePath(*cell.media);
            entry->pathRead = true;
        }
        std::error_code error;
        // This overload returns false instead of throwing, so a failed check counts as missing, as
        // an empty path does.
        const bool exists = !entry->path.empty() && std::filesystem::exists(entry->path, error);
        const bool marked = (cell.media->status & kMissingBit) != 0;
        // Mark and file agree when exactly one of the two flags is true; in the other cases
        // flipping the bit is enough.
        if (exists == !marked) continue;
        if (!transaction) transaction = std::make_unique<CTransactionScope>(&library, nullptr, FALSE);
        cell.media->status ^= kMissingBit;
        table->SetMissingFlag(cell.media->mediaId, exists ? FALSE : TRUE);
        changed = true;
    }
    if (transaction) transaction->Finish(true);
    return changed;
}
