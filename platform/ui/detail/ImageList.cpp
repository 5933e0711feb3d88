// Image lists and the drag image: images are kept as bitmaps of the list's size; the drag image is a layered
// popup that shows one of them, click-through so the window under the pointer still gets the drop.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/ImageList.h"
#include "platform/ui/detail/Internal.h"

// What an HIMAGELIST points to. It owns its bitmaps, each exactly width x height, and deletes them
// with itself.
struct ImageListObject {
    int width = 0;
    int height = 0;
    std::vector<HBITMAP> images;
    ~ImageListObject() {
        for (HBITMAP b : images)
            DeleteObject(b);
    }
};

namespace {

constexpr char kDragClass[] = "VistrelleDragImage";
constexpr BYTE kDragAlpha = 200;

// The one drag that can be under way. A null window means there is none.
struct DragImage {
    HBITMAP image = nullptr;  // a copy, owned
    SIZE size{};
    POINT hotspot{};
    HWND window = nullptr;
    // Drag points are given in this window's client coordinates, or in screen coordinates when it
    // is null.
    HWND lock = nullptr;
    bool shown = false;
};
// Guards gDrag and is held only to read or write its fields. Window calls come outside it, since
// they can run DragImageProc, which takes the same non-recursive mutex.
std::mutex gDragMutex;
DragImage gDrag;

// A copy of a width x height piece of the source at (x, 0).
HBITMAP CopyPiece(HBITMAP source, int x, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    // Ownership passes to the caller: a list deletes its pieces in its destructor, a drag in
    // ImageList_EndDrag.
    HBITMAP piece = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldFrom = SelectObject(from, source);
    HGDIOBJ oldTo = SelectObject(to, piece);
    BitBlt(to, 0, 0, width, height, from, x, 0, SRCCOPY);
    // The bitmaps must leave these DCs before the DCs are deleted, so the piece can be selected
    // into another one later.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return piece;
}

LRESULT DragImageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HBITMAP image = nullptr;
        SIZE size{};
        {
            std::lock_guard lock(gDragMutex);
            image = gDrag.image;
            size = gDrag.size;
        }
        if (dc && image) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, image);
            BitBlt(dc, 0, 0, size.cx, size.cy, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        // Runs even when there is nothing to draw, because each BeginPaint needs its EndPaint.
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Claims the background is erased: the image is as large as the window and covers it all.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Moves the drag image so that its hot spot lies at a point of the lock window (of the screen without one).
void Place(HWND window, HWND lock, POINT hotspot, int x, int y) {
    // With the lock window's corner at (100, 50), the point (30, 20) and a hot spot of (8, 8), the
    // image goes to (122, 62).
    POINT corner{0, 0};
    if (lock) ClientToScreen(lock, &corner);  // no non-client area: the client corner is the window's
    SetWindowPos(window, HWND_TOPMOST, corner.x + x - hotspot.x, corner.y + y - hotspot.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

// The flags and both counts are ignored, as the list grows on demand. Sides outside 1 to 4096 give
// null.
HIMAGELIST ImageList_Create(int width, int height, UINT, int, int) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
    auto list = std::make_unique<ImageListObject>();
    list->width = width;
    list->height = height;
    return list.release();  // the list handle owns it until ImageList_Destroy
}

// A drag begun from this list goes on, since it shows its own copy of the image.
BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!list) return FALSE;
    std::unique_ptr<ImageListObject> owned(list);
    return TRUE;
}

// Cuts the bitmap into images of the list's width and returns the index of the first, or -1. For a
// list 32 wide, a bitmap 100 wide adds three, from x = 0, 32 and 64, and the last 4 columns are
// dropped. The mask is ignored and the source stays the caller's.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
    BITMAP info{};
    if (!list || !image || !GetObjectA(image, sizeof(info), &info) || info.bmWidth < list->width) return -1;
    const int first = static_cast<int>(list->images.size());
    for (int x = 0; x + list->width <= info.bmWidth; x += list->width)
        list->images.push_back(CopyPiece(image, x, list->width, list->height));
    return first;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
    if (!list || !width || !height) return FALSE;
    *width = list->width;
    *height = list->height;
    return TRUE;
}

// Prepares the drag with its window still hidden; ImageList_DragEnter places and shows it.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int xHotspot, int yHotspot) {
    if (!list || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    // Any earlier drag must end first, or overwriting gDrag below would lose its window and
    // bitmap.
    ImageList_EndDrag();
    platform::ui::detail::RegisterLayerClass(kDragClass, DragImageProc);
    HBITMAP copy = CopyPiece(list->images[static_cast<size_t>(index)], 0, list->width, list->height);
    HWND window = CreateWindowExA(
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kDragClass,
        "", WS_POPUP, 0, 0, list->width, list->height, nullptr, nullptr, nullptr, nullptr);
    if (!window) {
        DeleteObject(copy);
        return FALSE;
    }
    SetLayeredWindowAttributes(window, 0, kDragAlpha, LWA_ALPHA);
    std::lock_guard lock(gDragMutex);
    gDrag =
        DragImage{copy, SIZE{list->width, list->height}, POINT{xHotspot, yHotspot}, window, nullptr, false};
    return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
    HWND window = nullptr;
    POINT hotspot{};
    {
        std::lock_guard guard(gDragMutex);
        if (!gDrag.window) return FALSE;
        gDrag.lock = lock;
        gDrag.shown = true;
        window = gDrag.window;
        hotspot = gDrag.hotspot;
    }
    // Placed before it is shown, so the image does not flash up at its previous position.
    Place(window, lock, hotspot, x, y);
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    return TRUE;
}

// Moves the image whether or not it is shown; it works on a snapshot so the window calls run
// without the mutex.
BOOL ImageList_DragMove(int x, int y) {
    DragImage now;
    {
        std::lock_guard guard(gDragMutex);
        now = gDrag;
    }
    if (!now.window) return FALSE;
    Place(now.window, now.lock, now.hotspot, x, y);
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
    HWND window = nullptr;
    {
        std::lock_guard guard(gDragMutex);
        if (!gDrag.window) return FALSE;
        gDrag.shown = show != FALSE;
        window = gDrag.window;
    }
    ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
    return TRUE;
}

// Only hides the image. The drag lives on and can enter another window until ImageList_EndDrag.
BOOL ImageList_DragLeave(HWND) {
    return ImageList_DragShowNolock(FALSE);
}

// Takes the state out under the mutex and destroys it afterwards, so a second call, or one without
// a drag, finds nothing to do.
void ImageList_EndDrag() {
    DragImage ended;
    {
        std::lock_guard guard(gDragMutex);
        ended = gDrag;
        gDrag = DragImage{};
    }
    if (ended.window) DestroyWindow(ended.window);
    if (ended.image) DeleteObject(ended.image);
}

namespace platform::ui {

// Without a drag the window is null and the rectangle keeps its initial value.
DragImageState GetDragImageState() {
    DragImageState state;
    {
        std::lock_guard guard(gDragMutex);
        state.window = gDrag.window;
        state.shown = gDrag.shown;
    }
    if (state.window) GetWindowRect(state.window, &state.rect);
    return state;
}

}  // namespace platform::ui
