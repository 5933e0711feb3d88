// Icons and cursors added to image lists: the picture composed over white, since a drag image shows its
// whole rectangle.
#include <algorithm>
#include <vector>

#include "platform/ui/ImageList.h"
#include "platform/ui/detail/Internal.h"

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    int width = 0, height = 0;
    platform::ui::detail::CursorPicture picture;
    if (index != -1 || !ImageList_GetIconSize(list, &width, &height) ||
        !platform::ui::detail::GetCursorPicture(icon, &picture))
        return -1;
    // B, G, R, X pixels of the list's size; the icon's corner at the image's corner, white around it.
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
    for (int y = 0; y < std::min(height, picture.height); ++y)
        for (int x = 0; x < std::min(width, picture.width); ++x) {
            const std::uint8_t* from = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            std::uint8_t* to = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c)
                to[2 - c] = static_cast<std::uint8_t>((from[c] * from[3] + 0xFF * (0xFF - from[3])) / 0xFF);
            to[3] = 0;
        }
    HBITMAP image = CreateBitmap(width, height, 1, 32, pixels.data());
    if (!image) return -1;
    const int added = ImageList_Add(list, image, nullptr);
    DeleteObject(image);
    return added;
}
