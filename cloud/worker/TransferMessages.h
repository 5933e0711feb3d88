// The window messages by which the cloud workers report. All are posted, never sent, from a worker or pool
// thread; only WM_TRANSFER_ITEM_DONE and WM_DOWNLOAD_STARTED carry a task, posted with PostOwned so that a
// task whose window is gone is freed by the window layer.
#pragma once

#include "platform/ui/WinUser.h"

namespace cloud {

// Object transfers: (bytes just moved, 0), or before a repeat (0, bytes of this task to take back).
// Delete job, after each entry: (1 all of the medium's objects gone / 0, the delete entry).
inline constexpr UINT WM_TRANSFER_PROGRESS = 0xBFF0;
// Upload job: (0, 0) object transfers begin; (1, 0) the cloud library database upload begins.
inline constexpr UINT WM_TRANSFER_PHASE = 0xBFF1;
// End of a job unless stopped. Delete job: (entries deleted, entries); single PUT and HEAD: (1 / 0, 0).
inline constexpr UINT WM_TRANSFER_FINISHED = 0xBFF2;
// (0, finished download task, the receiver's), (1, 0) the medium was in the local cache, and from the media
// download worker (0, 0) when its thread ended by itself after an error.
inline constexpr UINT WM_TRANSFER_ITEM_DONE = 0xBFF3;
// Media download worker, once the header chunks are there: (0, the ".map" task, which stays the worker's).
inline constexpr UINT WM_DOWNLOAD_STARTED = 0xBFF4;

}  // namespace cloud
