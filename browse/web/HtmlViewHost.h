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
    // host: the window the view covers; owner: the window told of script errors; loaded: told when the main
    // document finished loading (true) or failed. UI thread only.
    HtmlViewHost(HWND host, HWND owner, std::function<void(bool)> onLoad = {});

    void Navigate(const std::string& url) { view->Navigate(url); }
    void UpdatePlacement() { view->UpdatePlacement(); }
    bool IsLoaded() const { return loaded; }
    int DialogCount() const { return dialogs; }
    platform::ui::HtmlView& View() { return *view; }
    ScriptBridge& Bridge() { return bridge; }

  private:
    HWND owner;
    std::function<void(bool)> onLoaded;
    bool loaded = false;
    int dialogs = 0;
    std::unique_ptr<platform::ui::HtmlView> view;
    ScriptBridge bridge;
};
