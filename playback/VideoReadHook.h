// The hook through which the cloud streaming of the play pane sees every read the player's input makes on
// a file that is still downloading. Each open of the video source reads through its own byte reader, so
// the hook applies to the player's input only, never to an import reading another file.
#pragma once

#include <cstdint>
#include <functional>

// Called before each read of `size` bytes at `position`; it may block until those bytes have arrived.
// false: the read ends with end of data (streaming stopped).
using VideoReadHook = std::function<bool(int64_t position, int64_t size)>;

// Called after each read that returned bytes, with where it began and how many bytes it gave: the video
// parse records an open's reads through it. It belongs to the one open it was given to.
using VideoReadRecorder = std::function<void(int64_t position, int32_t bytes)>;
