// XDND drops from other programs on the layer's top-level windows. The GTK signals only note what happened;
// when the UI thread's wait ends the notes become an ExternalDrag over the layer's drop targets. The
// text/uri-list is fetched when the drag first comes over a window, so the targets see the files (or none)
// from their first DragEnter, as they would a drag of their own program.
#if __has_include(<gtk/gtk.h>)

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/FileDrop.h"
#include "platform/ui/gtk/GtkFiles.h"

namespace platform::ui {
namespace {

constexpr char kUriList[] = "text/uri-list";

// A reference to a GObject, dropped with the holder.
template <typename T>
class Ref {
  public:
    Ref() = default;
    explicit Ref(T* object) : m_object(object) {
        if (m_object) g_object_ref(m_object);
    }
    Ref(const Ref& other) : Ref(other.m_object) {}
    Ref& operator=(Ref other) {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~Ref() {
        if (m_object) g_object_unref(m_object);
    }
    T* get() const { return m_object; }

  private:
    T* m_object = nullptr;
};

struct DropNote {
    enum Kind { kMotion, kLeave, kDrop, kData } kind;
    Ref<GdkDragContext> context;
    Ref<GtkWidget> widget;
    HWND hwnd = nullptr;
    POINT client{};
    guint time = 0;
    std::vector<std::string> files;  // kData
};

struct ActiveDrag {
    Ref<GdkDragContext> context;
    std::unique_ptr<ExternalDrag> drag;  // made once the data is known
    POINT screen{};
    guint time = 0;
    bool dropPending = false;
};

std::vector<DropNote> gNotes;
std::optional<ActiveDrag> gActive;

HWND HwndOf(GtkWidget* widget) {
    return static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "vistrelle-drop-hwnd"));
}

void Note(DropNote::Kind kind, GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
          std::vector<std::string> files = {}) {
    gNotes.push_back(DropNote{kind, Ref<GdkDragContext>(context), Ref<GtkWidget>(widget), HwndOf(widget),
                              POINT{x, y}, time, std::move(files)});
}

gboolean OnDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
    Note(DropNote::kMotion, widget, context, x, y, time);
    return TRUE;  // the status follows once the layer's targets answered
}

void OnDragLeave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer) {
    Note(DropNote::kLeave, widget, context, 0, 0, time);
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
    Note(DropNote::kDrop, widget, context, x, y, time);
    return TRUE;
}

void OnDragData(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint,
                guint time, gpointer) {
    const guchar* bytes = gtk_selection_data_get_data(data);
    const gint length = gtk_selection_data_get_length(data);
    std::vector<std::string> files;
    if (bytes && length > 0)
        files = FilesFromUriList(std::string_view(reinterpret_cast<const char*>(bytes), size_t(length)));
    Note(DropNote::kData, widget, context, x, y, time, std::move(files));
}

DWORD EffectsOf(GdkDragAction actions) {
    DWORD effects = DROPEFFECT_NONE;
    if (actions & GDK_ACTION_COPY) effects |= DROPEFFECT_COPY;
    if (actions & GDK_ACTION_MOVE) effects |= DROPEFFECT_MOVE;
    if (actions & GDK_ACTION_LINK) effects |= DROPEFFECT_LINK;
    return effects;
}

GdkDragAction ActionOf(DWORD effect) {
    if (effect & DROPEFFECT_COPY) return GDK_ACTION_COPY;
    if (effect & DROPEFFECT_MOVE) return GDK_ACTION_MOVE;
    if (effect & DROPEFFECT_LINK) return GDK_ACTION_LINK;
    return GdkDragAction(0);
}

POINT ScreenPoint(const DropNote& note) {
    POINT p = note.client;
    RECT window{};
    if (GetWindowRect(note.hwnd, &window)) {  // no non-client area: the client corner is the window's
        p.x += window.left;
        p.y += window.top;
    }
    return p;
}

bool OffersUriList(GdkDragContext* context) {
    const GdkAtom wanted = gdk_atom_intern_static_string(kUriList);
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == wanted) return true;
    return false;
}

void MakeDrag(std::vector<std::string> files) {
    auto data = std::make_unique<FileListData>(std::move(files));
    gActive->drag = std::make_unique<ExternalDrag>(
        std::move(data), EffectsOf(gdk_drag_context_get_actions(gActive->context.get())));
}

// A new drag came over a window: the files are asked for; data without them is a drag of nothing.
void Begin(const DropNote& note) {
    gActive.emplace();
    gActive->context = note.context;
    if (OffersUriList(note.context.get()))
        gtk_drag_get_data(note.widget.get(), note.context.get(), gdk_atom_intern_static_string(kUriList),
                          note.time);
    else
        MakeDrag({});
}

// The drag that went away without a drop leaves the target under it (ExternalDrag's destructor).
void End() {
    gActive.reset();
}

void Answer() {
    const DWORD effect = gActive->drag->MoveTo(gActive->screen);
    gdk_drag_status(gActive->context.get(), ActionOf(effect), gActive->time);
}

void Drop() {
    // Taken out first: a target that runs a modal loop lets another drag begin meanwhile.
    ActiveDrag dropped = std::move(*gActive);
    gActive.reset();
    const DWORD effect = dropped.drag->Drop(dropped.screen);
    // Never a move: the other program would delete the files it dragged.
    gtk_drag_finish(dropped.context.get(), effect != DROPEFFECT_NONE, FALSE, dropped.time);
}

bool IsActive(const DropNote& note) {
    return gActive && gActive->context.get() == note.context.get();
}

// GTK leaves a window before it drops on it, and leaves one window before it enters the next: a leave
// followed by more of the same drag is no end.
bool DragGoesOn(const std::vector<DropNote>& notes, size_t after) {
    for (size_t i = after + 1; i < notes.size(); ++i)
        if (notes[i].context.get() == notes[after].context.get() && notes[i].kind != DropNote::kLeave)
            return true;
    return false;
}

void Deliver(const std::vector<DropNote>& notes, size_t i) {
    const DropNote& note = notes[i];
    switch (note.kind) {
        case DropNote::kMotion:
            if (!IsActive(note)) {
                End();
                Begin(note);
            }
            gActive->screen = ScreenPoint(note);
            gActive->time = note.time;
            if (gActive->drag) Answer();
            break;
        case DropNote::kData:
            if (!IsActive(note) || gActive->drag) break;
            MakeDrag(note.files);
            if (gActive->dropPending)
                Drop();
            else
                Answer();
            break;
        case DropNote::kLeave:
            if (IsActive(note) && !DragGoesOn(notes, i)) End();
            break;
        case DropNote::kDrop:
            if (!IsActive(note)) {
                gtk_drag_finish(note.context.get(), FALSE, FALSE, note.time);
                break;
            }
            gActive->screen = ScreenPoint(note);
            gActive->time = note.time;
            if (gActive->drag)
                Drop();
            else
                gActive->dropPending = true;  // the files are on their way
            break;
    }
}

}  // namespace

void AttachDropSite(GtkWidget* area, HWND hwnd) {
    g_object_set_data(G_OBJECT(area), "vistrelle-drop-hwnd", hwnd);
    gtk_drag_dest_set(area, GtkDestDefaults(0), nullptr, 0,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    gtk_drag_dest_add_uri_targets(area);
    g_signal_connect(area, "drag-motion", G_CALLBACK(OnDragMotion), nullptr);
    g_signal_connect(area, "drag-leave", G_CALLBACK(OnDragLeave), nullptr);
    g_signal_connect(area, "drag-drop", G_CALLBACK(OnDragDrop), nullptr);
    g_signal_connect(area, "drag-data-received", G_CALLBACK(OnDragData), nullptr);
}

void DeliverDropSiteEvents() {
    std::vector<DropNote> notes;
    notes.swap(gNotes);
    for (size_t i = 0; i < notes.size(); ++i)
        Deliver(notes, i);
}

}  // namespace platform::ui

#endif
