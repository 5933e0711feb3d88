// GetSaveFileName under the GTK backend: a modal GtkFileChooserDialog in save mode with the request's
// filters, folder, proposed name and its own question before replacing a file.
#if __has_include(<gtk/gtk.h>)

#include "platform/ui/gtk/GtkSaveChooser.h"

#include <gtk/gtk.h>

#include <sstream>

#include "platform/ui/SaveFileChooser.h"

namespace platform::ui {
namespace {

// The returned filter carries a floating reference, which the chooser takes over when the filter
// is added, so callers hold plain pointers and never unref them.
GtkFileFilter* MakeFilter(const std::string& name, const std::string& patterns) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    std::istringstream list(patterns);
    // "*.png;*.jpg" gives two patterns; empty pieces, as in "*.png;;*.jpg", are skipped.
    for (std::string pattern; std::getline(list, pattern, ';');)
        if (!pattern.empty()) gtk_file_filter_add_pattern(filter, pattern.c_str());
    return filter;
}

std::optional<SaveFileAnswer> Choose(const SaveFileRequest& request) {
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.confirmOverwrite);
    std::vector<GtkFileFilter*> filters;
    for (const auto& [name, patterns] : request.filters) {
        filters.push_back(MakeFilter(name, patterns));
        gtk_file_chooser_add_filter(chooser, filters.back());
    }
    // With no filters, or an index past the last one, the initial choice is left to GTK.
    if (request.filterIndex < int(filters.size()))
        gtk_file_chooser_set_filter(chooser, filters[request.filterIndex]);
    if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    std::string name = request.proposedName;
    // With the extension "txt", "report" is proposed as "report.txt", while "report.v2" already
    // has a dot and stays as it is.
    if (!name.empty() && name.find('.') == std::string::npos && !request.defaultExtension.empty())
        name += "." + request.defaultExtension;
    gtk_file_chooser_set_current_name(chooser, name.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    std::optional<SaveFileAnswer> answer;
    // Blocks in a nested main loop; any replace question is settled before ACCEPT comes back.
    // Cancel, closing the window or a null filename leaves the answer empty.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
            SaveFileAnswer chosen{file, request.filterIndex, request.confirmOverwrite};
            GtkFileFilter* shown = gtk_file_chooser_get_filter(chooser);
            // Filters are matched by pointer to recover the position in the request's list;
            // without a match the requested index stands.
            for (size_t i = 0; i < filters.size(); ++i)
                if (filters[i] == shown) chosen.filterIndex = int(i);
            answer = std::move(chosen);
            g_free(file);
        }
    }
    // gtk_dialog_run leaves the dialog alive, and the filters belong to it, so it goes only after
    // they were compared.
    gtk_widget_destroy(dialog);
    return answer;
}

}  // namespace

void InstallGtkSaveFileChooser() {
    SetSaveFileChooser(&Choose);
}

}  // namespace platform::ui

#endif
