// The right-click menu of the video window: the media commands of the thumbnail grid for the medium being
// played. The cloud library offers only the commands that apply to a stored cloud medium.
#pragma once

#include "shell/skin/SkinMenu.h"

// Media command ids the video window forwards to the grid.
inline constexpr UINT kMediaCommandFirst = 6000;
inline constexpr UINT kMediaCommandLast = 6050;

SkinMenuItems BuildVideoMenuItems(bool cloudLibrary);
