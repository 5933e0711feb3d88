// When a drag pauses the grid's thumbnail loader: only in the cloud library, whose thumbnails come over the
// network; a resume always reaches the loader, whichever library shows by the time of the drop. The update
// check pauses the loader around its work by the same rule.
#pragma once

#include <functional>

// Pauses (pause true) or resumes the loader through pauseLoader when the rule lets it; true when the loader
// was paused or resumed (false: nothing to resume after the drag).
bool PauseLoaderForDrag(bool pause, bool cloudLibraryShown,
                        const std::function<bool(bool pause)>& pauseLoader);

// The rule as a function for one who pauses the loader and later resumes it (the update check): the library
// shown is read at each call.
std::function<bool(bool pause)> CloudLibraryLoaderPause(std::function<bool()> cloudLibraryShown,
                                                        std::function<bool(bool pause)> pauseLoader);
