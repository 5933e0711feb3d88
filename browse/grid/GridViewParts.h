// What the grid view's source files share: the surfaces it makes and the settings it writes.
#pragma once

#include <memory>

#include "media/display/DDrawDisplay.h"

namespace gridview {

// The block as the RGB surface it is, or null (the block is freed then).
template <class Block>
std::unique_ptr<CDIBSurface> AsSurface(std::unique_ptr<Block> block) {
    auto* surface = dynamic_cast<CDIBSurface*>(block.get());
    if (!surface) return nullptr;
    block.release();
    return std::unique_ptr<CDIBSurface>(surface);
}

// Main.ini's ThumbSize, for the local library; nothing without the application's settings (tests).
void StoreThumbSizeSetting(int size);

}  // namespace gridview
