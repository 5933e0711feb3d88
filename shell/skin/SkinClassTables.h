// The class tables of the skinned windows: which elements of a container each window takes, with their
// control ids and tooltip strings. Each table ends with an entry whose name is empty.
#pragma once

#include <vector>

#include "shell/skin/SkinLayout.h"

// Container "main": main frame.
extern const SkinElementClass kMainFrameClasses[];
// Container "main": search pane of the main frame.
extern const SkinElementClass kSearchPaneClasses[];
// Containers "main, geotag": splitter of the main frame and of the geotag window.
extern const SkinElementClass kSplitterClasses[];
// Container "attachtotag": attach-tag popup.
extern const SkinElementClass kAttachTagClasses[];
// Container "markerbrowser": marker browser of the earth pane.
extern const SkinElementClass kMarkerBrowserClasses[];
// Container "minimapview": mini map view.
extern const SkinElementClass kMiniMapViewClasses[];
// Container "volumectrl": volume control of the play pane.
extern const SkinElementClass kVolumeControlClasses[];
// Container "updatetips": parse-video, update tips and patch download windows.
extern const SkinElementClass kUpdateTipsClasses[];
// Container "VideoPlayer": play pane.
extern const SkinElementClass kPlayPaneClasses[];
// Container "imgedit": image edit pane.
extern const SkinElementClass kImageEditPaneClasses[];
// Container "editor": image editor tool panel.
extern const SkinElementClass kImageEditorClasses[];
// Container "ImportTips": import tips window.
extern const SkinElementClass kImportTipsClasses[];
// Container "webmediabrowser": web media browser.
extern const SkinElementClass kWebMediaBrowserClasses[];
// Container "MediaBrowser": media browser scroll pane.
extern const SkinElementClass kMediaBrowserClasses[];
// Container "earthview": earth pane of the earth split view.
extern const SkinElementClass kEarthViewClasses[];
// Container "SingleBrowser": single-media view host.
extern const SkinElementClass kSingleBrowserClasses[];
// Containers "earthview, SingleBrowser": vertical splitter of the split views.
extern const SkinElementClass kViewSplitVClasses[];
// Containers "earthview, SingleBrowser": horizontal splitter of the split views.
extern const SkinElementClass kViewSplitHClasses[];
// Container "minigeotag": mini geotag pane.
extern const SkinElementClass kMiniGeotagClasses[];
// Container "geotag": geotag window.
extern const SkinElementClass kGeotagClasses[];
// Container "pageview": page view popup.
extern const SkinElementClass kPageViewClasses[];
// Container "login": login window.
extern const SkinElementClass kLoginClasses[];
// Container "register": register window.
extern const SkinElementClass kRegisterClasses[];
// Container "progresstips": transfer progress windows.
extern const SkinElementClass kProgressTipsClasses[];
// Container "messagebox": skinned message box.
extern const SkinElementClass kMessageBoxClasses[];
// Container "mediatags": related-tags pane.
extern const SkinElementClass kMediaTagsClasses[];

// Which windows read which container: every container of the skin set with the class tables of the windows
// built over it (shared containers are read by more than one table).
struct SkinContainerTables {
    const char* container;
    std::vector<const SkinElementClass*> tables;
};
const std::vector<SkinContainerTables>& AllSkinContainerTables();
