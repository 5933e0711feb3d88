#include "frame/DragLoaderPause.h"

bool PauseLoaderForDrag(bool pause, bool cloudLibraryShown,
                        const std::function<bool(bool pause)>& pauseLoader) {
    return (cloudLibraryShown || !pause) && pauseLoader(pause);
}
