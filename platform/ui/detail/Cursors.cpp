// Cursors made from AND and XOR planes (CreateCursor), and the shape the display shows while the cursor is
// hidden.
#include <vector>

#include "platform/ui/detail/Internal.h"

using namespace platform::ui::detail;

HCURSOR CreateCursor(HINSTANCE, int xHotspot, int yHotspot, int width, int height, const void* andPlane,
                     const void* xorPlane) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andPlane || !xorPlane) return nullptr;
    // Monochrome rows are padded to 16 bits; the icon keeps the AND mask above the XOR mask in one bitmap.
    const size_t rowBytes = static_cast<size_t>((width + 15) / 16 * 2);
    const size_t planeBytes = rowBytes * static_cast<size_t>(height);
    std::vector<unsigned char> both(planeBytes * 2);
    std::copy_n(static_cast<const unsigned char*>(andPlane), planeBytes, both.begin());
    std::copy_n(static_cast<const unsigned char*>(xorPlane), planeBytes,
                both.begin() + static_cast<long>(planeBytes));
    HBITMAP mask = CreateBitmap(width, height * 2, 1, 1, both.data());
    if (!mask) return nullptr;
    ICONINFO info{FALSE, static_cast<DWORD>(xHotspot), static_cast<DWORD>(yHotspot), mask, nullptr};
    HICON cursor = CreateIconIndirect(&info);
    DeleteObject(mask);
    return cursor;
}

namespace platform::ui::detail {

HCURSOR HiddenCursorShape() {
    return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(1));
}

}  // namespace platform::ui::detail
