// The grid's media commands: the handler of ids 6000 to 6050 and the commands that act on the focused
// medium (open, reveal, rotate, thumbnail, wallpaper). The tag commands are in GridCommandsTagging.cpp, the
// deletes in GridCommandsDelete.cpp.
#include "browse/grid/GridCommands.h"

#include <memory>

#include "browse/MediaPane.h"
#include "browse/WaitCursor.h"
#include "browse/grid/GridContextMenu.h"
#include "browse/grid/MediaGridView.h"
#include "browse/lists/AttachTagPopup.h"
#include "browse/model/CloudRotation.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "media/signature/ColourSignature.h"
#include "platform/system/OpenWith.h"
#include "platform/system/Reveal.h"
#include "shell/app/MediaRotation.h"
#include "shell/app/SystemUtilities.h"
#include "shell/app/Wallpaper.h"
#include "shell/popups/SkinMessageBox.h"

namespace {

// Runs the box over the host's frame, or over the owner when there is none, and returns DoModal's
// result. A frame still disabled afterwards is enabled again, or it would take no more input.
int RunMessageBox(IGridHost& host, CWnd* owner, const std::string& text, const std::string& caption,
                  int buttons) {
    CSkinMessageBox box;
    box.m_message = text;
    box.m_title = caption;
    box.m_buttonSet = buttons;
    CWnd* frame = host.FrameWindow();
    const int answer = box.DoModal(frame ? frame : owner);
    if (frame && !frame->IsWindowEnabled()) frame->EnableWindow(TRUE);
    return answer;
}

// The attach-tag popup anchored at the point (a zero-height anchor), run over the frame.
void RunAttachTagPopup(IGridHost& host, CWnd* owner, CPoint screen) {
    // Each Acquire here is matched by a Release below, in reverse order; a return added in between
    // would have to release both and clear the popup flag.
    CTagModel* model = CTagModel::Acquire();
    CLibraryOps* ops = CLibraryOps::Acquire();
    CWnd* over = host.FrameWindow() ? host.FrameWindow() : owner;
    host.SetPopupActive(TRUE);
    {
        // The inner block destroys the popup before the flag is cleared and before the model and
        // the operations it was given are released.
        CAttachTagPopup popup(*model, *ops, host.AttachTagHost(),
                              CRect(screen.x, screen.y, screen.x, screen.y));
        popup.Run(over);
    }
    host.SetPopupActive(FALSE);
    if (!over->IsWindowEnabled()) over->EnableWindow(TRUE);
    CLibraryOps::Release();
    CTagModel::Release();
}

}  // namespace

// Searches the tags list for the id; ids of 0 or less mean no tag. The node returned stays owned
// by the list, so it must not be kept past a change to that list.
const CTagTree* SelectedNavTag(CTagModel& model, std::int64_t id) {
    const CTagTable::NodeList* tags = model.GetCategoryList(kTagCategory, true);
    if (!tags || id <= 0) return nullptr;
    for (const auto& tag : *tags)
        if (tag->id == id) return tag.get();
    return nullptr;
}

// Hooks that are already set are left alone. The defaults capture the host by reference and the
// owner as a pointer, so the hooks must not outlive either of them.
void FillMissingHooks(GridCommandHooks& hooks, IGridHost& host, CWnd* owner) {
    if (!hooks.ask)
        hooks.ask = [&host, owner](const std::string& text, const std::string& caption) {
            // Only answer 1 counts as Yes; another result, such as a closed box, is taken as No.
            return RunMessageBox(host, owner, text, caption, CSkinMessageBox::kYesNo) == 1;
        };
    if (!hooks.tell)
        hooks.tell = [&host, owner](const std::string& text) {
            RunMessageBox(host, owner, text, "Vistrelle", CSkinMessageBox::kOkCancel);
        };
    if (!hooks.showMenu)
        hooks.showMenu = [owner](CPoint screen, SkinMenuItems items) {
            TrackSkinMenu(owner->GetSafeHwnd(), screen.x, screen.y, std::move(items));
        };
    if (!hooks.attachTagPopup)
        hooks.attachTagPopup = [&host, owner](CPoint screen) { RunAttachTagPopup(host, owner, screen); };
    if (!hooks.setWallpaper)
        hooks.setWallpaper = [](int style, const char* path) {
            return static_cast<BOOL>(SetWallpaper(style, path));
        };
}

// The gaps are filled on each access, so a hook can be replaced at any time, and one that is
// emptied gets the program's default at the next use.
GridCommandHooks& CMediaGridView::CommandHooks() {
    FillMissingHooks(m_commandHooks, m_host, this);
    return m_commandHooks;
}

bool CMediaGridView::Ask(const std::string& text, const std::string& caption) {
    return CommandHooks().ask(text, caption);
}

void CMediaGridView::Tell(const std::string& text) {
    CommandHooks().tell(text);
}

// Stays silent when no database failure was recorded, so callers can call it after any refused
// change. The text in after is joined on as it is and must bring its own leading space.
void CMediaGridView::TellLibraryFailure(const std::string& what, const DbFailure& failure,
                                        const std::string& after) {
    if (failure.Failed()) Tell(FailureSentence(what, failure) + after);
}

// Entries without a positive id are dropped, so the result can be shorter than the selection, or
// empty while something is selected.
std::vector<std::int64_t> CMediaGridView::SelectedIds() const {
    std::vector<CMedia*> media;
    GetSelectedItems(&media);
    std::vector<std::int64_t> ids;
    ids.reserve(media.size());
    for (const CMedia* m : media)
        if (m->mediaId > 0) ids.push_back(m->mediaId);
    return ids;
}

// Asks the media table of the shown library, cloud or local, for the path. No focus, no model, no
// table and an unknown id all give an empty string, which is the one thing callers need to test.
std::string CMediaGridView::FocusedFilePath() const {
    const CMedia* focused = GetFocusedItem(nullptr);
    if (!focused || !m_model) return {};
    auto* table = dynamic_cast<CMediaTable*>(m_model->Library().GetTable("Tbl_Media", m_model->CloudShown()));
    std::string path;
    if (!table || !table->GetFilePath(focused->mediaId, path)) return {};
    return path;
}

void CMediaGridView::OnMediaCommand(UINT id) {
    m_owner.AssertOwner();
    // Nothing runs without a selection, not even the commands that use only the focused medium.
    // Ids outside the media command range are ignored.
    if (m_selection.Empty() || id < gridcmd::kAttachTag || id > gridcmd::kLastMediaCommand) return;
    CWaitCursorScope wait;
    // Commands that need a file on this disk check this flag and do nothing while the cloud
    // library is shown. Without a model the library counts as local.
    const bool cloud = m_model && m_model->CloudShown();
    const CMedia* focused = GetFocusedItem(nullptr);
    switch (id) {
        case gridcmd::kAttachTag:
            OpenAttachTagPopup();
            break;
        case gridcmd::kAttachGeotag:
            m_host.ShowGeotagWindow();
            break;
        case gridcmd::kLocateOnDisk:
            if (!cloud) LocateFocusedFile();
            break;
        case gridcmd::kViewOrPlay:
            // The single view is opened only if none is open yet and there is a focused medium to
            // show in it.
            if (m_host.HasMediaBrowser() && !m_host.SingleBrowserWindow() && focused)
                OpenInSingleView(nullptr);
            break;
        case gridcmd::kOpenFile:
            if (!cloud) OpenFocusedFile();
            break;
        case gridcmd::kRotateClockwise:
        case gridcmd::kRotateCounterClockwise:
            RotateFocused(id == gridcmd::kRotateCounterClockwise);
            break;
        case gridcmd::kRemoveFromLibrary:
            // True keeps the files and removes only the library entries; the Trash command below
            // passes false.
            DeleteSelection(true);
            break;
        case gridcmd::kUpdateThumbnail:
            if (!cloud) UpdateFocusedThumbnail();
            break;
        case gridcmd::kProperties:
            if (focused) m_host.ShowMediaProperties(focused->mediaId);
            break;
        case gridcmd::kExport:
            m_host.ExportSelectedMedia(SelectedIds());
            break;
        case gridcmd::kSetWallpaper:
            if (!cloud) SetFocusedAsWallpaper();
            break;
        case gridcmd::kDeleteToTrash:
            if (!cloud) DeleteSelection(false);
            break;
        case gridcmd::kUpload:
            if (!cloud) m_host.UploadSelectedMedia(SelectedIds());
            break;
        case gridcmd::kDetachSelectedTag:
            if (const CTagTree* tag = m_host.NavSelectedNode()) DetachTagFromSelection(tag);
            break;
        case gridcmd::kDetachAll:
            DetachAllFromSelection();
            break;
        default:
            break;  // 6016 to 6050 do nothing
    }
}

void CMediaGridView::OpenAttachTagPopup() {
    if (!m_model) return;
    const CTagTable::NodeList* tags = m_model->GetCategoryList(kTagCategory, true);
    // A list that could not be had and an empty one are treated alike: the user gets a message
    // instead of a popup with nothing to choose.
    if (!tags || tags->empty()) {
        Tell("There is no Tag in your Tag Cloud.");
        return;
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CommandHooks().attachTagPopup(cursor);
}

BOOL CMediaGridView::LocateFocusedFile() {
    m_owner.AssertOwner();
    const std::string path = FocusedFilePath();
    if (path.empty()) return FALSE;
    // FALSE covers both a medium without a known path and a file manager that could not be reached
    // by any route.
    return platform::RevealInFileManager(path).route != platform::RevealRoute::kFailed;
}

BOOL CMediaGridView::OpenFocusedFile() {
    m_owner.AssertOwner();
    const std::string path = FocusedFilePath();
    if (path.empty()) return FALSE;
    // The call reports success as 0, hence the comparison.
    return platform::OpenWithDefaultApplication(path) == 0;
}

// Turns a photo in one of three ways, tried in order: by the pane that shows it, by a cloud
// request, or in the local file. The first that applies ends the call, so the picture is not
// turned twice.
void CMediaGridView::RotateFocused(bool counterClockwise) {
    CMedia* focused = GetFocusedItem(nullptr);
    if (!focused || focused->mediaType != kPhotoMedia || !m_model) return;
    // A picture shown alone is turned by its pane (the image editor keeps its own state and messages).
    if (m_host.RotateShownMedia(focused->mediaId, counterClockwise)) return;
    if (m_model->CloudShown()) {
        CloudRotationRequest request;
        request.mediaId = focused->mediaId;
        request.counterClockwise = counterClockwise;
        request.owner = m_host.FrameWindow() ? m_host.FrameWindow() : this;
        // This callback holds the grid's pointer, so the grid must still exist when the request
        // reports a message.
        request.tell = [this](const std::string& text) { Tell(text); };
        RotateCloudPhoto(request, m_host.Transfers());  // the window gives the grid the turned thumbnail
        return;
    }
    const std::string path = FocusedFilePath();
    if (path.empty()) return;
    BOOL failed = FALSE;
    RotateMediaFile(path.c_str(), focused->mediaId, counterClockwise, &failed,
                    MediaFileTypeOf(focused->mediaId));
    // On failure the grid, the status text and the shown picture are left as they were; they are
    // refreshed only after the file has really been turned.
    if (failed) {
        Tell("The image could not be rotated.");
        return;
    }
    RefreshItemThumbnail(focused, nullptr, 0);
    m_host.UpdateStatusText(focused, 2);  // the new file's size and dimensions
    // A picture shown alone shows the turned file.
    m_host.ReopenShownMedia(focused->mediaId);
}

// Makes the thumbnail again from the file on disk and stores it in the medium's existing row. It
// works on the local library only, and the command handler skips it for the cloud. A failing step
// returns without a message.
void CMediaGridView::UpdateFocusedThumbnail() {
    CMedia* focused = GetFocusedItem(nullptr);
    if (!focused || !m_model) return;
    auto* table = dynamic_cast<CMediaTable*>(m_model->Library().GetTable("Tbl_Media", FALSE));
    const std::string path = FocusedFilePath();
    if (!table || path.empty()) return;
    auto object = m_host.MediaObjects().CreateMediaObject(kMediaTypeUnknown, path.c_str());
    if (!object) return;
    // The object is new and made from the path alone; the id ties it to the row that is to be
    // updated.
    object->mediaId = focused->mediaId;
    if (!object->LoadThumbnail(CMediaObject::kThumbnailBox, CMediaObject::kThumbnailBox, TRUE, FALSE, 10, 10,
                               10))
        return;
    // The signature is taken from the decoded picture, so this has to come after LoadThumbnail and
    // before the object is written to its row.
    ComputeImageSignature(object->decodedPicture.get(), object.get());
    // The grid is refreshed only once the row is stored, so it does not announce a thumbnail the
    // library refused.
    if (!table->UpdateMediaRecord(object.get(), object->Thumbnails())) return;
    RefreshItemThumbnail(focused, nullptr, 0);
    m_host.UpdateStatusText(focused, 2);
}

// Other media types are passed over in silence; only a photo that fails to be set gives a message.
// The setter comes from the hooks, so a replaced one is used here too.
void CMediaGridView::SetFocusedAsWallpaper() {
    const CMedia* focused = GetFocusedItem(nullptr);
    if (!focused || focused->mediaType != kPhotoMedia) return;
    if (!SetMediaAsWallpaper(focused->mediaId, m_host.MediaObjects(), CommandHooks().setWallpaper))
        Tell("The picture could not be set as the desktop wallpaper.");
}
