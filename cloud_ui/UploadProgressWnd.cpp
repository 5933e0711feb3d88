/*
 * Runs one upload job behind a modal progress window. Start hands the list to a new worker, and
 * the later handlers read totals and texts from that worker, so it is kept as a member. OnFinished
 * ends the modal loop with 1, Cancel with 2.
 */
#include "cloud_ui/UploadProgressWnd.h"

#include <cassert>
#include <cstdio>

#include "cloud/client/CloudTexts.h"
#include "platform/base/MessageBox.h"

namespace cloud::ui {

// The count comes from m_list, not from the moved-from parameter, so m_list must stay declared
// before m_count. It is stored because Start moves the list on to the worker and OnFinished still
// needs the number.
CUploadProgressWnd::CUploadProgressWnd(ITransferHost& host, UploadWorkerMaker makeWorker, UploadList list)
    : CTransferProgressWnd(host),
      m_makeWorker(std::move(makeWorker)),
      m_list(std::move(list)),
      m_count(m_list.size()) {
    assert(m_makeWorker && "an upload window makes its job's worker");
    SetTitle("Uploading");
}

CUploadProgressWnd::~CUploadProgressWnd() = default;

bool CUploadProgressWnd::Start() {
    if (m_list.empty()) return false;
    SetStatusText("Prepare for transfer");
    SetProgressRange(0, TransferRate::kProgressRange);
    m_worker = m_makeWorker(kUploadJob);
    if (!m_worker) return false;
    m_worker->SetUploadList(std::move(m_list));
    return StartWorker(*m_worker, false, kTextServerInternal);
}

void CUploadProgressWnd::OnPhase(WPARAM phase, LPARAM) {
    if (phase == 1) {
        SetStatusText("Updating media library...");
        return;
    }
    m_rate.Begin(m_worker ? m_worker->TotalBytes() : 0, Now());
}

void CUploadProgressWnd::OnProgress(WPARAM moved, LPARAM takenBack) {
    // Without a total there is nothing to measure against, so the report is dropped.
    if (m_rate.Total() == 0) return;
    m_rate.Add(moved, static_cast<std::uint64_t>(takenBack), Now());
    ShowRateLine(m_rate, "%.1f/%.1fMB transfered at %.1fKB/S", false);
}

void CUploadProgressWnd::OnFinished(WPARAM uploadedParam, LPARAM alreadyParam) {
    const auto uploaded = static_cast<long long>(uploadedParam);
    const auto already = static_cast<long long>(alreadyParam);
    const auto count = static_cast<long long>(m_count);
    // Media already in the cloud count as done: with 5 media, 3 uploaded and 2 already there, 5 <
    // 5 is false and the status becomes Done.
    if (uploaded + already < count) {
        if (uploaded < 1) {
            SetStatusText("Failed");
            TellTransferFailure(m_hWnd, m_worker ? m_worker->ErrorText() : std::string(), "Upload failed.");
        } else {
            char text[96];
            snprintf(text, sizeof text, "%lld success uploaded, %lld failed.", uploaded, count - uploaded);
            TellTransfer(m_hWnd, text, MB_ICONINFORMATION);
        }
    } else {
        SetStatusText("Done");
        SetProgressPos(TransferRate::kProgressRange);
        if (already >= count)
            TellTransfer(m_hWnd, "The media has been uploaded to Cloud.", MB_ICONINFORMATION);
    }
    // The library was merged onto another computer's newer one, and some changes had no place left.
    if (const std::string lost = LostChangesText(m_worker ? m_worker->LostChanges() : 0); !lost.empty())
        TellTransfer(m_hWnd, lost, MB_ICONWARNING);
    EndModalLoop(1);
}

void CUploadProgressWnd::Cancel() {
    // No worker exists until Start has made one.
    if (m_worker) m_worker->Stop();
    EndModalLoop(2);
}

}  // namespace cloud::ui
