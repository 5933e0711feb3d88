// The tray presenter of the GTK backend: one GtkStatusIcon per icon, in the desktop's XEmbed notification
// area when it has one. A click posts the icon's callback message as a left or right button press.
#if __has_include(<gtk/gtk.h>)

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <utility>

#include "platform/ui/Tray.h"
#include "platform/ui/gtk/GtkTray.h"

namespace platform::ui {

namespace {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

struct StatusIcon {
    TrayIcon icon;
    GtkStatusIcon* widget = nullptr;
};

void Post(const TrayIcon& icon, LPARAM event) {
    if (icon.window && icon.callbackMessage) PostMessageA(icon.window, icon.callbackMessage, icon.id, event);
}

void OnActivate(GtkStatusIcon*, gpointer data) {
    Post(static_cast<StatusIcon*>(data)->icon, WM_LBUTTONDOWN);
}

void OnPopupMenu(GtkStatusIcon*, guint, guint, gpointer data) {
    Post(static_cast<StatusIcon*>(data)->icon, WM_RBUTTONDOWN);
}

class GtkTrayPresenter : public TrayPresenter {
  public:
    ~GtkTrayPresenter() override {
        for (auto& [key, entry] : m_icons)
            g_object_unref(entry->widget);
    }

    void Show(const TrayIcon& icon) override {
        auto& entry = m_icons[{icon.window, icon.id}];
        if (!entry) {
            entry = std::make_unique<StatusIcon>();
            entry->widget = gtk_status_icon_new_from_icon_name("image-x-generic");
            g_signal_connect(entry->widget, "activate", G_CALLBACK(OnActivate), entry.get());
            g_signal_connect(entry->widget, "popup-menu", G_CALLBACK(OnPopupMenu), entry.get());
        }
        entry->icon = icon;
        gtk_status_icon_set_tooltip_text(entry->widget, icon.tip.c_str());
        gtk_status_icon_set_visible(entry->widget, TRUE);
    }

    void Remove(HWND window, UINT id) override {
        const auto found = m_icons.find({window, id});
        if (found == m_icons.end()) return;
        gtk_status_icon_set_visible(found->second->widget, FALSE);
        g_object_unref(found->second->widget);
        m_icons.erase(found);
    }

    bool IsShown(HWND window, UINT id) override {
        const auto found = m_icons.find({window, id});
        return found != m_icons.end() && gtk_status_icon_is_embedded(found->second->widget);
    }

    // The status icon has no balloon of its own: the tip carries the text until the icon is clicked.
    void ShowBalloon(const TrayIcon& icon, const std::string& title, const std::string& text) override {
        const auto found = m_icons.find({icon.window, icon.id});
        if (found != m_icons.end())
            gtk_status_icon_set_tooltip_text(found->second->widget, (title + ": " + text).c_str());
    }

  private:
    std::map<std::pair<HWND, UINT>, std::unique_ptr<StatusIcon>> m_icons;
};

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

std::shared_ptr<TrayPresenter> MakeGtkTrayPresenter() {
    return std::make_shared<GtkTrayPresenter>();
}

}  // namespace platform::ui

#endif
