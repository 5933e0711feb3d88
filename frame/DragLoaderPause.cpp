/*
 * Applies the loader's pause rule to one request, or binds it to two callbacks for later requests.
 */
#include "frame/DragLoaderPause.h"

#include <utility>

bool PauseLoaderForDrag(bool pause, bool cloudLibraryShown,
                        const std::function<bool(bool pause)>& pauseLoader) {
    // A refused pause gives false without calling the loader.
    return (cloudLibraryShown || !pause) && pauseLoader(pause);
}

std::function<bool(bool pause)> CloudLibraryLoaderPause(std::function<bool()> cloudLibraryShown,
                                                        std::function<bool(bool pause)> pauseLoader) {
    return [shown = std::move(cloudLibraryShown), loader = std::move(pauseLoader)](bool pause) {
        return PauseLoaderForDrag(pause, shown(), loader);
    };
}
