/*
 * Exports cloud media into a folder, from the local cache where a whole copy exists and by
 * download otherwise. A thread walks the list first, copies cached files and collects the rest in
 * m_remaining and m_downloads. Its done message makes the window join it and start the download
 * worker, which is kept busy with up to kMaxDownloads media. Each finished task adds its bytes to
 * its medium; a complete one is checked against its key, renamed to its export name and replaced
 * by the next. Success and failure both end through PostCancel.
 */
#include "cloud_ui/ExportProgressWnd.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "cloud/client/CloudTexts.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/s3/S3Encoding.h"
#include "core/db/WebMediaTable.h"
#include "core/services/StorableName.h"
#include "media/files/MediaFileType.h"
#include "platform/base/Files.h"
#include "platform/base/MessageBox.h"

namespace fs = std::filesystem;

namespace cloud::ui {

namespace {

constexpr auto kPausePerMedium = std::chrono::milliseconds(5);

// The extension of a file type with its dot, or empty.
std::string ExtensionOf(int fileType) {
    // Zero-filled, so a type for which nothing is written gives an empty extension.
    char buffer[kMediaTypeTextCapacity] = {};
    MediaTypeToExtension(static_cast<MediaFileType>(fileType), buffer);
    return buffer;
}

// The last component of a name from the cloud library or an object's metadata; empty for none, "." or "..".
std::string SafeFileName(const std::string& name) {
    // Both separators count: "a/b\c.mp4" gives "c.mp4", and "a/" gives an empty name.
    std::string last =
        name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    if (last == "." || last == "..") return {};
    return last;
}

// A download writes "<folder>/<cache name of the key>": only a key whose cache name is a plain file name may
// be written, never one that leads out of the folder.
bool KeyStaysInFolder(const std::string& objectKey) {
    // The two names are equal only when the cache name holds no separator and is neither "." nor
    // "..".
    const std::string name = layout::CacheFileName(objectKey);
    return !name.empty() && SafeFileName(name) == name;
}

}  // namespace

std::vector<ExportMedium> LoadExportMedia(CWebMediaTable& media, const std::vector<std::int64_t>& ids) {
    std::vector<ExportMedium> list;
    for (const std::int64_t id : ids) {
        ExportMedium medium;
        medium.mediaId = id;
        // Media without an object key in the library are left out. One with a key but no record
        // stays, with default types.
        if (!media.GetObjectKeyAndSize(id, medium.objects.objectKey, &medium.objects.pieceCount,
                                       &medium.objects.size))
            continue;
        CMediaRecord record;
        if (media.LoadMediaItemById(id, &record)) {
            medium.mediaType = record.mediaType;
            medium.fileType = record.fileType;
        }
        media.GetDisplayName(id, medium.displayName);
        list.push_back(std::move(medium));
    }
    return list;
}

// Returns a path in the folder that did not exist when checked; nothing is created. A null
// extension means that the name already carries its own.
std::string MakeUniqueExportPath(const std::string& name, const std::string& folder, const char* extension) {
    std::string bare = SafeFileName(name);
    if (bare.empty()) bare = "media";
    std::string suffix = extension ? extension : "";
    // A name longer than the file system takes is stored as the local export stores it ("tmp" and the
    // extension); numbers then go before that extension.
    bool ownExtension = !extension;
    if (std::string stored = StorableName(bare + suffix); stored != bare + suffix) {
        bare = std::move(stored);
        suffix.clear();
        ownExtension = true;
    }
    fs::path path = fs::path(folder) / (bare + suffix);
    std::error_code error;
    if (!fs::exists(path, error)) return path.string();
    if (ownExtension) {
        const fs::path own(bare);
        // The name is split so that the number goes before the extension: "clip.mp4" becomes
        // "clip" and ".mp4". When the caller gave the extension, dots in the name are left alone.
        if (own.has_extension() && own.stem() != "") {
            suffix = own.extension().string();
            bare = own.stem().string();
        }
    }
    for (int number = 1;; ++number) {
        path = fs::path(folder) / NumberedName(bare, number, suffix);
        if (!fs::exists(path, error)) return path.string();
    }
}

BEGIN_MESSAGE_MAP(CExportProgressWnd, CTransferProgressWnd)
ON_MESSAGE(WM_EXPORT_CACHE_COPY, OnCacheCopy)
ON_MESSAGE(WM_EXPORT_CACHE_DONE, OnCacheDone)
END_MESSAGE_MAP()

CExportProgressWnd::CExportProgressWnd(ITransferHost& host, std::vector<ExportMedium> media,
                                       std::string folder, MediaCacheLookup cache)
    : CTransferProgressWnd(host),
      m_media(std::move(media)),
      m_folder(std::move(folder)),
      m_cache(std::move(cache)) {
    SetTitle("Export Medias");
}

CExportProgressWnd::~CExportProgressWnd() {
    // The order matters: the copy thread fills m_downloads and the worker writes the files, so
    // both must be gone before unfinished files are removed. Destroying a thread that is still
    // joinable would also terminate the program. After Cancel these steps find nothing left to do.
    m_cancelled.store(true);
    if (m_copyThread.joinable()) m_copyThread.join();
    m_worker.reset();
    RemoveUnfinished();
}

bool CExportProgressWnd::Start() {
    if (m_media.empty()) return false;
    SetStatusText("Prepare for downloading from S3");
    SetProgressRange(0, TransferRate::kProgressRange);
    m_copyThread = std::thread([this] { CopyThread(); });
    return true;
}

// Runs on the copy thread. It fills m_total, m_remaining and m_downloads without a lock, so the
// window may touch them only after joining the thread. It posts messages and never sends them, so
// a window waiting in join cannot block it.
void CExportProgressWnd::CopyThread() {
    const HWND window = m_hWnd;
    for (size_t index = 0; index < m_media.size(); ++index) {
        std::this_thread::sleep_for(kPausePerMedium);
        if (m_cancelled.load()) return;
        const ExportMedium& medium = m_media[index];
        // A medium with an unsuitable key or no known size is passed over and counts neither as
        // handled nor as exported.
        if (!KeyStaysInFolder(medium.objects.objectKey) || medium.objects.size <= 0) continue;
        const MediaCacheAnswer cached = m_cache ? m_cache(medium.objects) : MediaCacheAnswer{};
        std::error_code error;
        // The cached file must be marked complete and also have exactly the expected size;
        // otherwise the medium is downloaded.
        const bool whole = cached.complete && fs::file_size(cached.path, error) ==
                                                  static_cast<std::uintmax_t>(medium.objects.size);
        if (whole && !error) {
            const std::string extension = ExtensionOf(medium.fileType);
            if (extension.empty()) continue;
            const std::string target = MakeUniqueExportPath(medium.displayName, m_folder, extension.c_str());
            PostMessageA(window, WM_EXPORT_CACHE_COPY, 0, static_cast<LPARAM>(index));
            // Through the replace helper: a copy that fails leaves no cut picture in the folder.
            if (CopyFileA(cached.path.c_str(), target.c_str(), FALSE)) ++m_exported;
            // Counts media copied, or tried, from the cache; the line below the download branch
            // counts those put on the list. Cancel compares this with m_exported.
            ++m_handled;
            continue;
        }
        Download download;
        download.index = index;
        download.size = static_cast<std::uint64_t>(medium.objects.size);
        m_total += download.size;
        // m_remaining keeps the order of the downloads, while m_downloads finds a medium by its
        // key when a task ends.
        m_remaining.push_back(medium.objects.objectKey);
        m_downloads.emplace(medium.objects.objectKey, std::move(download));
        ++m_handled;
    }
    // The thread's last act. After a cancel it is not posted, since no download may start then.
    if (!m_cancelled.load()) PostMessageA(window, WM_EXPORT_CACHE_DONE, 0, 0);
}

LRESULT CExportProgressWnd::OnCacheCopy(WPARAM, LPARAM index) {
    if (index >= 0 && static_cast<size_t>(index) < m_media.size())
        SetStatusText("Copy " + m_media[static_cast<size_t>(index)].displayName + " from cache");
    return 0;
}

LRESULT CExportProgressWnd::OnCacheDone(WPARAM, LPARAM) {
    // The wait is short, as the thread posted this message at its end. From here on its lists
    // belong to the window's thread.
    if (m_copyThread.joinable()) m_copyThread.join();
    if (m_remaining.empty()) {
        PostCancel();
        return 0;
    }
    m_worker = std::make_unique<CCloudWorker>(kDownloadQueue, true);
    m_worker->SetReportsProgress(true);
    if (!StartWorker(*m_worker, false, kTextServerInternal)) {
        m_worker.reset();
        PostCancel();
        return 0;
    }
    m_rate.Begin(m_total, Now());
    for (int queued = 0; queued < kMaxDownloads; ++queued) {
        if (!QueueNextDownload()) break;
        // The rate starts again once the first medium is queued, so the time spent queueing it is
        // not measured.
        if (queued == 0) m_rate.Begin(m_total, Now());
    }
    // No medium could be queued, so no done message will come to end the window.
    if (m_inFlight == 0) PostCancel();
    return 0;
}

bool CExportProgressWnd::QueueNextDownload() {
    while (m_worker && m_next < m_remaining.size()) {
        // m_next moves on even if the medium is then skipped, so no entry is tried twice.
        Download& download = m_downloads[m_remaining[m_next++]];
        const ExportMedium& medium = m_media[download.index];
        // Goes in as the folder and is read back after the call as the path of the download.
        std::string path = m_folder;
        const std::uint64_t size =
            m_worker->QueueMediaDownload(path, medium.objects, medium.mediaType == 1, m_hWnd, true, m_cache);
        // Stored before the size check, so that RemoveUnfinished also covers a medium that was not
        // queued.
        download.path = path;
        if (size == 0) continue;
        ++m_inFlight;
        return true;
    }
    return false;
}

CExportProgressWnd::Download* CExportProgressWnd::FindDownload(const std::string& objectKey) {
    // A piece is "<key>-<n>": the medium's key is the task's key or what precedes its last '-'.
    for (std::string key = objectKey;;) {
        // The longest key is tried first, because a key may hold dashes itself: "a-b-2" is looked
        // up as "a-b-2", then "a-b", then "a".
        if (auto found = m_downloads.find(key); found != m_downloads.end()) return &found->second;
        const size_t dash = key.find_last_of('-');
        if (dash == std::string::npos) return nullptr;
        key.resize(dash);
    }
}

void CExportProgressWnd::OnProgress(WPARAM moved, LPARAM takenBack) {
    // Without a total there is nothing to measure the progress against.
    if (m_rate.Total() == 0) return;
    m_rate.Add(moved, static_cast<std::uint64_t>(takenBack), Now());
    ShowRateLine(m_rate, "%.1f/%.1fMB downloaded at %.1fKB/S", false);
}

void CExportProgressWnd::OnItemDone(WPARAM, std::unique_ptr<CTransferTask> task) {
    if (m_cancelled.load() || m_ending || !task) return;
    Download* download = FindDownload(task->objectKey);
    // A missing object fails only its own medium. Any other error, or a task that matches no open
    // download, ends the whole export.
    const bool missing = task->status == s3::S3Status::ErrorNoSuchKey;
    if (!download || download->finished || (task->status != s3::S3Status::OK && !missing)) {
        // Set before the message is shown, so that items finishing meanwhile are ignored and do
        // not bring up further messages.
        m_ending = true;
        TellTransfer(m_hWnd, TransferStatusText(download ? task->status : s3::S3Status::OK), MB_ICONERROR);
        PostCancel();
        return;
    }
    std::uint64_t bytes = task->received;
    if (missing) {
        download->failed = true;
        // What never arrives counts as received, and takes no time.
        const std::uint64_t expected =
            task->rangeLength > 0 ? task->rangeLength : download->size - download->received;
        // Take a medium of 100 bytes in pieces of 60 and 40 whose second piece is missing: the 40
        // are added all the same, received reaches 100, and the medium is closed as failed instead
        // of waiting forever.
        bytes = expected > task->received ? expected : task->received;
        m_rate.SkipBytes(bytes - task->received);
    } else if (task->wantMetadata && download->sourceName.empty()) {
        // The name is stored percent-encoded under the metadata entry "0". The first task that
        // yields one settles it for the medium.
        const int name = FindMetaIndex(task.get(), "0");
        if (name >= 0)
            download->sourceName = s3::PercentDecode(task->metadata[static_cast<size_t>(name)].value);
    }
    download->received += bytes;
    // Other pieces of this medium are still on their way.
    if (download->received < download->size) return;
    // The bytes must be the ones the medium's key names: a damaged download is never exported.
    if (!download->failed &&
        !layout::MediumMatchesItsKey(download->path, m_media[download->index].objects.objectKey)) {
        m_ending = true;
        TellTransfer(m_hWnd, kTextMediaIncomplete, MB_ICONERROR);
        PostCancel();
        return;
    }
    // An empty text means that the export can go on, which includes a failed medium whose file was
    // quietly removed.
    if (std::string failure = FinishMedia(*download); !failure.empty()) {
        m_ending = true;
        TellTransfer(m_hWnd, failure, MB_ICONERROR);
        PostCancel();
        return;
    }
    // The finished medium gives up its place before the next is queued. If none is left and
    // nothing is in flight, the export is over.
    --m_inFlight;
    QueueNextDownload();
    if (m_inFlight == 0) PostCancel();
}

std::string CExportProgressWnd::FinishMedia(Download& download) {
    // Set first, because from here this method renames or removes the file itself and
    // RemoveUnfinished must leave it alone.
    download.finished = true;
    std::error_code error;
    const ExportMedium& medium = m_media[download.index];
    std::string target;
    if (!download.failed) {
        const std::string source = SafeFileName(download.sourceName);
        const std::string extension = ExtensionOf(medium.fileType);
        // The name from the object's metadata is preferred and brings its own extension. The
        // library's display name is the fallback and needs the one of the file type.
        if (!source.empty())
            target = MakeUniqueExportPath(source, m_folder, nullptr);
        else if (!extension.empty())
            target = MakeUniqueExportPath(medium.displayName, m_folder, extension.c_str());
    }
    // Either the medium failed or it has no usable name; its file goes and it is not counted as
    // exported.
    if (target.empty()) {
        fs::remove(download.path, error);
        return {};
    }
    // The download already lies in the target folder, so this only changes its name.
    fs::rename(download.path, target, error);
    if (!error) {
        ++m_exported;
        return {};
    }
    // A file under its cache name is no export: it goes.
    std::error_code ignored;
    fs::remove(download.path, ignored);
    return "The medium could not be saved as \"" + fs::path(target).filename().string() +
           "\": " + error.message() + ".";
}

// Call this only when the copy thread and the worker have stopped, as both work with what it reads
// or deletes.
void CExportProgressWnd::RemoveUnfinished() {
    std::error_code ignored;
    for (auto& [key, download] : m_downloads)
        if (!download.finished && !download.path.empty()) fs::remove(download.path, ignored);
}

void CExportProgressWnd::Cancel() {
    const HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    m_cancelled.store(true);
    // Both the thread and the worker are stopped before files are removed and the counters read,
    // so the numbers below are final.
    if (m_copyThread.joinable()) m_copyThread.join();
    if (m_worker) m_worker->Stop();
    m_worker.reset();
    RemoveUnfinished();
    ::SetCursor(previous);
    const int exported = m_exported.load();
    // Speaks up only for a partial export: 3 of 5 gives "3 success export.", while none or all of
    // them give no message.
    if (exported > 0 && exported < m_handled.load()) {
        char text[64];
        snprintf(text, sizeof text, "%d success export.", exported);
        TellTransfer(m_hWnd, text, MB_ICONINFORMATION);
    }
    EndModalLoop(2);
}

}  // namespace cloud::ui
