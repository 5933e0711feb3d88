// The messages the players send to their notify window (the play pane), with their fixed numbers.
#pragma once

#include "platform/base/Types.h"

// Posted by every player: wParam = position in ms (kPlayerPositionEnd at the end of the file), lParam = the
// frame duration in ms. (0, 0) when a frame source delivers nothing more or has length 0.
inline constexpr UINT WM_PLAYER_POSITION = 0xAFF5;
// Sent (PlayerSendTimeout): wParam 1 = the cloud stream has run dry (pause and wait), 0 = data is there
// again.
inline constexpr UINT WM_PLAYER_BUFFERING = 0xAFF3;
// Sent (PlayerSendTimeout) after a cloud seek: the pane resumes the player.
inline constexpr UINT WM_PLAYER_STREAM_SEEKED = 0xAFF4;

// wParam of WM_PLAYER_POSITION when the FFmpeg player reached the end of the file.
inline constexpr WPARAM kPlayerPositionEnd = 0xFFFFFFFF;
// The lParam the players post with a position when they know no better frame duration.
inline constexpr LPARAM kPlayerDefaultFrameMs = 40;
// How long a worker thread waits for the pane to take a sent player message.
inline constexpr UINT kPlayerSendTimeoutMs = 15000;

// Sends a player message from a worker thread the way every sender does: abort when the window hangs, block
// the sender, give up after kPlayerSendTimeoutMs. Nothing without a window.
void PlayerSendTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_PLAYER_POSITION (nothing without a window).
void PostPlayerPosition(HWND window, WPARAM positionMs, LPARAM frameMs);
