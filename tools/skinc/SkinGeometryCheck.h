// Compile-time check of a skin source's geometry against how the layout places and paints it: a group
// stretched along an axis must not also follow the window's edge on that axis (it would be painted past it),
// children lie on their group's picture, a child follows its group's right and bottom anchors, and pictures
// have their element's size. Faults are reported as warnings.
#pragma once

#include <vector>

#include "SkinClassCheck.h"
#include "SkinSource.h"

namespace skinc {

std::vector<SkinWarning> CheckGeometry(const SkinSource& source);

}  // namespace skinc
