#include "browse/web/HtmlViewHost.h"

#include "browse/web/WebMessages.h"

HtmlViewHost::HtmlViewHost(HWND host, HWND owner, std::function<void(bool)> onLoad)
    : owner(owner),
      onLoaded(std::move(onLoad)),
      view(platform::ui::CreateHtmlView(
          host, platform::ui::HtmlViewEvents{[this](bool ok) {
                                                 loaded = ok;
                                                 if (onLoaded) onLoaded(ok);
                                             },
                                             [this](const std::string&) {
                                                 if (IsWindow(this->owner)) {
                                                     PostMessageA(this->owner, WM_MAP_FAILED, 1, 0);
                                                 }
                                             },
                                             [this](const std::string&) { ++dialogs; }})),
      bridge(*view) {}
