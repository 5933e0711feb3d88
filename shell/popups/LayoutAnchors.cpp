/*
 * Sets each group's anchors to the value they already have.
 */
#include "shell/popups/LayoutAnchors.h"

#include "shell/skin/SkinLayout.h"

void AnchorControlsToGroups(CSkinLayout& layout) {
    for (const auto& group : layout.Groups())
        group->SetAnchor(group->anchors);
}
