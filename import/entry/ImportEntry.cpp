/*
 * Turns dropped paths into a file list, opens the progress window over the disabled frame and
 * hands the list and the window's handle to the import manager. The window must come first,
 * because the manager is given its handle. The manager, the library operations and the database
 * are each taken with Acquire and given back with Release around a short use.
 */
#include "import/entry/ImportEntry.h"

#include "browse/model/LibraryOps.h"
#include "core/db/MediaDb.h"
#include "import/ImportMessages.h"
#include "import/manager/ImportManager.h"
#include "import/window/ImportHost.h"
#include "import/window/ImportProgressWnd.h"
#include "platform/base/Files.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaFileTypes.h"

namespace {

// Centred on the frame's span; centred on the screen when that leaves the screen.
int CentredOn(int frameStart, int frameSize, int size, int screen) {
    // With a 1920 screen and a window of 400, a frame at 1000 of width 800 gives 1200. The same
    // frame at 1500 gives 1700, whose end 2100 passes the screen, so the result is 760.
    int start = frameStart + (frameSize - size) / 2;
    if (start < 0 || start + size >= screen) start = (screen - size) / 2;
    return start;
}

}  // namespace

CImportProgressWnd* OpenImportWindow(IImportHost& host, int commandId) {
    CWnd* frame = host.FrameWindow();
    CRect frameRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (frame) {
        frame->GetWindowRect(&frameRect);
        frame->EnableWindow(FALSE);
    }
    auto window = std::make_unique<CImportProgressWnd>(host);
    const int x =
        CentredOn(frameRect.left, frameRect.Width(), window->SkinWidth(), GetSystemMetrics(SM_CXSCREEN));
    const int y =
        CentredOn(frameRect.top, frameRect.Height(), window->SkinHeight(), GetSystemMetrics(SM_CYSCREEN));
    if (!window->CreateAt(x, y, frame, WS_POPUP, -1, -1)) {
        if (frame) frame->EnableWindow(TRUE);
        return nullptr;
    }
    // Only a created window is released; after a failed CreateAt the unique_ptr still frees it.
    CImportProgressWnd* created = window.release();  // the window deletes itself when destroyed
    host.SetImportWindowOpen(true);
    created->SetCommandId(commandId);
    CLibraryOps* ops = CLibraryOps::Acquire();
    ops->BeginImport();
    CLibraryOps::Release();
    // The transaction is left open when this function returns, so the end of the import has to
    // close it.
    if (!IsCloudLibraryShown()) {
        MediaDb* library = MediaDb::Acquire();
        library->BeginTransaction(nullptr, FALSE);
        MediaDb::Release();
    }
    return created;
}

bool StartFileImportWindow(IImportHost& host, int commandId, std::unique_ptr<ImportFileList> files,
                           std::unique_ptr<CFolderSet> folders) {
    CImportProgressWnd* window = OpenImportWindow(host, commandId);
    if (!window) return false;
    CImportManager* manager = CImportManager::Acquire();
    const int started =
        manager->StartFileImport(std::move(files), std::move(folders), window->m_hWnd, host.MediaObjects());
    CImportManager::Release();
    // Sent, not posted, so the window has handled it before the return; the pointer must not be
    // used afterwards.
    if (!started) ::SendMessageA(window->m_hWnd, WM_IMPORT_FINISHED, 0, 0);
    return started != 0;
}

ImportFileList CollectDroppedFiles(const std::vector<std::string>& paths) {
    ImportFileList files;
    for (const auto& path : paths) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (IsSupportedMediaFile(path.c_str())) files.push_back(path);
    }
    return files;
}

void ImportDroppedFiles(IImportHost& host, const std::vector<std::string>& paths) {
    auto files = std::make_unique<ImportFileList>(CollectDroppedFiles(paths));
    if (files->empty()) return;
    StartFileImportWindow(host, kImportFilesCommand, std::move(files), nullptr);
}
