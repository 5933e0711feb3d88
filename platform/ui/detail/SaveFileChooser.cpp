// GetSaveFileName over the installed chooser: the request made from OPENFILENAME, the default extension,
// the question before replacing an existing file, and the answer written back.
#include "platform/ui/SaveFileChooser.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>

#include "platform/base/MessageBox.h"

namespace fs = std::filesystem;

namespace {

// Shared by all threads, with the mutex guarding the other members. A null entry in scripted
// stands for a cancel, and last is empty until the first request.
struct ChooserState {
    std::mutex mutex;
    platform::ui::SaveFileChooser chooser;
    std::deque<std::optional<std::string>> scripted;
    std::optional<platform::ui::SaveFileRequest> last;
};

ChooserState& State() {
    static ChooserState state;
    return state;
}

// Kept per thread, so a call on one thread does not overwrite the error another is about to read.
thread_local DWORD gLastError = 0;

// A scripted answer when one is queued, else the installed chooser's, else a cancel.
std::optional<platform::ui::SaveFileAnswer> Ask(const platform::ui::SaveFileRequest& request) {
    platform::ui::SaveFileChooser chooser;
    {
        ChooserState& s = State();
        std::lock_guard lock(s.mutex);
        s.last = request;
        if (!s.scripted.empty()) {
            std::optional<std::string> path = std::move(s.scripted.front());
            s.scripted.pop_front();
            if (!path) return std::nullopt;
            // A scripted answer does not count as confirmed, so it still goes through the question
            // about replacing a file.
            return platform::ui::SaveFileAnswer{*path, request.filterIndex, false};
        }
        // Copied under the lock but called after its release, so a chooser may itself use the
        // functions that take this mutex, and other threads need not wait for it.
        chooser = s.chooser;
    }
    return chooser ? chooser(request) : std::nullopt;
}

platform::ui::SaveFileRequest RequestOf(const OPENFILENAMEA& ofn) {
    platform::ui::SaveFileRequest request;
    request.owner = ofn.hwndOwner;
    request.title = ofn.lpstrTitle ? ofn.lpstrTitle : "Save As";
    request.filters = platform::ui::ParseFileFilters(ofn.lpstrFilter);
    // nFilterIndex counts from 1 and the request from 0. With three filters, 0 and 1 both give 0,
    // and 9 gives 2.
    if (!request.filters.empty())
        request.filterIndex = std::clamp(int(ofn.nFilterIndex) - 1, 0, int(request.filters.size()) - 1);
    const fs::path proposed = ofn.lpstrFile ? fs::path(ofn.lpstrFile) : fs::path();
    request.proposedName = proposed.filename().string();
    // A folder in the proposed file name wins over lpstrInitialDir, and the current directory is
    // the last resort.
    request.folder = proposed.has_parent_path() ? proposed.parent_path().string()
                     : ofn.lpstrInitialDir      ? ofn.lpstrInitialDir
                                                : fs::current_path().string();
    request.defaultExtension = ofn.lpstrDefExt ? ofn.lpstrDefExt : "";
    request.confirmOverwrite = ofn.Flags & OFN_OVERWRITEPROMPT;
    return request;
}

std::string ChosenPath(const platform::ui::SaveFileRequest& request, const std::string& answer) {
    fs::path path(answer);
    if (path.is_relative()) path = fs::path(request.folder) / path;
    // The default extension is added only when the name has none: with "txt", report becomes
    // report.txt while report.md stays as it is.
    if (!path.has_extension() && !request.defaultExtension.empty()) path += "." + request.defaultExtension;
    // Dot segments are resolved in the text alone, without looking at the disk.
    return path.lexically_normal().string();
}

// Asked before an existing file is replaced: true to go on.
bool MayReplace(const OPENFILENAMEA& ofn, const platform::ui::SaveFileRequest& request,
                const platform::ui::SaveFileAnswer& answer, const std::string& path) {
    // With an error code the check does not throw; if it fails, the file counts as absent and no
    // question is asked.
    std::error_code error;
    if (!request.confirmOverwrite || answer.overwriteConfirmed || !fs::exists(path, error)) return true;
    const std::string text =
        fs::path(path).filename().string() + " already exists.\nDo you want to replace it?";
    return MessageBoxA(ofn.hwndOwner, text.c_str(), request.title.c_str(), MB_YESNO | MB_ICONWARNING) ==
           IDYES;
}

bool WriteBack(OPENFILENAMEA& ofn, const std::string& path, int filterIndex) {
    // The extra 1 is for the terminating zero.
    if (!ofn.lpstrFile || path.size() + 1 > ofn.nMaxFile) {
        gLastError = FNERR_BUFFERTOOSMALL;
        if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
            // A buffer that is too small gets the needed size in its first two bytes, capped at
            // 65535, in place of a path. The other output fields are left alone.
            const auto needed = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn.lpstrFile, &needed, sizeof needed);
        }
        return false;
    }
    std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    ofn.nFileOffset = static_cast<WORD>(nameStart);
    // For /home/a/report.txt the name starts at 8 and the extension at 15. A dot before the name
    // belongs to a folder, so /a.b/c gets 0.
    ofn.nFileExtension = dot != std::string::npos && dot >= nameStart ? static_cast<WORD>(dot + 1) : 0;
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex + 1);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle) {
        // The title is cut to leave room for its zero; the test above keeps a size of 0 from
        // wrapping in the subtraction.
        const std::string name = path.substr(nameStart).substr(0, ofn.nMaxFileTitle - 1);
        std::memcpy(ofn.lpstrFileTitle, name.c_str(), name.size() + 1);
    }
    return true;
}

// While the chooser runs the owner's window takes no input, as under any modal window.
class DisabledOwner {
  public:
    // Only an owner that was enabled is remembered, so one the caller had already disabled stays
    // disabled afterwards.
    explicit DisabledOwner(HWND owner) : m_owner(owner && IsWindowEnabled(owner) ? owner : nullptr) {
        if (m_owner) EnableWindow(m_owner, FALSE);
    }
    ~DisabledOwner() {
        // The owner may have been destroyed while the chooser ran.
        if (m_owner && IsWindow(m_owner)) EnableWindow(m_owner, TRUE);
    }
    // A copy would enable the owner as soon as the first of the two was destroyed.
    DisabledOwner(const DisabledOwner&) = delete;
    DisabledOwner& operator=(const DisabledOwner&) = delete;

  private:
    HWND m_owner;
};

// A user who keeps saying no to replacing files is asked at most this often before the chooser gives up.
constexpr int kMostAsks = 100;

}  // namespace

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    // Cleared on every call, so a cancel returns FALSE with error 0 and not with an earlier call's
    // error.
    gLastError = 0;
    if (!ofn) return FALSE;
    const platform::ui::SaveFileRequest request = RequestOf(*ofn);
    // Lives until the function returns, so the owner is also disabled during the replace question
    // and is enabled again on each way out.
    DisabledOwner disabled(ofn->hwndOwner);
    for (int ask = 0; ask < kMostAsks; ++ask) {
        const auto answer = Ask(request);
        if (!answer) return FALSE;
        if (answer->path.empty()) {
            gLastError = FNERR_INVALIDFILENAME;
            return FALSE;
        }
        const std::string path = ChosenPath(request, answer->path);
        // Refusing to replace the file runs the chooser again with the same request.
        if (!MayReplace(*ofn, request, *answer, path)) continue;
        return WriteBack(*ofn, path, answer->filterIndex) ? TRUE : FALSE;
    }
    return FALSE;
}

DWORD CommDlgExtendedError() {
    return gLastError;
}

namespace platform::ui {

void SetSaveFileChooser(SaveFileChooser chooser) {
    ChooserState& s = State();
    std::lock_guard lock(s.mutex);
    s.chooser = std::move(chooser);
}

// The input is a run of zero-terminated strings, a name and its patterns in turn, ended by an
// empty string. Text, *.txt, All, *.* gives two pairs. A null filter gives an empty list.
std::vector<std::pair<std::string, std::string>> ParseFileFilters(LPCSTR filter) {
    std::vector<std::pair<std::string, std::string>> filters;
    if (!filter) return filters;
    while (*filter) {
        std::string name = filter;
        filter += name.size() + 1;
        std::string patterns = filter;
        // A name without patterns ends the list (its zero is the list's end).
        const bool last = patterns.empty();
        filter += patterns.size() + (last ? 0 : 1);
        filters.emplace_back(std::move(name), std::move(patterns));
        if (last) break;
    }
    return filters;
}

namespace headless {

// Answers are used up in the order queued and come before the installed chooser.
void QueueSaveFileAnswer(std::optional<std::string> path) {
    ChooserState& s = State();
    std::lock_guard lock(s.mutex);
    s.scripted.push_back(std::move(path));
}

std::optional<SaveFileRequest> LastSaveFileRequest() {
    ChooserState& s = State();
    std::lock_guard lock(s.mutex);
    return s.last;
}

}  // namespace headless
}  // namespace platform::ui
