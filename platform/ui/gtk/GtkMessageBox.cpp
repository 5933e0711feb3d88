// MessageBoxA on the display: a modal GTK message dialog with the box's caption, text, icon and buttons,
// whose answer is the id of the button chosen.
#include "platform/ui/Backend.h"

#if __has_include(<gtk/gtk.h>)

#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

#include "platform/base/MessageBox.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/gtk/GtkHost.h"

namespace platform::ui {
namespace {

struct Button {
    const char* label;
    int id;
};

std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{"_Abort", IDABORT}, {"_Retry", IDRETRY}, {"_Ignore", IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{"_Yes", IDYES}, {"_No", IDNO}, {"Cancel", IDCANCEL}};
        case MB_YESNO:
            return {{"_Yes", IDYES}, {"_No", IDNO}};
        case MB_RETRYCANCEL:
            return {{"_Retry", IDRETRY}, {"Cancel", IDCANCEL}};
        case MB_CANCELTRYCONTINUE:
            return {{"Cancel", IDCANCEL}, {"_Try Again", IDTRYAGAIN}, {"_Continue", IDCONTINUE}};
        default:
            return {{"OK", IDOK}};
    }
}

GtkMessageType KindOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return GTK_MESSAGE_ERROR;
        case MB_ICONQUESTION:
            return GTK_MESSAGE_QUESTION;
        case MB_ICONEXCLAMATION:
            return GTK_MESSAGE_WARNING;
        case MB_ICONASTERISK:
            return GTK_MESSAGE_INFO;
        default:
            return GTK_MESSAGE_OTHER;
    }
}

// A box closed without a button answers as its Cancel (or its only OK) would; a box without either takes
// the answer that leaves things as they are.
int ClosedAnswer(const std::vector<Button>& buttons) {
    for (const Button& button : buttons)
        if (button.id == IDCANCEL) return IDCANCEL;
    if (buttons.size() == 1) return buttons.front().id;
    return buttons.front().id == IDYES ? IDNO : IDIGNORE;
}

DWORD gThread = 0;

int ShowOnDisplay(HWND owner, const char* text, const char* caption, UINT type) {
    if (GetCurrentThreadId() != gThread || !IsDisplayBackendRunning())
        return ConsoleMessageBox(owner, text, caption, type);
    if (const int scripted = ScriptedMessageBoxAnswer()) return scripted;
    // The box belongs to the owner's top-level window, which takes no input while the box is up.
    const HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    GtkWindow* parent = nullptr;
    if (GtkWidget* overlay = top ? GtkOverlayOf(top) : nullptr)
        parent = GTK_WINDOW(gtk_widget_get_toplevel(overlay));
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, KindOf(type), GTK_BUTTONS_NONE, "%s",
                                               text ? text : "");
    gtk_window_set_title(GTK_WINDOW(dialog), caption ? caption : "Error");
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    const std::vector<Button> buttons = ButtonsOf(type);
    for (const Button& button : buttons)
        gtk_dialog_add_button(GTK_DIALOG(dialog), button.label, button.id);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), DefaultMessageBoxAnswer(type));
    const bool topWasEnabled = top && IsWindowEnabled(top);
    if (topWasEnabled) EnableWindow(top, FALSE);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (topWasEnabled) EnableWindow(top, TRUE);
    for (const Button& button : buttons)
        if (response == button.id) return response;
    return ClosedAnswer(buttons);
}

}  // namespace

void ShowMessageBoxesOnDisplay() {
    if (!IsDisplayBackendRunning()) return;
    gThread = GetCurrentThreadId();
    SetMessageBoxHandler(&ShowOnDisplay);
}

}  // namespace platform::ui

#else

namespace platform::ui {
void ShowMessageBoxesOnDisplay() {}
}  // namespace platform::ui

#endif
