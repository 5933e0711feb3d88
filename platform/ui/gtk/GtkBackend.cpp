// The GTK 3 backend: top-level windows as GTK windows presenting the layer's pixels; GTK input as messages.
// The UI thread's GetMessage waits inside the GLib main context; a post from another thread wakes it.
#include "platform/ui/Backend.h"

#if __has_include(<gtk/gtk.h>)
#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Headless.h"
#include "platform/ui/detail/Internal.h"
#include "platform/ui/detail/PainterLock.h"
#include "platform/ui/gtk/GtkFiles.h"
#include "platform/ui/gtk/GtkHost.h"
#include "platform/ui/gtk/GtkSaveChooser.h"  // save chooser
#include "platform/ui/gtk/GtkTray.h"

namespace platform::ui {

void PresentWindowPixels(HWND topLevel, cairo_t* cr) {
    std::shared_ptr<detail::BackingStore> backing;
    {
        std::lock_guard lock(detail::S().mutex);
        if (detail::Window* w = detail::FindLocked(topLevel)) backing = w->backing;
    }
    if (!backing || backing->width <= 0 || backing->height <= 0) return;
    // Between two drawing calls: a picture that another thread is drawing is shown whole or not at all.
    std::lock_guard painters(detail::Painters());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(backing->pixels.data()), CAIRO_FORMAT_RGB24, backing->width,
        backing->height, backing->width * 4);
    // Our pixels replace what is there: no blending, so cairo copies them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
}

namespace {

using namespace detail;

// Where a GTK window is: the top-left corner gtk_window_move places (the frame's, when a window manager adds
// one) and the size gtk_window_resize gives (the client area's), which together match the layer's rectangle.
struct Geometry {
    POINT position{};
    SIZE size{};
};

bool SamePosition(const Geometry& a, const Geometry& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y;
}
bool SameSize(const Geometry& a, const Geometry& b) {
    return a.size.cx == b.size.cx && a.size.cy == b.size.cy;
}

struct Shown {
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* overlay = nullptr;  // holds the area and, above it, native child widgets (GtkHost.h)
    bool framePending = false;     // a draw was queued and GTK has not drawn the area since
    bool mapped = false;           // the X server has mapped the window (its map event came back)
    // Geometry handed to GTK that no configure event has confirmed yet, oldest first: their configure events
    // are our own requests coming back, not a user or window manager moving the window.
    std::deque<Geometry> asked;
    std::optional<Geometry> lastAsked;    // what the layer's rectangle was last turned into
    std::optional<Geometry> known;        // what the last configure event reported
    std::optional<Geometry> fromOutside;  // a change the layer has not been told of yet
};

struct Backend {
    std::mutex mutex;  // guards `dirty` and `damage` (filled by the hooks under the layer lock)
    std::set<HWND> dirty;
    std::map<HWND, RECT> damage;    // per window, the union of what was drawn since the last Sync
    std::map<HWND, Shown> shown;    // UI thread only
    std::optional<HCURSOR> cursor;  // a shape to apply, set by the hook
    DWORD thread = 0;
};

Backend* gBackend = nullptr;

HWND HwndOf(GtkWidget* w) {
    return static_cast<HWND>(g_object_get_data(G_OBJECT(w), "vistrelle-hwnd"));
}

// The pointer's place on the screen from the root coordinates of its event: they stay right while a window is
// being moved under the pointer, when the window-relative ones lag behind the move.
POINT ToScreen(double xRoot, double yRoot) {
    return POINT{static_cast<LONG>(xRoot), static_cast<LONG>(yRoot)};
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
    HWND hwnd = HwndOf(widget);
    if (auto it = gBackend->shown.find(hwnd); it != gBackend->shown.end()) it->second.framePending = false;
    PresentWindowPixels(hwnd, cr);
    return TRUE;
}

UINT ButtonMessage(guint button, bool down) {
    switch (button) {
        case 1:
            return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case 2:
            return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        case 3:
            return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    }
    return 0;
}

gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer) {
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    const UINT msg = ButtonMessage(e->button, e->type == GDK_BUTTON_PRESS);
    if (!msg) return TRUE;
    const POINT p = ToScreen(e->x_root, e->y_root);
    if (e->type == GDK_BUTTON_PRESS)
        headless::PressButtonAt(msg, p.x, p.y, e->time);
    else
        headless::ReleaseButton(msg, p.x, p.y);
    return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer) {
    const POINT p = ToScreen(e->x_root, e->y_root);
    headless::MoveMouse(p.x, p.y);
    return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer) {
    const POINT p = ToScreen(e->x_root, e->y_root);
    if (e->direction == GDK_SCROLL_UP) headless::TurnWheel(WHEEL_DELTA, p.x, p.y);
    if (e->direction == GDK_SCROLL_DOWN) headless::TurnWheel(-WHEEL_DELTA, p.x, p.y);
    return TRUE;
}

UINT VirtualKey(guint keyval) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return VK_F1 + (keyval - GDK_KEY_F1);
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return VK_RETURN;
        case GDK_KEY_Escape:
            return VK_ESCAPE;
        case GDK_KEY_BackSpace:
            return VK_BACK;
        case GDK_KEY_Tab:
            return VK_TAB;
        case GDK_KEY_space:
            return VK_SPACE;
        case GDK_KEY_Left:
            return VK_LEFT;
        case GDK_KEY_Right:
            return VK_RIGHT;
        case GDK_KEY_Up:
            return VK_UP;
        case GDK_KEY_Down:
            return VK_DOWN;
        case GDK_KEY_Home:
            return VK_HOME;
        case GDK_KEY_End:
            return VK_END;
        case GDK_KEY_Page_Up:
            return VK_PRIOR;
        case GDK_KEY_Page_Down:
            return VK_NEXT;
        case GDK_KEY_Delete:
            return VK_DELETE;
        case GDK_KEY_Insert:
            return VK_INSERT;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
            return VK_SHIFT;
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
            return VK_CONTROL;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
            return VK_MENU;
    }
    return 0;
}

gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer) {
    const UINT vk = VirtualKey(e->keyval);
    // The state a modifier's own event carries is the one before it; any other key carries the modifiers
    // really held, also when one went up while another program had the keyboard.
    if (vk != VK_CONTROL && vk != VK_SHIFT && vk != VK_MENU)
        headless::SetModifierKeys(e->state & GDK_CONTROL_MASK, e->state & GDK_SHIFT_MASK,
                                  e->state & GDK_MOD1_MASK);
    // A printable character typed without Ctrl or Alt travels as its Unicode code point, whatever the layout.
    const gunichar ch = gdk_keyval_to_unicode(e->keyval);
    const bool typed = e->type == GDK_KEY_PRESS && ch >= 0x20 && ch != 0x7F &&
                       !(e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK));
    if (typed) {
        headless::PressKeyWithChar(vk, ch);
        return TRUE;
    }
    if (!vk) return FALSE;
    if (e->type == GDK_KEY_PRESS)
        headless::PressKey(vk);
    else
        headless::ReleaseKey(vk);
    return TRUE;
}

gboolean OnDelete(GtkWidget* widget, GdkEvent*, gpointer) {
    // The close box asks the window; its procedure decides whether it goes.
    PostMessageA(HwndOf(widget), WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
}

gboolean OnFocusIn(GtkWidget* widget, GdkEvent*, gpointer) {
    HWND hwnd = HwndOf(widget);
    // A window that takes no activation (menus, drop-down and suggestion lists) leaves it where it is, also
    // when the display's focus follows the pointer onto it.
    if (GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) return FALSE;
    if (IsWindow(hwnd) && IsWindowEnabled(hwnd) && GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
    return FALSE;
}

gboolean OnMapChange(GtkWidget* widget, GdkEvent* e, gpointer) {
    if (auto it = gBackend->shown.find(HwndOf(widget)); it != gBackend->shown.end())
        it->second.mapped = e->type == GDK_MAP;
    return FALSE;
}

// Requests a window manager changed are never confirmed; only this many are remembered.
constexpr std::size_t kAskedLimit = 8;

// The GTK window was configured: by our own gtk_window_resize/gtk_window_move, or by the user or a window
// manager. Changes from outside are noted here and handed to the layer when the UI thread's wait ends, so
// window procedures never run inside a GTK signal.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* e, gpointer) {
    auto it = gBackend->shown.find(HwndOf(widget));
    if (it == gBackend->shown.end()) return FALSE;
    Shown& s = it->second;
    gint x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    const Geometry now{{x, y}, {e->width, e->height}};
    const bool moved = !s.known || !SamePosition(*s.known, now);
    const bool sized = !s.known || !SameSize(*s.known, now);
    s.known = now;
    if (!moved && !sized) return FALSE;
    const auto asked = [&](auto same) {
        return std::any_of(s.asked.begin(), s.asked.end(), [&](const Geometry& g) { return same(g, now); });
    };
    const bool ours = (!moved || asked(SamePosition)) && (!sized || asked(SameSize));
    if (ours) {
        // A request confirmed in full retires with the ones made before it.
        const auto done = std::find_if(s.asked.begin(), s.asked.end(), [&](const Geometry& g) {
            return SamePosition(g, now) && SameSize(g, now);
        });
        if (done != s.asked.end()) s.asked.erase(s.asked.begin(), done + 1);
        // The last answer left the window short of where the layer wants it (an older request
        // landed late): ask again.
        if (s.asked.empty() &&
            !(s.lastAsked && SamePosition(*s.lastAsked, now) && SameSize(*s.lastAsked, now))) {
            std::lock_guard lock(gBackend->mutex);
            gBackend->dirty.insert(it->first);
        }
        return FALSE;
    }
    // Moved or resized from outside: the layer takes the window's geometry as the X server has
    // it, and requests still on their way count as changes of their own when they land.
    s.asked.clear();
    s.fromOutside = now;
    return FALSE;
}

// Tells the layer where the user or the window manager put its windows, as its own SetWindowPos would.
void ApplyOutsideChanges() {
    std::vector<std::pair<HWND, Geometry>> changes;
    for (auto& [hwnd, s] : gBackend->shown) {
        if (!s.fromOutside) continue;
        changes.emplace_back(hwnd, *s.fromOutside);
        // The GTK window is already there: the layer's new rectangle needs no request.
        s.lastAsked = *s.fromOutside;
        s.fromOutside.reset();
    }
    for (const auto& [hwnd, g] : changes) {
        RECT r{};
        if (!GetWindowRect(hwnd, &r)) continue;
        if (r.left == g.position.x && r.top == g.position.y && r.right - r.left == g.size.cx &&
            r.bottom - r.top == g.size.cy)
            continue;
        SetWindowPos(hwnd, nullptr, g.position.x, g.position.y, g.size.cx, g.size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

Shown MakeWindow(HWND hwnd) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    Shown s;
    s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(s.window), (style & WS_CAPTION) == WS_CAPTION);
    if (style & WS_POPUP) gtk_window_set_type_hint(GTK_WINDOW(s.window), GDK_WINDOW_TYPE_HINT_DIALOG);
    if (GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) {
        gtk_window_set_accept_focus(GTK_WINDOW(s.window), FALSE);
        gtk_window_set_focus_on_map(GTK_WINDOW(s.window), FALSE);
    }
    // The text as the layer keeps it: asking the window (WM_GETTEXT) would wait for its thread, which may be
    // a worker that is not pumping.
    std::string title;
    {
        std::lock_guard lock(S().mutex);
        if (const Window* w = FindLocked(hwnd)) title = w->text;
    }
    gtk_window_set_title(GTK_WINDOW(s.window), title.c_str());
    s.area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(s.area, TRUE);
    gtk_widget_add_events(s.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    for (GtkWidget* w : {s.window, s.area})
        g_object_set_data(G_OBJECT(w), "vistrelle-hwnd", hwnd);
    g_signal_connect(s.area, "draw", G_CALLBACK(OnDraw), nullptr);
    g_signal_connect(s.area, "button-press-event", G_CALLBACK(OnButton), nullptr);
    g_signal_connect(s.area, "button-release-event", G_CALLBACK(OnButton), nullptr);
    g_signal_connect(s.area, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
    g_signal_connect(s.area, "scroll-event", G_CALLBACK(OnScroll), nullptr);
    g_signal_connect(s.window, "key-press-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(s.window, "key-release-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(s.window, "delete-event", G_CALLBACK(OnDelete), nullptr);
    g_signal_connect(s.window, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
    g_signal_connect(s.window, "configure-event", G_CALLBACK(OnConfigure), nullptr);
    g_signal_connect(s.window, "map-event", G_CALLBACK(OnMapChange), nullptr);
    g_signal_connect(s.window, "unmap-event", G_CALLBACK(OnMapChange), nullptr);
    AttachDropSite(s.area, hwnd);
    s.overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(s.overlay), s.area);
    gtk_container_add(GTK_CONTAINER(s.window), s.overlay);
    return s;
}

// The GDK cursor of a system cursor id (the ids LoadCursor gives); other cursors show the arrow.
const char* CursorName(HCURSOR cursor) {
    switch (reinterpret_cast<ULONG_PTR>(cursor)) {
        case 1:  // detail::HiddenCursorShape(): ShowCursor hid the pointer
            return "none";
        case 32513:
            return "text";
        case 32514:
            return "wait";
        case 32515:
            return "crosshair";
        case 32642:
            return "nwse-resize";
        case 32643:
            return "nesw-resize";
        case 32644:
            return "ew-resize";
        case 32645:
            return "ns-resize";
        case 32646:
            return "move";
        case 32648:
            return "not-allowed";
        case 32649:
            return "pointer";
        case 32650:
            return "progress";
    }
    return "default";
}

// The GDK cursor of a layer cursor: a cursor made from bitmaps shows its picture, the others their name.
GdkCursor* MakeCursor(GdkDisplay* display, HCURSOR cursor) {
    detail::CursorPicture picture;
    if (!detail::GetCursorPicture(cursor, &picture))
        return gdk_cursor_new_from_name(display, CursorName(cursor));
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture.width, picture.height);
    if (!pixbuf) return gdk_cursor_new_from_name(display, "default");
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.rgba[static_cast<size_t>(y) * picture.width * 4], picture.width * 4,
                    pixels + static_cast<ptrdiff_t>(y) * stride);
    GdkCursor* made = gdk_cursor_new_from_pixbuf(display, pixbuf, picture.hotspot.x, picture.hotspot.y);
    g_object_unref(pixbuf);
    return made;
}

void SetWindowCursor(const Shown& s, GdkCursor* shape) {
    if (GdkWindow* w = gtk_widget_get_window(s.area)) gdk_window_set_cursor(w, shape);
}

void ApplyCursor() {
    std::optional<HCURSOR> cursor;
    {
        std::lock_guard lock(gBackend->mutex);
        cursor.swap(gBackend->cursor);
    }
    if (!cursor) return;
    GdkCursor* shape = MakeCursor(gdk_display_get_default(), *cursor);
    for (const auto& [hwnd, s] : gBackend->shown)
        SetWindowCursor(s, shape);
    if (shape) g_object_unref(shape);
}

// Brings the GTK windows in line with the layer's top-level windows that changed.
void Sync() {
    std::set<HWND> dirty;
    std::map<HWND, RECT> damage;
    {
        std::lock_guard lock(gBackend->mutex);
        dirty.swap(gBackend->dirty);
        damage.swap(gBackend->damage);
    }
    for (HWND hwnd : dirty) {
        auto it = gBackend->shown.find(hwnd);
        const bool exists = IsWindow(hwnd);
        const bool visible = exists && IsWindowVisible(hwnd) && !IsIconic(hwnd);
        if (!exists) {
            if (it != gBackend->shown.end()) {
                gtk_widget_destroy(it->second.window);
                gBackend->shown.erase(it);
            }
            continue;
        }
        bool fresh = false;
        if (it == gBackend->shown.end()) {
            if (!visible) continue;
            it = gBackend->shown.emplace(hwnd, MakeWindow(hwnd)).first;
            fresh = true;
        }
        Shown& s = it->second;
        RECT r{};
        GetWindowRect(hwnd, &r);
        const Geometry wanted{{r.left, r.top},
                              {std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top)}};
        const auto same = [](const std::optional<Geometry>& a, const Geometry& b) {
            return a && SamePosition(*a, b) && SameSize(*a, b);
        };
        // Once every request was answered the GTK window should be where the layer is; a late answer
        // that left it elsewhere is asked again.
        const bool drifted = s.asked.empty() && s.known && !same(s.known, wanted);
        if (!same(s.lastAsked, wanted) || drifted) {
            // No minimum size request on the area: the user and the window manager may make it smaller.
            gtk_window_resize(GTK_WINDOW(s.window), wanted.size.cx, wanted.size.cy);
            gtk_window_move(GTK_WINDOW(s.window), wanted.position.x, wanted.position.y);
            s.lastAsked = wanted;
            // Where the window already is, no configure event answers.
            if (!same(s.known, wanted)) {
                s.asked.push_back(wanted);
                if (s.asked.size() > kAskedLimit) s.asked.pop_front();
            }
        }
        BYTE alpha = 255;
        DWORD flags = 0;
        if (GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags) && (flags & LWA_ALPHA))
            gtk_widget_set_opacity(s.window, alpha / 255.0);
        if (visible)
            gtk_widget_show_all(s.window);
        else
            gtk_widget_hide(s.window);
        if (fresh) {
            // A new window starts with the shape chosen last.
            GdkCursor* shape = MakeCursor(gdk_display_get_default(), GetCursor());
            SetWindowCursor(s, shape);
            if (shape) g_object_unref(shape);
        }
        gtk_widget_queue_draw(s.area);
        s.framePending = gtk_widget_get_mapped(s.area);
    }
    for (const auto& [hwnd, rect] : damage) {
        auto it = gBackend->shown.find(hwnd);
        if (it == gBackend->shown.end()) continue;
        gtk_widget_queue_draw_area(it->second.area, rect.left, rect.top, rect.right - rect.left,
                                   rect.bottom - rect.top);
        it->second.framePending = gtk_widget_get_mapped(it->second.area);
    }
}

bool FramesPending() {
    return std::any_of(gBackend->shown.begin(), gBackend->shown.end(), [](const auto& entry) {
        return entry.second.framePending && gtk_widget_get_mapped(entry.second.area);
    });
}

gboolean StopWaiting(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

void Wait(std::optional<std::uint64_t> limitMs) {
    Sync();
    ApplyCursor();
    bool timedOut = false;
    guint timer = 0;
    if (limitMs) timer = g_timeout_add(static_cast<guint>(*limitMs), StopWaiting, &timedOut);
    g_main_context_iteration(nullptr, TRUE);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (timer && !timedOut) g_source_remove(timer);
    ApplyOutsideChanges();
    DeliverDropSiteEvents();
    Sync();
}

}  // namespace

GtkWidget* GtkOverlayOf(HWND topLevel) {
    if (!gBackend) return nullptr;
    const auto it = gBackend->shown.find(topLevel);
    return it == gBackend->shown.end() ? nullptr : it->second.overlay;
}

bool StartDisplayBackend() {
    if (gBackend) return true;
    // The layer draws its windows itself; GDK's GL probe at display open only loads the GL driver, a tenth of
    // a second of every start. A setting of the user's own wins.
    g_setenv("GDK_GL", "disable", FALSE);
    if (!gtk_init_check(nullptr, nullptr)) return false;
    gBackend = new Backend;
    gBackend->thread = GetCurrentThreadId();
    GdkScreen* screen = gdk_screen_get_default();
    GdkRectangle geometry{0, 0, 1920, 1080};
    if (GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_screen_get_display(screen)))
        gdk_monitor_get_geometry(monitor, &geometry);
    headless::SetScreenSize(geometry.width, geometry.height);
    SetTrayPresenter(MakeGtkTrayPresenter());
    InstallDisplayClipboardReader();
    InstallGtkSaveFileChooser();  // save chooser
    std::lock_guard lock(S().mutex);
    auto queue = CurrentQueueLocked();
    queue->wakeHook = [] { g_main_context_wakeup(nullptr); };
    queue->waitHook = &Wait;
    Hooks().topLevelChanged = [](HWND hwnd) {
        std::lock_guard l(gBackend->mutex);
        gBackend->dirty.insert(hwnd);
        g_main_context_wakeup(nullptr);
    };
    Hooks().presented = [](HWND hwnd, const RECT& rect) {
        // Called for every primitive drawn on a window DC, from any thread: only the first rectangle
        // since the last Sync wakes the UI thread, later ones widen it.
        std::lock_guard l(gBackend->mutex);
        auto [it, fresh] = gBackend->damage.emplace(hwnd, rect);
        if (fresh)
            g_main_context_wakeup(nullptr);
        else
            UnionRect(&it->second, &it->second, &rect);
    };
    Hooks().cursorChanged = [](HCURSOR cursor) {
        std::lock_guard l(gBackend->mutex);
        gBackend->cursor = cursor;
        g_main_context_wakeup(nullptr);
    };
    return true;
}

bool IsDisplayBackendRunning() {
    return gBackend != nullptr;
}

bool IsMappedOnDisplay(HWND topLevel) {
    if (!gBackend) return false;
    const auto it = gBackend->shown.find(topLevel);
    return it != gBackend->shown.end() && it->second.mapped;
}

bool FlushDisplay() {
    if (!gBackend) return true;
    if (GetCurrentThreadId() != gBackend->thread) return false;
    Sync();
    ApplyCursor();
    // GTK draws queued areas at its frame clock's next paint; run the loop until it has drawn them all.
    if (FramesPending()) {
        bool timedOut = false;
        const guint timer = g_timeout_add(1000, StopWaiting, &timedOut);
        while (FramesPending() && !timedOut)
            g_main_context_iteration(nullptr, TRUE);
        if (!timedOut) g_source_remove(timer);
    }
    // A round trip: the X server has run every drawing request sent before it.
    gdk_display_sync(gdk_display_get_default());
    return !FramesPending();
}

bool SyncWithDisplay() {
    if (!gBackend) return true;
    if (GetCurrentThreadId() != gBackend->thread) return false;
    const bool shown = FlushDisplay();
    // The round trip read the events sent before its answer: hand them to the layer as a wait would.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    ApplyOutsideChanges();
    DeliverDropSiteEvents();
    Sync();
    return shown;
}

}  // namespace platform::ui

#else

namespace platform::ui {
bool StartDisplayBackend() {
    return false;
}
bool IsDisplayBackendRunning() {
    return false;
}
bool IsMappedOnDisplay(HWND) {
    return false;
}
bool FlushDisplay() {
    return true;
}
bool SyncWithDisplay() {
    return true;
}
}  // namespace platform::ui

#endif
