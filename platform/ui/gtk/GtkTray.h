// The GTK backend's tray presenter (GtkStatusIcon in the desktop's XEmbed notification area).
#pragma once

#include <memory>

#include "platform/ui/Tray.h"

namespace platform::ui {

std::shared_ptr<TrayPresenter> MakeGtkTrayPresenter();

}  // namespace platform::ui
