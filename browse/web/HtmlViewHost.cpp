/*
 * Turns what the HTML view reports into the owner's callbacks and messages, keeping the load
 * result and a count of dialogs.
 */
#include "browse/web/HtmlViewHost.h"

#include "browse/web/WebMessages.h"

// Members initialize in the order the class declares them: ViewEvents reads pageEvents, and the
// bridge refers to the finished view, so both must stay declared after what they use.
HtmlViewHost::HtmlViewHost(HWND host, HWND owner, PageEvents events, const ViewMaker& makeView)
    : owner(owner), pageEvents(std::move(events)), view(makeView(host, ViewEvents())), bridge(*view) {}

platform::ui::HtmlViewEvents HtmlViewHost::ViewEvents() {
    platform::ui::HtmlViewEvents events;
    events.loadFinished = [this](bool ok) {
        loaded = ok;
        if (pageEvents.loaded) pageEvents.loaded(ok);
    };
    events.scriptError = [this](const std::string&) {
        if (IsWindow(owner)) PostMessageA(owner, WM_MAP_FAILED, 1, 0);
    };
    events.dialog = [this](const std::string&) { ++dialogs; };
    events.loadStarted = [this](const std::string& url) {
        if (pageEvents.started) pageEvents.started(url);
    };
    events.historyChanged = [this](bool back, bool forward) {
        if (pageEvents.history) pageEvents.history(back, forward);
    };
    if (pageEvents.contextMenu) events.contextMenu = pageEvents.contextMenu;
    return events;
}
