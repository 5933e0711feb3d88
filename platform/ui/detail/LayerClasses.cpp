// Window classes the layer uses for windows of its own (menus, the drag tracker, the drag image).
#include "platform/ui/detail/Internal.h"

namespace platform::ui::detail {

void RegisterLayerClass(const char* name, WNDPROC procedure, UINT style, HCURSOR cursor) {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, name, &existing)) return;
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

}  // namespace platform::ui::detail
