#include "platform/ui/Tray.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/base/Text.h"

namespace platform::ui {

namespace {

struct TrayEntry {
    TrayIcon icon;
    bool shown = false;
};

struct TrayState {
    std::mutex lock;
    std::shared_ptr<TrayPresenter> presenter;
    std::map<std::pair<HWND, UINT>, TrayEntry> icons;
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
    for (auto& [key, entry] : s.icons)
        entry.shown = s.presenter && s.presenter->Show(entry.icon);
}

bool AddTrayIcon(const TrayIcon& icon) {
    TrayState& s = State();
    std::lock_guard guard(s.lock);
    TrayEntry& entry = s.icons[{icon.window, icon.id}];
    entry.icon = icon;
    entry.icon.tip = Cut(icon.tip, 127);
    entry.shown = s.presenter && s.presenter->Show(entry.icon);
    return entry.shown;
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
    if (s.presenter) s.presenter->ShowBalloon(found->second.icon, Cut(title, 63), Cut(text, 255));
    return true;
}

bool TrayIconShown(HWND window, UINT id) {
    TrayState& s = State();
    std::lock_guard guard(s.lock);
    const auto found = s.icons.find({window, id});
    return found != s.icons.end() && found->second.shown;
}

}  // namespace platform::ui
