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
std::vector<GtkDialog*> gOpenBoxes;  // the boxes on the display, innermost last (UI thread only)

// The box's answer once a button, Escape, the window's close or the program gave it.
struct PendingAnswer {
    int response = GTK_RESPONSE_NONE;
    bool given = false;
};

void OnResponse(GtkDialog*, gint response, gpointer data) {
    auto* pending = static_cast<PendingAnswer*>(data);
    pending->response = response;
    pending->given = true;
    PostThreadMessageA(gThread, WM_NULL, 0, 0);  // wakes the loop below to see the answer
}

// Runs the layer's message loop until the box is answered, as under any modal window: the program's windows
// keep painting and posted commands (the exit command among them) keep arriving. A quit message ends the
// box unanswered and is passed on to the loop outside.
int RunBox(GtkDialog* dialog) {
    PendingAnswer pending;
    const gulong handler = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &pending);
    gtk_window_present(GTK_WINDOW(dialog));
    MSG msg;
    while (!pending.given) {
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    g_signal_handler_disconnect(dialog, handler);
    return pending.response;
}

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
    gOpenBoxes.push_back(GTK_DIALOG(dialog));
    const int response = RunBox(GTK_DIALOG(dialog));
    gOpenBoxes.pop_back();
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

int CloseMessageBoxesOnDisplay() {
    if (GetCurrentThreadId() != gThread) return 0;
    for (GtkDialog* box : gOpenBoxes)
        gtk_dialog_response(box, GTK_RESPONSE_DELETE_EVENT);
    return static_cast<int>(gOpenBoxes.size());
}

}  // namespace platform::ui

#else

namespace platform::ui {
void ShowMessageBoxesOnDisplay() {}
int CloseMessageBoxesOnDisplay() {
    return 0;
}
}  // namespace platform::ui

#endif
