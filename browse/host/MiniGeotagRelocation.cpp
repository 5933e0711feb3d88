/*
 * Hooks the mini geotag pane into the earth pane as a runner that reduces the pane's result to 1,
 * 0 or -1.
 */
#include "browse/host/MiniGeotagRelocation.h"

#include "browse/geo/MiniGeotagPane.h"
#include "browse/host/EarthPane.h"

void InstallMiniGeotagRelocation(IGeotagPopupHost& host) {
    // The runner keeps a reference to host, which must therefore outlive it.
    CEarthPane::SetMiniGeotagRunner([&host](CTagTree* node, CWnd*) {
        CMiniGeotagPane pane(host, node);
        const int result = RunMiniGeotagPane(nullptr, pane);
        return result == 1 ? 1 : result == CMiniGeotagPane::kSavedUnchanged ? 0 : -1;
    });
}
