/*
 * Deletes the chosen cloud media through a delete job and shows its progress. LoadCloudDeleteItems
 * collects what the job needs, the constructor spreads it over parallel lists, and Start lends the
 * entries to the worker. Each progress message points at one of those entries, from which the
 * window finds the name and id. OnFinished ends the window with 1, even after a partial delete,
 * and Cancel ends it with 2.
 */
#include "cloud_ui/DeleteProgressWnd.h"

#include "cloud/client/CloudTexts.h"
#include "core/db/WebMediaTable.h"
#include "platform/base/MessageBox.h"
#include "shell/skin/SkinSlider.h"

namespace cloud::ui {

std::vector<CloudDeleteItem> LoadCloudDeleteItems(CWebMediaTable& media,
                                                  const std::vector<std::int64_t>& ids) {
    std::vector<CloudDeleteItem> items;
    for (const std::int64_t id : ids) {
        CloudDeleteItem item;
        item.mediaId = id;
        if (!media.GetObjectKey(id, item.objects.objectKey, &item.objects.pieceCount)) continue;
        CMediaRecord record;
        // Without a record the item is still deleted, with the default media kind.
        if (media.LoadMediaItemById(id, &record)) item.objects.mediaKind = record.mediaType;
        media.GetDisplayName(id, item.displayName);
        items.push_back(std::move(item));
    }
    return items;
}

CDeleteProgressWnd::CDeleteProgressWnd(ITransferHost& host, std::vector<CloudDeleteItem> items,
                                       std::vector<std::int64_t>* deletedIds)
    : CTransferProgressWnd(host), m_deletedIds(deletedIds) {
    SetTitle("Delete Medias");
    for (CloudDeleteItem& item : items) {
        // The three lists share one index. They must not change once the job runs, because it
        // holds a pointer to m_entries and reports addresses inside it.
        m_ids.push_back(item.mediaId);
        m_names.push_back(std::move(item.displayName));
        m_entries.push_back(std::move(item.objects));
    }
}

CDeleteProgressWnd::~CDeleteProgressWnd() {
    // The worker goes first, so nothing uses m_entries or adds progress while the window is taken
    // down.
    m_worker.reset();
    // Thumbnails of deleted media must not arrive any more.
    if (m_deletedIds && !m_deletedIds->empty()) Host().CancelThumbDownloads();
}

std::unique_ptr<CCloudWorker> CDeleteProgressWnd::MakeDefaultWorker() {
    return std::make_unique<CCloudWorker>(kDeleteJob, true);
}

bool CDeleteProgressWnd::Start() {
    if (m_entries.empty()) return false;
    SetStatusText("Prepare for delete");
    SetProgressRange(0, static_cast<int>(m_entries.size()));
    SetProgressPos(0);
    m_worker = MakeDefaultWorker();
    m_worker->SetDeleteEntries(&m_entries);
    return StartWorker(*m_worker, false, kTextServerInternal);
}

void CDeleteProgressWnd::OnProgress(WPARAM allGone, LPARAM entryParam) {
    const auto* entry = reinterpret_cast<const DeleteEntry*>(entryParam);
    // Only an address inside m_entries can be turned into an index, so a null or foreign pointer
    // is ignored.
    if (!entry || entry < m_entries.data() || entry >= m_entries.data() + m_entries.size()) return;
    const size_t index = static_cast<size_t>(entry - m_entries.data());
    SetStatusText("Delete " + m_names[index]);
    // Only a medium whose objects are all gone leaves the library; the others keep their rows.
    if (allGone == 1 && m_deletedIds) m_deletedIds->push_back(m_ids[index]);
    // Counts media handled, deleted or not, so the bar reaches its end even after failures.
    SetProgressPos(++m_handled);
}

void CDeleteProgressWnd::OnFinished(WPARAM deleted, LPARAM asked) {
    // With 3 of 5 deleted the user reads "3 success delete."; when all are gone the window closes
    // without a word.
    if (static_cast<LPARAM>(deleted) < asked) {
        char text[64];
        snprintf(text, sizeof text, "%d success delete.", static_cast<int>(deleted));
        TellTransfer(m_hWnd, text, MB_ICONWARNING);
    }
    EndModalLoop(1);
}

void CDeleteProgressWnd::Cancel() {
    if (m_worker) m_worker->Stop();
    EndModalLoop(2);
}

}  // namespace cloud::ui
