// The HTML view without a display: remembers where it was sent and answers no script call.
#pragma once

#include <memory>

#include "platform/ui/HtmlView.h"

namespace platform::ui::detail {

std::unique_ptr<HtmlView> MakeStandInHtmlView(HWND host);

}  // namespace platform::ui::detail
