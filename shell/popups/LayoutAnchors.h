// A layout's controls follow their group's right and bottom anchors only once the group's anchor is set
// again; windows made at a size other than the skin's design size do that after creating their controls,
// then place them for their size.
#pragma once

class CSkinLayout;

void AnchorControlsToGroups(CSkinLayout& layout);
