// Files from other programs: dragged onto the layer's windows (XDND under the GTK backend) or pasted from the
// clipboard. Both reach the program as CF_HDROP data (OleDragDrop.h): a list of UTF-8 absolute paths decoded
// from the file URIs of a text/uri-list.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/OleDragDrop.h"

namespace platform::ui {

// CF_HDROP data over a list of paths; an empty list offers no files.
class FileListData : public IDataObject {
  public:
    explicit FileListData(std::vector<std::string> paths) : m_paths(std::move(paths)) {}
    bool HasFormat(UINT format) const override { return format == CF_HDROP && !m_paths.empty(); }
    bool GetFiles(std::vector<std::string>* paths) const override;

  private:
    std::vector<std::string> m_paths;
};

// The local path of a file URI ("file:///p", "file://localhost/p", "file://<this host>/p", "file:/p"),
// percent-decoded; nothing for another scheme, another host, a relative path, a bad escape or an encoded NUL.
std::optional<std::string> FileUriToPath(std::string_view uri);
// The files of a text/uri-list: one URI per line (CRLF, or LF alone), lines starting with '#' are comments,
// blank lines and URIs that are no local files are left out.
std::vector<std::string> FilesFromUriList(std::string_view text);
// The files of x-special/gnome-copied-files: a first line "copy" or "cut", then one URI per line.
std::vector<std::string> FilesFromCopiedFiles(std::string_view text);

// The clipboard's files as CF_HDROP data, or null when it holds none. With a display backend that installed
// a reader, the display's clipboard; otherwise the process's own clipboard files. UI thread.
std::unique_ptr<IDataObject> GetClipboardFileData();
// Puts files on the process's own clipboard (the headless layer's and the tests'); an empty list clears it.
void SetClipboardFiles(std::vector<std::string> paths);
// Installed by the display backend: fills the paths from the display's clipboard, false when it has no files.
using ClipboardFileReader = std::function<bool(std::vector<std::string>*)>;
void SetClipboardFileReader(ClipboardFileReader reader);

// A drag from another program over the layer's windows, as the display backend reports it (tests drive it
// directly): the registered targets under the pointer are entered, dragged over, left and dropped on as in
// DoDragDrop, with the left button held and the keyboard's modifiers. UI thread; screen coordinates.
class ExternalDrag {
  public:
    ExternalDrag(std::unique_ptr<IDataObject> data, DWORD okEffects);
    // A drag that ends without a drop leaves the target under it.
    ~ExternalDrag();
    ExternalDrag(const ExternalDrag&) = delete;
    ExternalDrag& operator=(const ExternalDrag&) = delete;

    // The effect the target under the point answers (DROPEFFECT_NONE without one).
    DWORD MoveTo(POINT screen);
    void Leave();
    // Drops at the point on the target there when it accepted the drag; the effect of the drop.
    DWORD Drop(POINT screen);
    const IDataObject& Data() const { return *m_data; }

  private:
    struct Walk;
    std::unique_ptr<IDataObject> m_data;
    std::unique_ptr<Walk> m_walk;
};

}  // namespace platform::ui
