// The display's clipboard as the program's file clipboard: text/uri-list, else the file managers'
// x-special/gnome-copied-files.
#if __has_include(<gtk/gtk.h>)

#include <string_view>

#include "platform/ui/FileDrop.h"
#include "platform/ui/gtk/GtkFiles.h"

namespace platform::ui {
namespace {

using Parser = std::vector<std::string> (*)(std::string_view);

std::vector<std::string> FilesOffered(GtkClipboard* clipboard, const char* target, Parser parse) {
    // Waits in a nested GLib loop; the backend's signal handlers only note what happens meanwhile.
    GtkSelectionData* data =
        gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string(target));
    if (!data) return {};
    const guchar* bytes = gtk_selection_data_get_data(data);
    const gint length = gtk_selection_data_get_length(data);
    std::vector<std::string> files;
    if (bytes && length > 0)
        files = parse(std::string_view(reinterpret_cast<const char*>(bytes), size_t(length)));
    gtk_selection_data_free(data);
    return files;
}

}  // namespace

void InstallDisplayClipboardReader() {
    const DWORD thread = GetCurrentThreadId();
    SetClipboardFileReader([thread](std::vector<std::string>* files) {
        if (GetCurrentThreadId() != thread) return false;  // GTK runs on the backend's thread only
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        *files = FilesOffered(clipboard, "text/uri-list", &FilesFromUriList);
        if (files->empty())
            *files = FilesOffered(clipboard, "x-special/gnome-copied-files", &FilesFromCopiedFiles);
        return !files->empty();
    });
}

}  // namespace platform::ui

#endif
