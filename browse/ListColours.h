// The colours of the browse lists' rows: the left view's tree list and the geotag window's location list
// draw alike.
#pragma once

#include "platform/base/Types.h"

inline constexpr COLORREF kListBackColour = RGB(240, 240, 240);
inline constexpr COLORREF kListSelectedColour = RGB(238, 227, 220);
inline constexpr COLORREF kListTextColour = RGB(54, 47, 45);
