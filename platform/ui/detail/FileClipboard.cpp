// The clipboard's files: the display's when the backend reads it, else the process's own.
#include <mutex>

#include "platform/ui/FileDrop.h"

namespace platform::ui {
namespace {

struct FileClipboard {
    std::mutex mutex;
    std::vector<std::string> files;
    ClipboardFileReader reader;
};

FileClipboard& Clipboard() {
    static FileClipboard clipboard;
    return clipboard;
}

}  // namespace

void SetClipboardFiles(std::vector<std::string> paths) {
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    c.files = std::move(paths);
}

void SetClipboardFileReader(ClipboardFileReader reader) {
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    c.reader = std::move(reader);
}

std::unique_ptr<IDataObject> GetClipboardFileData() {
    auto& c = Clipboard();
    ClipboardFileReader reader;
    std::vector<std::string> files;
    {
        std::lock_guard lock(c.mutex);
        reader = c.reader;
        files = c.files;
    }
    // The reader runs the display's event loop while it waits: never under the lock.
    if (reader) {
        files.clear();
        if (!reader(&files)) files.clear();
    }
    if (files.empty()) return nullptr;
    return std::make_unique<FileListData>(std::move(files));
}

}  // namespace platform::ui
