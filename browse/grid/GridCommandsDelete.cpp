// Deleting the grid's selected media: out of the library (files kept), or out of the library and into the
// desktop's Trash. The rows go first, so the lists never show a medium whose file is already gone; rows the
// library could not delete (a damaged file, a lock held by another program) keep their files, and the user is
// told why; a file the Trash then cannot take stays where it was and is named to the user, so none is left
// silently outside the library.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "browse/WaitCursor.h"
#include "browse/grid/GridLayout.h"
#include "browse/grid/MediaGridView.h"
#include "browse/model/CloudDeletion.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "shell/app/SystemUtilities.h"
#include "shell/popups/ProgressWnd.h"

namespace {

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

BOOL CMediaGridView::DeleteSelection(bool keepFiles) {
    m_owner.AssertOwner();
    NodeList* shown = GetShownList();
    if (!shown || shown->empty() || !m_model) return 0;
    const bool singleShown = m_host.SingleBrowserWindow() != nullptr;
    GridPosition next;
    if (singleShown) {
        for (const GridPosition p : m_selection.Positions())
            if (next.group < 0 || p.group < next.group || (p.group == next.group && p.item < next.item))
                next = p;
    }
    const bool cloud = m_model->CloudShown();
    CWnd* owner = m_host.FrameWindow() ? m_host.FrameWindow() : this;
    std::vector<std::int64_t> ids = SelectedIds();
    if (cloud) {
        // Only the media whose objects are gone from cloud storage leave the library.
        const auto deleted = DeleteCloudObjects(
            m_model->Library(), ids, owner,
            [this](const std::string& text, const std::string& caption) { return Ask(text, caption); },
            m_host.Transfers());
        if (!deleted) return 0;
        ids = *deleted;
    }
    if (ids.empty()) return 1;
    std::vector<std::string> paths;
    if (!keepFiles && !cloud) {
        if (!Ask("Are you sure you want to send the selected file to the Trash?", "Delete")) return 1;
        const DbFailureWatch lookup;
        auto* table = dynamic_cast<CMediaTable*>(m_model->Library().GetTable("Tbl_Media", FALSE));
        for (const std::int64_t id : ids) {
            std::string path;
            if (table && table->GetFilePath(id, path)) paths.push_back(path);
        }
        if (lookup.Failed()) {
            // A medium whose file is not known would leave the library with its file outside the Trash.
            TellLibraryFailure("The files of the media could not be looked up", lookup.First(),
                               " Nothing was deleted.");
            return 0;
        }
        if (paths.empty()) return 1;
    }
    CWaitCursorScope wait;
    // The player lets go of the file.
    m_host.CloseShownMedia();
    // The operations keep no state of their own between calls: a set over the grid's model does.
    CLibraryOps ops(m_model->Library(), *m_model);
    const DbFailure removal = CheckedDbCall([&] {
        return ids.size() > 1 ? ops.DeleteMediaList(ids, m_model->CurrentKind())
                              : ops.DeleteMedia(ids.front());
    });
    if (removal.Failed()) {
        // The media stay in the library, so their files stay where it finds them.
        TellLibraryFailure("The media could not be removed from the library", removal,
                           paths.empty() ? "" : " Their files were not moved to the Trash.");
        return 0;
    }
    if (cloud) UploadCloudLibrary(m_model->Library(), owner, m_host.Transfers());
    m_cache->Clear();
    if (m_model->CurrentKind() == kDateCategory)
        m_host.ReloadDateList();
    else
        m_host.ReloadNavSelection();
    m_filesLeftOutsideTrash.clear();
    if (!paths.empty()) SendToTrash(paths);
    ShowAfterDelete(singleShown ? next.group : -1, singleShown ? next.item : -1);
    return 1;
}

void CMediaGridView::SendToTrash(const std::vector<std::string>& paths) {
    CWnd* owner = m_host.FrameWindow() ? m_host.FrameWindow() : this;
    std::unique_ptr<CProgressWnd> progress;
    if (paths.size() > 1) progress = std::make_unique<CProgressWnd>(owner);
    size_t done = 0;
    for (; done < paths.size(); ++done) {
        if (progress) {
            progress->SetText(("Deleting '" + FileNameOf(paths[done]) + "'").c_str(), TRUE);
            if (!progress->SetProgress(static_cast<unsigned>(done), static_cast<unsigned>(paths.size()),
                                       nullptr)) {
                if (Ask("Are you sure you want to stop delete?", "Delete")) break;
                progress->ClearStop();
            }
        }
        if (!ShellDeletePath(TRUE, paths[done].c_str())) m_filesLeftOutsideTrash.push_back(paths[done]);
    }
    // Files not reached because the user stopped stay too.
    for (size_t i = done; i < paths.size(); ++i)
        m_filesLeftOutsideTrash.push_back(paths[i]);
    if (progress) {
        progress->SetProgress(100, 100, nullptr);
        progress.reset();
    }
    if (m_filesLeftOutsideTrash.empty()) return;
    std::string text =
        "These files were removed from the library but could not be moved to the Trash; they "
        "are still on disk:";
    for (const std::string& path : m_filesLeftOutsideTrash)
        text += "\n" + path;
    Tell(text);
}

void CMediaGridView::ShowAfterDelete(int group, int item) {
    m_owner.AssertOwner();
    m_host.UpdateLibraryTotals();
    CWnd* single = m_host.SingleBrowserWindow();
    if (!single) {
        ResetAndScrollTo(m_scrollBar->Position());
        m_host.UpdateStatusText(nullptr, 3);
        return;
    }
    const NodeList* shown = GetShownList();
    std::optional<GridPosition> target;
    if (shown && group >= 0) {
        const int groups = static_cast<int>(shown->size());
        const int inGroup = group < groups ? GroupMediaCount((*shown)[size_t(group)].get()) : 0;
        if (inGroup > 0) target = GridPosition{group, std::min(item, inGroup - 1)};
        for (int g = std::min(group, groups) - 1; !target && g >= 0; --g)
            if (const int n = GroupMediaCount((*shown)[size_t(g)].get()); n > 0)
                target = GridPosition{g, n - 1};
        for (int g = group + 1; !target && g < groups; ++g)
            if (GroupMediaCount((*shown)[size_t(g)].get()) > 0) target = GridPosition{g, 0};
    }
    if (target) {
        ReloadAndShow(&*target);
        m_host.UpdateStatusText(GetItemAt(*target), 1);
        single->PostMessage(WM_OPEN_FOCUSED_MEDIA, 0, 0);
        return;
    }
    ResetAndScrollTo(m_scrollBar->Position());
    m_host.UpdateStatusText(nullptr, 3);
    m_host.CloseSingleView();
}
