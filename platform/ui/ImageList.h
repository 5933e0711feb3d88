// Image lists in the shape of the common controls': equally sized images kept by index, and the drag image
// that follows the pointer during a drag (a layered top-most popup of the layer that takes no input).
#pragma once

#include "platform/ui/WinUser.h"

struct ImageListObject;
using HIMAGELIST = ImageListObject*;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the bitmap cut into images of the list's width; the index of the first, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_GetImageCount(HIMAGELIST list);
// Adds the icon's (or cursor's) picture, transparent parts white, at the list's size (index -1 only, no
// replacing); the index of the image, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);

// One drag image per program. Positions of DragEnter and DragMove are relative to the lock window's
// top-left corner; the hot spot is the point of the image that sits under them.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int xHotspot, int yHotspot);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();

namespace platform::ui {

// The drag image as it is now (the window is null outside BeginDrag .. EndDrag).
struct DragImageState {
    HWND window = nullptr;
    bool shown = false;
    RECT rect{};  // screen coordinates
};
DragImageState GetDragImageState();

}  // namespace platform::ui
