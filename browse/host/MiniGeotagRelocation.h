// The earth pane's relocation of a place in the mini geotag pane.
#pragma once

class IGeotagPopupHost;

// Gives the earth pane its relocation runner: the mini geotag pane on the place node, left of the cursor,
// over the host's frame.
void InstallMiniGeotagRelocation(IGeotagPopupHost& host);
