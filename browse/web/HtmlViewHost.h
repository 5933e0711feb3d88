// Hosts a map page in a window: the HTML view over the window's client area, its script bridge, and what
// the page does on its own reaching the owner: a script error posts WM_MAP_FAILED (wParam 1) to the owner,
// a page dialog is answered at once and only counted.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browse/web/ScriptBridge.h"
#include "platform/ui/HtmlView.h"

class HtmlViewHost {
  public:
    // Makes the host's HTML view (tests hand in a fake script host); the platform's view by default.
    using ViewMaker = std::function<std::unique_ptr<platform::ui::HtmlView>(
        HWND host, platform::ui::HtmlViewEvents events)>;

    // What the page's own navigation tells the window that shows it.
    struct PageEvents {
        // The main document finished loading (true) or failed.
        std::function<void(bool)> loaded;
        // The main document started loading the address.
        std::function<void(const std::string&)> started;
        // Whether back and forward are possible.
        std::function<void(bool canGoBack, bool canGoForward)> history;
        // The user asked for the context menu over the page (none: the view's own menu).
        std::function<void()> contextMenu;
    };

    // host: the window the view covers; owner: the window told of script errors. UI thread only.
    HtmlViewHost(HWND host, HWND owner, PageEvents events = {},
                 const ViewMaker& makeView = &platform::ui::CreateHtmlView);

    void Navigate(const std::string& url) { view->Navigate(url); }
    void UpdatePlacement() { view->UpdatePlacement(); }
    bool IsLoaded() const { return loaded; }
    int DialogCount() const { return dialogs; }
    platform::ui::HtmlView& View() { return *view; }
    CScriptBridge& Bridge() { return bridge; }

  private:
    platform::ui::HtmlViewEvents ViewEvents();

    HWND owner;
    PageEvents pageEvents;
    bool loaded = false;
    int dialogs = 0;
    std::unique_ptr<platform::ui::HtmlView> view;
    CScriptBridge bridge;
};
