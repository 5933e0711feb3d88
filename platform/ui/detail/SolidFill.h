// Solid fills of colour pixels: the fast form of PATCOPY and R2_COPYPEN with a solid brush. Rows are filled a
// clip rectangle at a time instead of going through the per-pixel raster-operation path, with exactly the
// same result.
#pragma once

#include <cstdint>

#include "platform/ui/detail/Gdi.h"

namespace platform::ui::gdi {

// Sets every pixel of `area` (surface coordinates) within the DC's clip to `pixel` (0x00RRGGBB); 32-bit
// pixels get 0 in their X byte. False (nothing written) when the target is not a 24/32-bit colour surface:
// the caller then takes the per-pixel path.
bool FillSolid(const Dc& dc, const Region& area, std::uint32_t pixel);

}  // namespace platform::ui::gdi
