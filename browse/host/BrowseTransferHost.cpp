/*
 * Passes what a transfer asks for on to the main frame, turning bool and size_t into the frame's
 * BOOL and int. A merged cloud library takes a longer way: CloudLibraryMerged posts a change to
 * the frame's window, and TakeFrameLibraryChange reloads the lists once that message is handled.
 */
#include "browse/host/BrowseTransferHost.h"

#include <memory>

#include "browse/model/LibraryChange.h"
#include "platform/ui/Afx.h"
#include "shell/app/LibraryMode.h"

namespace {

constexpr unsigned kWholeLibrary =
    LibraryChange::kTags | LibraryChange::kPlaces | LibraryChange::kDates | LibraryChange::kAllMedia;

}  // namespace

void CBrowseTransferHost::PauseThumbLoader(bool pause) {
    m_frame.PauseGridThumbLoading(pause ? TRUE : FALSE);
}

void CBrowseTransferHost::CancelThumbDownloads() {
    m_frame.CancelGridThumbDownloads();
}

void CBrowseTransferHost::UpdateGridThumbnail(std::int64_t mediaId, const unsigned char* data,
                                              std::size_t size) {
    m_frame.UpdateShownThumbnail(mediaId, data, static_cast<int>(size));
}

void CBrowseTransferHost::SetWebDbDirty(bool dirty) {
    m_frame.SetWebDbDirty(dirty ? TRUE : FALSE);
}

void CBrowseTransferHost::CloudLibraryMerged() {
    CWnd* window = m_frame.FrameWindow();
    if (!window || !window->GetSafeHwnd()) return;
    auto change = std::make_unique<LibraryChange>();
    change->cloud = true;
    change->refresh = kWholeLibrary;
    PostLibraryChange(window->GetSafeHwnd(), std::move(change));
}

void TakeFrameLibraryChange(IBrowseTransferFrame& frame, LPARAM lParam) {
    // Taken into a unique_ptr before any test, so the change is freed on the early return as well.
    const std::unique_ptr<LibraryChange> change = TakeLibraryChange(lParam);
    if (!change || change->cloud != IsCloudLibraryShown()) return;
    // All four bits must be set: a change with only kTags and kPlaces reloads nothing here.
    if ((change->refresh & kWholeLibrary) == kWholeLibrary) frame.ReloadShownLibrary();
}
