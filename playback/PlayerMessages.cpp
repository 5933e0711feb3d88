/*
 * Sending waits for the window's answer within the time limit and discards it, while posting
 * returns at once; neither tells the caller of a failure.
 */
#include "playback/PlayerMessages.h"

#include "platform/ui/WinUser.h"

void PlayerSendTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) return;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK, kPlayerSendTimeoutMs,
                        &result);
}

void PostPlayerPosition(HWND window, WPARAM positionMs, LPARAM frameMs) {
    if (window) PostMessageA(window, WM_PLAYER_POSITION, positionMs, frameMs);
}
