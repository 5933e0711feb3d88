/*
 * Keeps the installed video maker in an atomic pointer and calls it to make video objects.
 */
#include "media/items/VideoItemFactory.h"

#include <atomic>

namespace {

std::atomic<VideoItemFactory> g_videoItemFactory{nullptr};

}  // namespace

void RegisterVideoItemFactory(VideoItemFactory factory) {
    g_videoItemFactory = factory;
}

std::unique_ptr<CMediaObject> CreateVideoItem(const char* path) {
    // Loaded once, so the pointer tested is the pointer called even if another thread removes it.
    const VideoItemFactory factory = g_videoItemFactory.load();
    return factory ? factory(path) : nullptr;
}
