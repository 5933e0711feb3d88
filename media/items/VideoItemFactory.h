// The maker of video media objects. The video item lives with the players, above media, so media only keeps
// this registration point: the program installs the players' maker once at start (RegisterVideoItems in
// playback/VideoItem.h) by an explicit call, as a static registrar in a static library could be dropped by
// the linker.
#pragma once

#include <memory>

#include "media/items/MediaObject.h"

using VideoItemFactory = std::unique_ptr<CMediaObject> (*)(const char* path);

// Installs the maker (null removes it). Safe to call while other threads make media objects.
void RegisterVideoItemFactory(VideoItemFactory factory);

// A video media object on the path from the installed maker; null while none is installed (a program without
// the players imports no video).
std::unique_ptr<CMediaObject> CreateVideoItem(const char* path);
