// The HTML view on screen: a WebKitGTK view in the overlay of the host's top-level GTK window, placed over
// the host's client area. The view follows the host as the layer has it: a host hidden itself or through an
// ancestor hides the page, a host moved into another top-level window takes the page into that window once
// it is on screen. Script calls wait in iterations of the GLib main context, which is the UI thread's
// message loop too, so the page's own work (and the layer's messages) go on while the caller waits.
#include "platform/ui/HtmlView.h"
#include "platform/ui/detail/HtmlViewStandIn.h"

#if __has_include(<webkit2/webkit2.h>) && __has_include(<gtk/gtk.h>)
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/ui/Backend.h"
#include "platform/ui/gtk/GtkHost.h"

namespace platform::ui {
namespace {

// Reports uncaught errors of every page to the view (not to the page's own handlers).
constexpr const char* kErrorReporter =
    "window.addEventListener('error', function (e) {"
    "  window.webkit.messageHandlers.vistrelleScriptError.postMessage("
    "    String(e.message) + ' (' + String(e.filename) + ':' + String(e.lineno) + ')');"
    "});";

// Tells the view of a context menu request once the page's own handlers ran, instead of the browser's
// menu; only in views whose owner takes such requests.
constexpr const char* kContextMenuReporter =
    "window.addEventListener('contextmenu', function (e) {"
    "  e.preventDefault();"
    "  window.webkit.messageHandlers.vistrelleContextMenu.postMessage(0);"
    "});";

// One script call; shared by the waiting caller and WebKit's callback, which may come after the caller
// gave up.
struct PendingCall {
    bool done = false;
    std::optional<std::string> json;
};

template <class Done>
bool IterateUntil(const Done& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
    return true;
}

class WebKitHtmlView : public HtmlView {
  public:
    WebKitHtmlView(HWND host, GtkWidget* overlay, HtmlViewEvents events)
        : host(host), overlay(overlay), events(std::move(events)) {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        webkit_user_content_manager_add_script(
            content, webkit_user_script_new(kErrorReporter, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
        webkit_user_content_manager_register_script_message_handler(content, "vistrelleScriptError");
        g_signal_connect(content, "script-message-received::vistrelleScriptError", G_CALLBACK(OnScriptError),
                         this);
        if (this->events.contextMenu) {
            webkit_user_content_manager_add_script(
                content,
                webkit_user_script_new(kContextMenuReporter, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
            webkit_user_content_manager_register_script_message_handler(content, "vistrelleContextMenu");
            g_signal_connect(content, "script-message-received::vistrelleContextMenu",
                             G_CALLBACK(OnContextMenu), this);
        }
        view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
        g_object_unref(content);
        WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
        g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), this);
        // The pointer over the page is the program's cursor too (popups open beside it).
        gtk_widget_add_events(view, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
        g_signal_connect(view, "motion-notify-event", G_CALLBACK(OnPointer), this);
        g_signal_connect(view, "button-press-event", G_CALLBACK(OnPointer), this);
        // Placed by its four margins in the overlay, so it takes exactly the host's rectangle whatever size
        // the page would like.
        gtk_widget_set_halign(view, GTK_ALIGN_FILL);
        gtk_widget_set_valign(view, GTK_ALIGN_FILL);
        // Only the placement shows the page: the backend shows a top-level window with all its widgets.
        gtk_widget_set_no_show_all(view, TRUE);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), view);
        UpdatePlacement();
        // The layer tells a window nothing when an ancestor hides or moves, nor when the top-level window
        // of a re-parented host reaches the screen: the view looks again on the main loop.
        follow = g_timeout_add(kFollowMilliseconds, OnFollow, this);
    }

    ~WebKitHtmlView() override {
        g_source_remove(follow);
        g_signal_handlers_disconnect_by_data(view, this);
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
        g_signal_handlers_disconnect_by_data(content, this);
        gtk_widget_destroy(view);
    }

    void Navigate(const std::string& url) override {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    }

    std::string Url() const override {
        const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
        return uri ? uri : "";
    }

    void UpdatePlacement() override {
        const Placement wanted = PlacementOfHost();
        if (wanted == placed) return;
        placed = wanted;
        // Hidden too, the view leaves a window the host left: that window may go, and its widgets with it.
        if (wanted.overlay) MoveToOverlay(wanted.overlay);
        if (!wanted.visible) {
            gtk_widget_set_visible(view, FALSE);
            return;
        }
        gtk_widget_set_margin_start(view, std::max(0, wanted.left));
        gtk_widget_set_margin_top(view, std::max(0, wanted.top));
        gtk_widget_set_margin_end(view, std::max(0, wanted.rootWidth - wanted.left - wanted.width));
        gtk_widget_set_margin_bottom(view, std::max(0, wanted.rootHeight - wanted.top - wanted.height));
        gtk_widget_set_size_request(view, wanted.width, wanted.height);
        gtk_widget_set_visible(view, TRUE);
    }

    std::optional<std::string> Evaluate(const std::string& script,
                                        std::chrono::milliseconds deadline) override {
        auto* call = new std::shared_ptr<PendingCall>(std::make_shared<PendingCall>());
        const std::shared_ptr<PendingCall> pending = *call;
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                            OnEvaluated, call);
        if (!IterateUntil([&] { return pending->done; }, deadline)) {
            return std::nullopt;
        }
        return pending->json;
    }

    bool IsLive() const override { return true; }

    bool SnapshotToPng(const std::string& path, std::chrono::milliseconds deadline) override {
        struct Shot {
            bool done = false;
            cairo_surface_t* surface = nullptr;
        };
        auto* holder = new std::shared_ptr<Shot>(std::make_shared<Shot>());
        const std::shared_ptr<Shot> shot = *holder;
        webkit_web_view_get_snapshot(
            WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<Shot>> owner(static_cast<std::shared_ptr<Shot>*>(data));
                (*owner)->surface =
                    webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                (*owner)->done = true;
            },
            holder);
        if (!IterateUntil([&] { return shot->done; }, deadline) || !shot->surface) {
            return false;
        }
        const bool written = cairo_surface_write_to_png(shot->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(shot->surface);
        shot->surface = nullptr;
        return written;
    }

  private:
    static constexpr guint kFollowMilliseconds = 40;

    // Where the page goes: the host's client area in its top-level window's overlay.
    struct Placement {
        GtkWidget* overlay = nullptr;
        int left = 0, top = 0, width = 0, height = 0, rootWidth = 0, rootHeight = 0;
        bool visible = false;
        bool operator==(const Placement&) const = default;
    };

    // Shown only while the host and all its ancestors are visible and its top-level window is on screen
    // (before that the page would sit over another window).
    Placement PlacementOfHost() const {
        Placement p;
        if (!IsWindow(host)) return p;
        const HWND root = GetAncestor(host, GA_ROOT);
        p.overlay = GtkOverlayOf(root);
        p.visible = p.overlay && IsWindowVisible(host);
        if (!p.visible) return p;
        POINT hostOrigin{0, 0};
        POINT rootOrigin{0, 0};
        ClientToScreen(host, &hostOrigin);
        ClientToScreen(root, &rootOrigin);
        RECT client{};
        GetClientRect(host, &client);
        RECT rootClient{};
        GetClientRect(root, &rootClient);
        p.left = hostOrigin.x - rootOrigin.x;
        p.top = hostOrigin.y - rootOrigin.y;
        p.width = client.right - client.left;
        p.height = client.bottom - client.top;
        p.rootWidth = rootClient.right;
        p.rootHeight = rootClient.bottom;
        return p;
    }

    // A host moved under another top-level window (a page lent to a popup) takes the view into that
    // window's overlay; the page keeps running.
    void MoveToOverlay(GtkWidget* target) {
        if (target == overlay) return;
        g_object_ref(view);
        gtk_container_remove(GTK_CONTAINER(overlay), view);
        gtk_overlay_add_overlay(GTK_OVERLAY(target), view);
        g_object_unref(view);
        overlay = target;
    }

    static gboolean OnFollow(gpointer self) {
        static_cast<WebKitHtmlView*>(self)->UpdatePlacement();
        return G_SOURCE_CONTINUE;
    }

    static void OnEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<PendingCall>> owner(static_cast<std::shared_ptr<PendingCall>*>(data));
        PendingCall& call = **owner;
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
            if (jsc_value_is_undefined(value)) {
                call.json = "null";
            } else if (char* json = jsc_value_to_json(value, 0)) {
                call.json = json;
                g_free(json);
            }
            g_object_unref(value);
        }
        if (error) {
            g_error_free(error);
        }
        call.done = true;
    }

    static void OnLoadChanged(WebKitWebView* webView, WebKitLoadEvent event, gpointer self) {
        auto* view = static_cast<WebKitHtmlView*>(self);
        if (event == WEBKIT_LOAD_STARTED) {
            view->failed = false;
            if (view->events.loadStarted) view->events.loadStarted(view->Url());
        }
        if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
            view->ReportHistory(webkit_web_view_can_go_back(webView),
                                webkit_web_view_can_go_forward(webView));
        }
        if (event == WEBKIT_LOAD_FINISHED && !view->failed && view->events.loadFinished) {
            view->events.loadFinished(true);
        }
    }

    void ReportHistory(bool back, bool forward) {
        const std::pair<bool, bool> state{back, forward};
        if (reportedHistory == state) return;
        reportedHistory = state;
        if (events.historyChanged) events.historyChanged(back, forward);
    }

    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
        auto* view = static_cast<WebKitHtmlView*>(self);
        view->failed = true;
        if (view->events.loadFinished) {
            view->events.loadFinished(false);
        }
        return FALSE;
    }

    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
        auto* view = static_cast<WebKitHtmlView*>(self);
        if (view->events.dialog) {
            view->events.dialog(webkit_script_dialog_get_message(dialog));
        }
        return TRUE;  // handled: nothing is shown, nothing waits
    }

    static void OnContextMenu(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
        auto* view = static_cast<WebKitHtmlView*>(self);
        if (view->events.contextMenu) {
            view->events.contextMenu();
        }
    }

    static gboolean OnPointer(GtkWidget*, GdkEvent* event, gpointer) {
        gdouble x = 0;
        gdouble y = 0;
        if (gdk_event_get_root_coords(event, &x, &y)) {
            SetCursorPos(static_cast<int>(x), static_cast<int>(y));
        }
        return FALSE;
    }

    static void OnScriptError(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
        auto* view = static_cast<WebKitHtmlView*>(self);
        if (!view->events.scriptError) {
            return;
        }
        char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
        view->events.scriptError(text ? text : "");
        g_free(text);
    }

    HWND host;
    GtkWidget* overlay;
    GtkWidget* view = nullptr;
    HtmlViewEvents events;
    Placement placed;
    guint follow = 0;
    bool failed = false;
    std::optional<std::pair<bool, bool>> reportedHistory;
};

// A view whose host window is not on screen yet (a popup's page is made while the popup is being created):
// it keeps the address it was sent to and makes the WebKit view as soon as the top-level window is shown,
// looking for it on the main loop until the host is gone.
class PendingHtmlView : public HtmlView {
  public:
    PendingHtmlView(HWND host, HtmlViewEvents events) : host(host), events(std::move(events)) {
        poll = g_timeout_add(kPollMilliseconds, OnPoll, this);
    }

    ~PendingHtmlView() override { StopPolling(); }

    void Navigate(const std::string& url) override {
        if (Attach()) {
            real->Navigate(url);
        } else {
            pendingUrl = url;
        }
    }

    std::string Url() const override { return real ? real->Url() : pendingUrl; }

    void UpdatePlacement() override {
        if (Attach()) real->UpdatePlacement();
    }

    std::optional<std::string> Evaluate(const std::string& script,
                                        std::chrono::milliseconds deadline) override {
        if (!Attach()) return std::nullopt;
        return real->Evaluate(script, deadline);
    }

    bool IsLive() const override { return true; }

    bool SnapshotToPng(const std::string& path, std::chrono::milliseconds deadline) override {
        return Attach() && real->SnapshotToPng(path, deadline);
    }

  private:
    static constexpr guint kPollMilliseconds = 25;

    // The WebKit view once the host's top-level window is on screen; false while it is not.
    bool Attach() {
        if (real) return true;
        if (!IsWindow(host)) return false;
        GtkWidget* overlay = GtkOverlayOf(GetAncestor(host, GA_ROOT));
        if (!overlay) return false;
        StopPolling();
        real = std::make_unique<WebKitHtmlView>(host, overlay, std::move(events));
        if (!pendingUrl.empty()) real->Navigate(pendingUrl);
        pendingUrl.clear();
        return true;
    }

    static gboolean OnPoll(gpointer self) {
        auto* view = static_cast<PendingHtmlView*>(self);
        const guint source = view->poll;
        view->poll = 0;  // this source ends here unless it goes on
        if (view->Attach() || !IsWindow(view->host)) return G_SOURCE_REMOVE;
        view->poll = source;
        return G_SOURCE_CONTINUE;
    }

    void StopPolling() {
        if (poll != 0) g_source_remove(poll);
        poll = 0;
    }

    HWND host;
    HtmlViewEvents events;
    std::string pendingUrl;
    std::unique_ptr<WebKitHtmlView> real;
    guint poll = 0;
};

}  // namespace

std::unique_ptr<HtmlView> CreateHtmlView(HWND host, HtmlViewEvents events) {
    if (GtkWidget* overlay = GtkOverlayOf(GetAncestor(host, GA_ROOT))) {
        return std::make_unique<WebKitHtmlView>(host, overlay, std::move(events));
    }
    if (IsDisplayBackendRunning()) return std::make_unique<PendingHtmlView>(host, std::move(events));
    return detail::MakeStandInHtmlView(host);
}

}  // namespace platform::ui

#else

namespace platform::ui {
std::unique_ptr<HtmlView> CreateHtmlView(HWND host, HtmlViewEvents) {
    return detail::MakeStandInHtmlView(host);
}
}  // namespace platform::ui

#endif
