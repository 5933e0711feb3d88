/*
 * Records tray icons by window and id and passes changes on to a replaceable presenter that does
 * the displaying. Icons can be added before a presenter is installed; installing one replays the
 * recorded icons to it. The public functions share one mutex and call the presenter while holding
 * it, so a presenter must not call back into them from those calls.
 */
#include "platform/ui/Tray.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/base/Text.h"

namespace platform::ui {

namespace {

struct TrayState {
    std::mutex lock;
    std::shared_ptr<TrayPresenter> presenter;
    std::map<std::pair<HWND, UINT>, TrayIcon> icons;
};

TrayState& State() {
    static TrayState state;
    return state;
}

std::string Cut(const std::string& text, size_t bytes) {
    return text.substr(0, platform::Utf8PrefixLength(text, bytes));
}

}  // namespace

void SetTrayPresenter(std::shared_ptr<TrayPresenter> presenter) {
    TrayState& s = State();
    std::lock_guard guard(s.lock);
    s.presenter = std::move(presenter);
    if (s.presenter)
        for (const auto& [key, icon] : s.icons)
            s.presenter->Show(icon);
}

bool AddTrayIcon(const TrayIcon& icon) {
    TrayState& s = State();
    std::lock_guard guard(s.lock);
    // operator[] creates the entry or finds the old one, so adding the same window and id again
    // replaces the icon.
    TrayIcon& kept = s.icons[{icon.window, icon.id}];
    kept = icon;
    kept.tip = Cut(icon.tip, 127);
    // False here means not shown yet; the icon stays recorded for a later presenter.
    if (!s.presenter) return false;
    s.presenter->Show(kept);
    return s.presenter->IsShown(icon.window, icon.id);
}

bool DeleteTrayIcon(HWND window, UINT id) {
    TrayState& s = State();
    std::lock_guard guard(s.lock);
    if (s.icons.erase({window, id}) == 0) return false;
    if (s.presenter) s.presenter->Remove(window, id);
    return true;
}

bool ShowTrayBalloon(HWND window, UINT id, const std::string& title, const std::string& text) {
    TrayState& s = State();
    std::lock_guard guard(s.lock);
    const auto found = s.icons.find({window, id});
    if (found == s.icons.end()) return false;
    if (s.presenter) s.presenter->ShowBalloon(found->second, Cut(title, 63), Cut(text, 255));
    return true;
}

bool TrayIconShown(HWND window, UINT id) {
    TrayState& s = State();
    std::lock_guard guard(s.lock);
    const auto found = s.icons.find({window, id});
    return found != s.icons.end() && s.presenter && s.presenter->IsShown(window, id);
}

}  // namespace platform::ui
