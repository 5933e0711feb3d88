// The headless screen: a virtual display of a chosen size on which the window layer runs without any
// display server. Tests and tools feed it mouse and keyboard input as a user would and read back the
// pixels of any window or of the whole screen, optionally as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/WinUser.h"

namespace platform::ui::headless {

void SetScreenSize(int width, int height);

// Input at screen coordinates. Messages are queued to the window under the pointer (or the capture
// window, the focus window for keys) exactly as the display backend would queue them.
void MoveMouse(int x, int y);
void PressButton(UINT downMessage, int x, int y);  // WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN
// A press the display server stamped at `serverTimeMs` (its own clock): two presses are a double click by
// when they happened, not by when a busy program got round to reading them.
void PressButtonAt(UINT downMessage, int x, int y, std::uint32_t serverTimeMs);
void ReleaseButton(UINT upMessage, int x, int y);  // WM_LBUTTONUP, WM_RBUTTONUP or WM_MBUTTONUP
void Click(int x, int y);
void TurnWheel(int delta, int x, int y);
void PressKey(UINT virtualKey);
void ReleaseKey(UINT virtualKey);
void TypeChar(char ch);
// A key whose character the display already produced (keyboard layouts, input methods): WM_KEYDOWN marked
// with kKeyCharSent, so TranslateMessage adds nothing, then WM_CHAR with the Unicode code point.
inline constexpr LPARAM kKeyCharSent = 1 << 25;
void PressKeyWithChar(UINT virtualKey, unsigned codePoint);
// Sets the Ctrl, Shift and Alt state the display reports with a key, without messages: a modifier released
// while another program had the keyboard (Alt+Tab) does not stay down here.
void SetModifierKeys(bool control, bool shift, bool alt);
// One WM_CHAR per character of the UTF-8 text, each carrying its Unicode code point.
void TypeText(const std::string& utf8);

// Dispatches every pending WM_PAINT of the calling thread's windows.
void PaintPending();

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB (B,G,R,X bytes in memory), top-down
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

// The pixels of one window (its own rectangle within its top-level window's pixels), after pending paints.
Image CaptureWindow(HWND hwnd);
// The screen: every visible top-level window in z-order, with window regions, colour keys and alpha.
Image CaptureScreen();
bool WritePng(const Image& image, const std::string& path);
bool RenderWindowToPng(HWND hwnd, const std::string& path);
bool RenderScreenToPng(const std::string& path);

// How many bitmaps with pixels (CreateBitmap, CreateCompatibleBitmap, CreateDIBSection) the layer has made so
// far: tests check with it that a paint path reuses its buffers instead of making new ones every frame.
std::uint64_t BitmapsMade();

}  // namespace platform::ui::headless
