// An HTML view inside a window of the layer: a web page shown over the host window's client area, and a
// synchronous script call into it. On screen it is a WebKitGTK view in the host's top-level GTK window; a
// view made while that window is not shown yet keeps what it was asked to load and becomes the WebKit view
// once the window is on screen. Without a display it is a stand-in that loads nothing and answers no call.
// Pages get no rights beyond the web's own: no file access, no plug-ins, and their dialogs never block.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/WinUser.h"

namespace platform::ui {

struct HtmlViewEvents {
    // The main document finished loading (true) or failed (false).
    std::function<void(bool loaded)> loadFinished;
    // An uncaught script error of the page: message, source and line.
    std::function<void(const std::string& message)> scriptError;
    // alert(), confirm() or prompt() of the page: the text; the dialog is answered at once (cancelled).
    std::function<void(const std::string& text)> dialog;
    // The main document started loading an address (asked by the program, a link or a script).
    std::function<void(const std::string& url)> loadStarted;
    // Whether going back or forward in the view's history is possible; told once the first document is
    // committed and then whenever either changes.
    std::function<void(bool canGoBack, bool canGoForward)> historyChanged;
    // The user asked for the context menu (right button), told after the page's own handlers ran; when set,
    // the view shows none of its own.
    std::function<void()> contextMenu;
};

class HtmlView {
  public:
    virtual ~HtmlView() = default;

    virtual void Navigate(const std::string& url) = 0;
    virtual std::string Url() const = 0;
    // Follows the host's client rectangle (call after the host moves or is resized) and its visibility.
    virtual void UpdatePlacement() = 0;
    // Runs the script in the page and waits for its value, handling the main loop, up to the deadline. The
    // value as JSON text ("null" for undefined); nothing when the script threw, the page is not there, or
    // the deadline passed.
    virtual std::optional<std::string> Evaluate(const std::string& script,
                                                std::chrono::milliseconds deadline) = 0;
    // True on screen (a real view, or one waiting for its window to be shown), false for the stand-in.
    virtual bool IsLive() const = 0;
    // The view's own pixels as a PNG file (on screen only); false when it cannot be taken in time.
    virtual bool SnapshotToPng(const std::string& path, std::chrono::milliseconds deadline) = 0;
};

// A view over host's client area: the WebKit view when host's top-level window is on screen, else the
// stand-in. UI thread only.
std::unique_ptr<HtmlView> CreateHtmlView(HWND host, HtmlViewEvents events);

}  // namespace platform::ui
