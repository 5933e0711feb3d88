// GDI objects, stock objects, device-context state, clipping and regions.
#include "platform/ui/detail/Gdi.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/base/Errors.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/detail/Internal.h"

namespace platform::ui::gdi {
namespace {

// Maps handle values to shared objects. The mutex guards the map and the counter only, not the
// objects' own fields. Handles start at 0x20000, so none is null and none can be taken for a small
// integer resource id, which GetCursorPicture rejects before it looks anything up.
struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
    std::uintptr_t next = 0x20000;
};

// The table is allocated once and never deleted, so handles can still be looked up and released
// while static objects are being destroyed at exit.
Table& T() {
    static Table* t = new Table;
    return *t;
}

// The width goes in the x member of the LOGPEN point, and y stays 0. The pen has no handle until
// the caller passes it to Register.
std::shared_ptr<Pen> MakePen(int style, int width, COLORREF color) {
    auto p = std::make_shared<Pen>();
    p->pen = LOGPEN{static_cast<UINT>(style), POINT{width, 0}, color};
    return p;
}

// The meaning of hatch depends on style: a hatch index for BS_HATCHED, the source bitmap's handle
// value for BS_PATTERN, and 0 for the solid and null brushes made here.
std::shared_ptr<Brush> MakeBrush(UINT style, COLORREF color, ULONG_PTR hatch = 0) {
    auto b = std::make_shared<Brush>();
    b->brush = LOGBRUSH{style, color, hatch};
    return b;
}

std::shared_ptr<Font> MakeFont(int height, int weight, const char* face) {
    auto f = std::make_shared<Font>();
    f->font.lfHeight = height;
    f->font.lfWeight = weight;
    f->font.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(f->font.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

// Builds the stock objects on first use; the static initialiser runs once even when several
// threads arrive together. It calls Register, which takes the table mutex, so Stock must not be
// called with that mutex held.
HGDIOBJ Stock(int index) {
    static const std::vector<HGDIOBJ> stock = [] {
        std::vector<std::shared_ptr<Object>> made(20);
        made[WHITE_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255));
        made[LTGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(192, 192, 192));
        made[GRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(128, 128, 128));
        made[DKGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(64, 64, 64));
        made[BLACK_BRUSH] = MakeBrush(BS_SOLID, RGB(0, 0, 0));
        made[NULL_BRUSH] = MakeBrush(BS_NULL, 0);
        made[WHITE_PEN] = MakePen(PS_SOLID, 0, RGB(255, 255, 255));
        made[BLACK_PEN] = MakePen(PS_SOLID, 0, RGB(0, 0, 0));
        made[NULL_PEN] = MakePen(PS_NULL, 0, 0);
        made[OEM_FIXED_FONT] = MakeFont(-12, FW_NORMAL, "Courier New");
        made[ANSI_FIXED_FONT] = MakeFont(-12, FW_NORMAL, "Courier New");
        made[ANSI_VAR_FONT] = MakeFont(-11, FW_NORMAL, "MS Sans Serif");
        made[SYSTEM_FONT] = MakeFont(-12, FW_BOLD, "System");
        made[DEVICE_DEFAULT_FONT] = MakeFont(-12, FW_NORMAL, "System");
        made[SYSTEM_FIXED_FONT] = MakeFont(-12, FW_NORMAL, "Courier New");
        made[DEFAULT_GUI_FONT] = MakeFont(-11, FW_NORMAL, "MS Shell Dlg");
        made[DC_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255));
        made[DC_PEN] = MakePen(PS_SOLID, 0, 0);
        std::vector<HGDIOBJ> handles(20, nullptr);
        for (size_t i = 0; i < made.size(); ++i) {
            // Slots with no object assigned above stay null, so asking for such an index gives
            // nullptr, the same answer as an index out of range.
            if (!made[i]) continue;
            // Set before registration, so the handle is never visible without the flag. Unregister
            // refuses objects marked this way, which keeps these shared handles valid for the life
            // of the process.
            made[i]->stock = true;
            handles[i] = Register(made[i]);
        }
        return handles;
    }();
    return index >= 0 && index < static_cast<int>(stock.size()) ? stock[index] : nullptr;
}

// Each selected object is held twice: the handle is what SelectObject returns later, and the
// shared pointer keeps the object alive after its handle is deleted. The bitmap is not set here,
// because only memory DCs have one; CreateCompatibleDC adds it afterwards.
void InitState(DcState& s) {
    s.penHandle = Stock(BLACK_PEN);
    s.pen = LookupAs<Pen>(s.penHandle);
    s.brushHandle = Stock(WHITE_BRUSH);
    s.brush = LookupAs<Brush>(s.brushHandle);
    s.fontHandle = Stock(SYSTEM_FONT);
    s.font = LookupAs<Font>(s.fontHandle);
}

// Gives a new memory DC something to draw on before a bitmap is selected. The stride is 4 for a
// single pixel because monochrome pixels are stored as 32-bit values, as in NewBitmap. It is never
// registered, so it has no handle.
std::shared_ptr<Bitmap> DefaultMonoBitmap() {
    auto b = std::make_shared<Bitmap>();
    b->width = b->height = 1;
    b->bitsPerPixel = 1;
    b->stride = 4;
    b->storage.assign(4, 0);
    b->stock = true;
    return b;
}

}  // namespace

// A memory DC draws into its selected bitmap and a window DC into the shared backing store at 4
// bytes per pixel. The surface is only a view: it owns no pixels, so the bitmap or backing store
// must outlive it. With neither present the result is an empty surface, which makes Clip() empty
// too.
Surface Dc::Target() const {
    if (memory) return state.bitmap ? state.bitmap->View() : Surface{};
    if (!backing) return {};
    return Surface{reinterpret_cast<std::uint8_t*>(backing->pixels.data()),
                   backing->width,
                   backing->height,
                   backing->width * 4,
                   4,
                   false};
}

// Works in surface coordinates. It starts from the whole surface, then narrows by the system clip
// and by the user clip. The user clip is stored relative to the DC's origin, so it is shifted
// first: with origin (30, 20), a user clip starting at (0, 0) starts at (30, 20) on the surface.
Region Dc::Clip() const {
    const Surface s = Target();
    Region r(RECT{0, 0, s.width, s.height});
    if (systemClip) r = r.Intersect(*systemClip);
    if (state.userClip) r = r.Intersect(state.userClip->Offsetted(origin.x, origin.y));
    return r;
}

void Dc::Touched(const RECT& area) const {
    // Memory DCs have no window to refresh, and an empty area would cause a pointless wake-up. The
    // hook itself is optional and is tested before the call.
    if (memory || !root || area.left >= area.right || area.top >= area.bottom) return;
    // The backend only notes the rectangle (coalescing it with earlier ones) and wakes its thread.
    if (const auto& presented = detail::Hooks().presented) presented(root, area);
}

HGDIOBJ Register(std::shared_ptr<Object> object) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    // Handles rise by 4 (0x20000, 0x20004, ...) and are not reused after deletion, so a stale
    // handle finds nothing instead of reaching a newer object.
    const auto h = t.next;
    t.next += 4;
    t.objects.emplace(h, std::move(object));
    return reinterpret_cast<HGDIOBJ>(h);
}

// Returns a shared pointer copied under the lock, so the object stays alive for the caller even if
// another thread unregisters the handle straight afterwards. An unknown or null handle gives
// nullptr.
std::shared_ptr<Object> Lookup(HGDIOBJ handle) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<Dc> LookupDc(HDC hdc) {
    return LookupAs<Dc>(hdc);
}

// The system clip is given in surface coordinates and applied by Clip() as it is, whereas clips
// chosen later by the program are offset by origin. The DC shares ownership of the backing store,
// so the pixels last at least as long as the DC.
HDC MakeWindowDc(HWND hwnd, HWND root, std::shared_ptr<detail::BackingStore> backing, POINT origin,
                 Region clip) {
    auto dc = std::make_shared<Dc>();
    dc->hwnd = hwnd;
    dc->root = root;
    dc->backing = std::move(backing);
    dc->origin = origin;
    dc->systemClip = std::move(clip);
    InitState(dc->state);
    return static_cast<HDC>(Register(dc));
}

// Drops only the table's reference. The callers here still hold their own pointer, so the object
// is destroyed after the lock is released. That matters because the mutex is not recursive: a
// destructor running under it must not come back to the table.
bool Unregister(HGDIOBJ handle) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end() || it->second->stock) return false;
    t.objects.erase(it);
    return true;
}

}  // namespace platform::ui::gdi

using namespace platform::ui;
using namespace platform::ui::gdi;

HGDIOBJ GetStockObject(int index) {
    return Stock(index);
}

// The argument is ignored: every memory DC starts with the 1 x 1 monochrome bitmap.
// CreateCompatibleBitmap on such a DC therefore makes a monochrome bitmap until a deeper one is
// selected.
HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_shared<Dc>();
    dc->memory = true;
    InitState(dc->state);
    dc->state.bitmap = DefaultMonoBitmap();
    return static_cast<HDC>(Register(dc));
}

BOOL DeleteDC(HDC hdc) {
    // Looking it up as a DC first keeps this call from deleting a pen, bitmap or other object
    // whose handle is passed by mistake.
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    return Unregister(hdc) ? TRUE : FALSE;
}

// Pushes a full copy of the state, including the shared pointers, so objects selected at this
// moment stay alive while the copy is on the stack. The result is the new depth, which RestoreDC
// accepts as a 1-based level; 0 means failure.
int SaveDC(HDC hdc) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    auto dc = LookupDc(hdc);
    if (!dc || dc->saved.empty()) return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // Negative values count back from the newest save and positive ones name a level. With three
    // saves, -1 gives index 2 and 1 gives index 0. Zero gives -1 and is rejected below.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count) return FALSE;
    dc->state = dc->saved[index];
    // The restored level and all saves above it are dropped. After three saves, restoring level 2
    // leaves one on the stack.
    dc->saved.resize(index);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = LookupDc(hdc);
    // The DC matters only for BITSPIXEL, where a memory DC reports its bitmap's depth. The other
    // answers are the same for every DC, and are given even when the handle is unknown.
    switch (index) {
        case BITSPIXEL:
            return dc && dc->memory && dc->state.bitmap ? dc->state.bitmap->bitsPerPixel : 32;
        case PLANES:
            return 1;
        case HORZRES:
            return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return GetSystemMetrics(SM_CYSCREEN);
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case NUMCOLORS:
            return -1;
        case RASTERCAPS:
            return 0x0001 | 0x0008 | 0x0800;  // RC_BITBLT | RC_BITMAP64 | RC_STRETCHBLT
    }
    return 0;
}

// Replaces one object in the DC's state and returns the previous handle, so the caller can put it
// back. The kind is taken from the object itself, not from the caller. Handles of kinds not
// listed, such as DCs and icons, change nothing and give nullptr.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    auto dc = LookupDc(hdc);
    auto object = Lookup(handle);
    if (!dc || !object) return nullptr;
    auto& s = dc->state;
    HGDIOBJ old = nullptr;
    switch (object->Type()) {
        case OBJ_PEN:
            old = s.penHandle;
            s.pen = std::static_pointer_cast<Pen>(object);
            s.penHandle = handle;
            return old;
        case OBJ_BRUSH:
            old = s.brushHandle;
            s.brush = std::static_pointer_cast<Brush>(object);
            s.brushHandle = handle;
            return old;
        case OBJ_FONT:
            old = s.fontHandle;
            s.font = std::static_pointer_cast<Font>(object);
            s.fontHandle = handle;
            return old;
        case OBJ_BITMAP:
            // A window DC draws into its backing store, so it has no bitmap to exchange.
            if (!dc->memory) return nullptr;
            old = s.bitmapHandle;
            s.bitmap = std::static_pointer_cast<Bitmap>(object);
            s.bitmapHandle = handle;
            // A memory DC's first bitmap replaces its built-in 1 x 1 one, which has no handle of its own.
            return old ? old : handle;
        // The region's contents are copied into the user clip, so the DC keeps no handle to it and
        // there is no earlier handle to return.
        case OBJ_REGION:
            SelectClipRgn(hdc, static_cast<HRGN>(handle));
            return reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(COMPLEXREGION));
    }
    return nullptr;
}

// Gives the handle without changing the selection. For a bitmap it is null on a window DC and on a
// memory DC that still has its built-in bitmap.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = LookupDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN:
            return dc->state.penHandle;
        case OBJ_BRUSH:
            return dc->state.brushHandle;
        case OBJ_FONT:
            return dc->state.fontHandle;
        case OBJ_BITMAP:
            return dc->state.bitmapHandle;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto o = Lookup(object);
    if (!o) return FALSE;
    // Deleting a stock object reports success but does nothing, so code that deletes every brush
    // it was given works with stock and system colour brushes too.
    if (o->stock) return TRUE;
    // DCs must go through DeleteDC, so a DC handle is refused here.
    if (o->Type() == OBJ_DC || o->Type() == OBJ_MEMDC) return FALSE;
    // A DC that still has the object selected keeps it alive until it selects another.
    return Unregister(object) ? TRUE : FALSE;
}

// Returns 0 for an unknown handle, and also for icons and cursors, whose Type() is 0.
DWORD GetObjectType(HGDIOBJ object) {
    auto o = Lookup(object);
    return o ? o->Type() : 0;
}

// Nothing is reset; the result only says whether the handle is known.
BOOL UnrealizeObject(HGDIOBJ object) {
    return Lookup(object) ? TRUE : FALSE;
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
    auto o = Lookup(handle);
    if (!o) return 0;
    auto copy = [&](const void* data, int n) {
        // With no buffer, the call returns the size needed. Otherwise it copies as much as fits
        // and returns that count, so a short buffer receives a truncated structure.
        if (!buffer) return n;
        const int c = std::min(n, size);
        std::memcpy(buffer, data, c);
        return c;
    };
    switch (o->Type()) {
        case OBJ_PEN:
            return copy(&std::static_pointer_cast<Pen>(o)->pen, sizeof(LOGPEN));
        case OBJ_BRUSH:
            return copy(&std::static_pointer_cast<Brush>(o)->brush, sizeof(LOGBRUSH));
        case OBJ_FONT:
            return copy(&std::static_pointer_cast<Font>(o)->font, sizeof(LOGFONTA));
        case OBJ_BITMAP: {
            auto b = std::static_pointer_cast<Bitmap>(o);
            // The BITMAP description is not stored anywhere; it is built here on each call. Its
            // bits pointer refers to the bitmap's own storage and is valid only while the bitmap
            // lives.
            BITMAP bm{
                0, b->width, b->height, b->stride, 1, static_cast<WORD>(b->bitsPerPixel), b->storage.data()};
            return copy(&bm, sizeof(BITMAP));
        }
    }
    return 0;
}

// Shared opening for the DC functions below: it needs a parameter named hdc, returns the given
// value when the handle is not a DC, and otherwise declares dc and s. The dc pointer keeps the DC
// alive until the function returns. It expands to several statements, so it must stand directly in
// a function body and not under an unbraced if.
#define DC_OR(value)         \
    auto dc = LookupDc(hdc); \
    if (!dc) return value;   \
    [[maybe_unused]] auto& s = dc->state

// Like the other attribute setters that use std::exchange, it stores the new value and returns the
// old one in one step, so the caller can restore it later.
COLORREF SetTextColor(HDC hdc, COLORREF c) {
    DC_OR(CLR_INVALID);
    return std::exchange(s.textColor, c);
}
COLORREF GetTextColor(HDC hdc) {
    DC_OR(CLR_INVALID);
    return s.textColor;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    DC_OR(CLR_INVALID);
    return std::exchange(s.bkColor, c);
}
COLORREF GetBkColor(HDC hdc) {
    DC_OR(CLR_INVALID);
    return s.bkColor;
}
int SetBkMode(HDC hdc, int mode) {
    DC_OR(0);
    // An unknown mode leaves the current one in place; 0 signals the failure.
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    return std::exchange(s.bkMode, mode);
}
int GetBkMode(HDC hdc) {
    DC_OR(0);
    return s.bkMode;
}
int SetROP2(HDC hdc, int mode) {
    DC_OR(0);
    // The raster operations form one continuous range from R2_BLACK to R2_WHITE, so two
    // comparisons are enough. A value outside it leaves the state unchanged.
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(s.rop2, mode);
}
int GetROP2(HDC hdc) {
    DC_OR(0);
    return s.rop2;
}
int SetStretchBltMode(HDC hdc, int mode) {
    DC_OR(0);
    return std::exchange(s.stretchMode, mode);
}
int GetStretchBltMode(HDC hdc) {
    DC_OR(0);
    return s.stretchMode;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    DC_OR(GDI_ERROR);
    return std::exchange(s.textAlign, align);
}
UINT GetTextAlign(HDC hdc) {
    DC_OR(GDI_ERROR);
    return s.textAlign;
}
int SetMapMode(HDC hdc, int mode) {
    DC_OR(0);
    return mode == MM_TEXT ? MM_TEXT : 0;  // only the pixel mapping is offered
}
int GetMapMode(HDC hdc) {
    DC_OR(0);
    return MM_TEXT;
}
// The old origin is written out before the new one is stored. The origin lives in the DC state, so
// SaveDC and RestoreDC cover it, while the DC's own origin on the surface is separate and stays
// untouched.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC_OR(FALSE);
    if (old) *old = s.viewportOrg;
    s.viewportOrg = POINT{x, y};
    return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org) {
    DC_OR(FALSE);
    if (org) *org = s.viewportOrg;
    return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    DC_OR(FALSE);
    if (old) *old = s.viewportOrg;
    s.viewportOrg.x += dx;
    s.viewportOrg.y += dy;
    return TRUE;
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC_OR(FALSE);
    if (old) *old = s.windowOrg;
    s.windowOrg = POINT{x, y};
    return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT org) {
    DC_OR(FALSE);
    if (org) *org = s.windowOrg;
    return TRUE;
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC_OR(FALSE);
    if (old) *old = s.brushOrg;
    s.brushOrg = POINT{x, y};
    return TRUE;
}
// The colour is kept per DC and not written into the stock DC_BRUSH object, because that object is
// shared by every DC.
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
    DC_OR(CLR_INVALID);
    return std::exchange(s.dcBrushColor, c);
}
COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
    DC_OR(CLR_INVALID);
    return std::exchange(s.dcPenColor, c);
}

// ---- Clipping --------------------------------------------------------------------------------------------

namespace {
// Emptiness is tested first, so an empty region is reported as NULLREGION and never as a simple
// one.
int RegionKind(const Region& r) {
    if (r.IsEmpty()) return NULLREGION;
    return r.IsSingleRect() ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

// Combines a region with the user clip and stores the result by value, so the caller may change or
// delete the region afterwards. The return value describes the effective clip from Clip(), with
// surface and system limits included, and may be NULLREGION although the user clip is not empty.
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    DC_OR(RGN_ERROR);
    auto rgn = LookupAs<RegionObject>(region);
    if (!rgn) {
        // Only RGN_COPY accepts a missing region, and it means removing the user clip. The other
        // modes need a second operand.
        if (mode != RGN_COPY) return RGN_ERROR;
        s.userClip.reset();
        return RegionKind(dc->Clip());
    }
    // Clip regions are in device coordinates.
    const Region& r = rgn->region;
    const Surface t = dc->Target();
    // Without a user clip, combining starts from a rectangle that covers the surface. With origin
    // (30, 20) on a 200 x 100 surface it runs from (-30, -20) to (200, 100); Clip() shifts that to
    // (0, 0)-(230, 120) and cuts it back to the surface.
    const Region current =
        s.userClip ? *s.userClip : Region(RECT{-dc->origin.x, -dc->origin.y, t.width, t.height});
    switch (mode) {
        case RGN_COPY:
            s.userClip = r;
            break;
        case RGN_AND:
            s.userClip = current.Intersect(r);
            break;
        case RGN_OR:
            s.userClip = current.Union(r);
            break;
        case RGN_XOR:
            s.userClip = current.Xor(r);
            break;
        case RGN_DIFF:
            s.userClip = current.Subtract(r);
            break;
        default:
            return RGN_ERROR;
    }
    return RegionKind(dc->Clip());
}

int SelectClipRgn(HDC hdc, HRGN region) {
    return ExtSelectClipRgn(hdc, region, RGN_COPY);
}

// The corners are logical, while the user clip is kept in device coordinates without the DC's
// origin. They are therefore converted with ToDevice, not with ToSurface as in PtVisible; using
// the latter would apply the origin twice, since Clip() adds it.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(RGN_ERROR);
    const POINT a = dc->ToDevice(left, top), b = dc->ToDevice(right, bottom);
    const Region r(RECT{a.x, a.y, b.x, b.y});
    const Surface t = dc->Target();
    s.userClip = (s.userClip ? *s.userClip : Region(RECT{-dc->origin.x, -dc->origin.y, t.width, t.height}))
                     .Intersect(r);
    return RegionKind(dc->Clip());
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(RGN_ERROR);
    const POINT a = dc->ToDevice(left, top), b = dc->ToDevice(right, bottom);
    const Region r(RECT{a.x, a.y, b.x, b.y});
    const Surface t = dc->Target();
    // Starts from the full surface when there is no user clip, so that there is something to cut
    // the rectangle out of.
    s.userClip = (s.userClip ? *s.userClip : Region(RECT{-dc->origin.x, -dc->origin.y, t.width, t.height}))
                     .Subtract(r);
    return RegionKind(dc->Clip());
}

int GetClipBox(HDC hdc, LPRECT rect) {
    DC_OR(RGN_ERROR);
    const Region clip = dc->Clip();
    RECT b = clip.Bounds();
    // Back to logical coordinates.
    const int dx = dc->origin.x + s.viewportOrg.x - s.windowOrg.x,
              dy = dc->origin.y + s.viewportOrg.y - s.windowOrg.y;
    OffsetRect(&b, -dx, -dy);
    if (rect) *rect = b;
    return RegionKind(clip);
}

// Copies only the clip set by the program, in device coordinates; the system clip is left out. 1
// means a region was copied, 0 that none is set and the target is unchanged, and -1 that a handle
// is wrong.
int GetClipRgn(HDC hdc, HRGN region) {
    DC_OR(-1);
    auto rgn = LookupAs<RegionObject>(region);
    if (!rgn) return -1;
    if (!s.userClip) return 0;
    rgn->region = *s.userClip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DC_OR(FALSE);
    // Clip() is in surface coordinates, so the point must include the DC's origin before it is
    // tested.
    const POINT p = dc->ToSurface(x, y);
    return dc->Clip().Contains(p.x, p.y);
}

BOOL RectVisible(HDC hdc, const RECT* r) {
    DC_OR(FALSE);
    const POINT a = dc->ToSurface(r->left, r->top), b = dc->ToSurface(r->right, r->bottom);
    return dc->Clip().IntersectsRect(RECT{a.x, a.y, b.x, b.y});
}

// ---- Object creation -------------------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
    // A negative width becomes 0.
    return static_cast<HPEN>(Register(MakePen(style, std::max(0, width), color)));
}
HPEN CreatePenIndirect(const LOGPEN* pen) {
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}
HBRUSH CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(Register(MakeBrush(BS_SOLID, color)));
}
HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    return static_cast<HBRUSH>(Register(MakeBrush(BS_HATCHED, color, static_cast<ULONG_PTR>(hatch))));
}
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto bm = LookupAs<Bitmap>(bitmap);
    if (!bm) return nullptr;
    // The brush description records the caller's handle value, which may go stale. The pixels are
    // taken from the copy held in pattern.
    auto b = MakeBrush(BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap));
    // The brush keeps its own copy: the bitmap may be deleted while the brush lives.
    auto copy = std::make_shared<Bitmap>(*bm);
    // Copying a Bitmap copies its external pointer, not the pixels behind it. They are pulled into
    // the copy's own storage and the pointer is cleared, so the brush does not depend on memory
    // owned elsewhere.
    if (copy->external) {
        copy->storage.assign(copy->external,
                             copy->external + static_cast<size_t>(copy->stride) * copy->height);
        copy->external = nullptr;
    }
    b->pattern = copy;
    return static_cast<HBRUSH>(Register(b));
}
// The hatch field is read according to the style: a hatch index or a bitmap handle. Styles not
// listed give nullptr.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    switch (lb->lbStyle) {
        case BS_SOLID:
            return CreateSolidBrush(lb->lbColor);
        case BS_NULL:
            // This is the shared stock handle, not a new object. The caller may still pass it to
            // DeleteObject, which leaves stock objects alone.
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
        case BS_PATTERN:
            return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    }
    return nullptr;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    auto f = std::make_shared<Font>();
    f->font = *font;
    // The caller's structure may hold a face name that fills the array with no terminator, so the
    // last byte is forced to zero in the copy.
    f->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // The structure was zeroed and at most LF_FACESIZE - 1 characters are copied, so a long name
    // is cut but stays terminated. With no face given the name stays empty.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

namespace {

// Counts the bitmaps made by NewBitmap and never goes down, so it is not the number alive. It is
// atomic because it is changed without the table mutex. Copies made for brushes and icons are not
// included.
std::atomic<std::uint64_t> g_bitmapsMade{0};

// Allocates a black bitmap, without a handle, or returns nullptr for an empty size or a depth
// other than 1, 24 or 32.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bpp, int rowAlign) {
    if (width <= 0 || height <= 0 || (bpp != 1 && bpp != 24 && bpp != 32)) return nullptr;
    ++g_bitmapsMade;
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->bitsPerPixel = bpp;
    const int bytes = bpp == 24 ? 3 : 4;  // monochrome pixels are kept as 32-bit black or white
    // Only 24-bit rows need padding. At width 5 with rowAlign 4, 15 bytes round up to 16; 1-bit
    // and 32-bit rows take 4 bytes per pixel, so 20 bytes, already a multiple of 4.
    b->stride = bpp == 24 ? ((width * 3 + rowAlign - 1) / rowAlign) * rowAlign : width * bytes;
    b->storage.assign(static_cast<size_t>(b->stride) * height, 0);
    return b;
}

}  // namespace

namespace platform::ui::headless {
std::uint64_t BitmapsMade() {
    return g_bitmapsMade.load();
}
}  // namespace platform::ui::headless

namespace {

// Bytes per row of the packed form GetBitmapBits and SetBitmapBits exchange (rows WORD-aligned).
int PackedStride(const Bitmap& b) {
    // Rounds the bits up to whole 16-bit words. A monochrome row of 10 pixels takes (10 + 15) / 16
    // = 1 word, or 2 bytes; a 24-bit row of 3 pixels has 72 bits and takes 5 words, or 10 bytes.
    return ((b.width * b.bitsPerPixel + 15) / 16) * 2;
}

}  // namespace

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    auto b = LookupAs<Bitmap>(bitmap);
    if (!b || !bits) return 0;
    const auto* src = static_cast<const std::uint8_t*>(bits);
    const int packed = PackedStride(*b);
    // Only complete rows are copied: 7 bytes for a bitmap with 2-byte rows fill 3 rows, and the
    // remaining rows keep their old pixels.
    const int rows = std::min<int>(b->height, static_cast<int>(size / std::max(1, packed)));
    Surface s = b->View();
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = src + static_cast<size_t>(y) * packed;
        for (int x = 0; x < b->width; ++x) {
            if (b->bitsPerPixel == 1) {
                // The leftmost pixel is the highest bit of its byte. For x = 10 that is byte 1
                // with mask 0x20.
                const bool white = row[x / 8] & (0x80 >> (x % 8));
                s.Set(x, y, white ? 0xFFFFFF : 0);
            } else {
                const std::uint8_t* p = row + x * (b->bitsPerPixel / 8);
                // Bytes are stored blue, green, red, and join into 0xRRGGBB. In 32-bit data the
                // fourth byte is skipped.
                s.Set(x, y, p[0] | (p[1] << 8) | (p[2] << 16));
            }
        }
    }
    return rows * packed;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    auto b = LookupAs<Bitmap>(bitmap);
    if (!b || !bits) return 0;
    auto* dst = static_cast<std::uint8_t*>(bits);
    const int packed = PackedStride(*b);
    const int rows = std::min<int>(b->height, size / std::max(1, packed));
    Surface s = b->View();
    // Clearing first is required: the monochrome path below only sets bits, and the 32-bit path
    // never writes the fourth byte, which is therefore returned as 0.
    std::memset(dst, 0, static_cast<size_t>(rows) * packed);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = dst + static_cast<size_t>(y) * packed;
        for (int x = 0; x < b->width; ++x) {
            const std::uint32_t v = s.Get(x, y);
            if (b->bitsPerPixel == 1) {
                if (v) row[x / 8] |= 0x80 >> (x % 8);
            } else {
                std::uint8_t* p = row + x * (b->bitsPerPixel / 8);
                p[0] = v & 0xFF;
                p[1] = (v >> 8) & 0xFF;
                p[2] = (v >> 16) & 0xFF;
            }
        }
    }
    return rows * packed;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
    auto b = NewBitmap(width, height, static_cast<int>(bpp), 4);
    if (!b || planes != 1) return nullptr;
    auto h = static_cast<HBITMAP>(Register(b));
    // The size passed on is worked out from the packed layout, not given by the caller, so bits
    // must hold that many bytes: 2 x 4 = 8 for a 10 x 4 monochrome bitmap.
    if (bits) SetBitmapBits(h, static_cast<DWORD>(PackedStride(*b) * height), bits);
    return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    return bm ? CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits) : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = LookupDc(hdc);
    // Like the display driver: a memory DC makes bitmaps of its current bitmap's depth.
    const int bpp = dc && dc->memory && dc->state.bitmap ? dc->state.bitmap->bitsPerPixel : 32;
    auto b = NewBitmap(width, height, bpp == 24 ? 24 : bpp, 4);
    return b ? static_cast<HBITMAP>(Register(b)) : nullptr;
}

// Makes a bitmap whose pixels the caller can write directly. Its rows are padded to 4 bytes, as
// DIB rows are. Only uncompressed 24-bit and 32-bit formats pass, since monochrome pixels are
// stored here as 32-bit values and would not match a packed 1-bit layout.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (!info) return nullptr;
    const auto& h = info->bmiHeader;
    if (h.biHeight == 0) return nullptr;
    auto b = NewBitmap(h.biWidth, std::abs(h.biHeight), h.biBitCount, 4);
    if (!b || h.biCompression != BI_RGB || h.biBitCount == 1) return nullptr;
    // A positive height means the first row in memory is the bottom one; a negative height means
    // top-down.
    b->bottomUp = h.biHeight > 0;
    // The pointer leads straight into the bitmap's storage, so the caller must not free it. It
    // stays valid while the bitmap object lives and its storage is not resized.
    if (bits) *bits = b->storage.data();
    return static_cast<HBITMAP>(Register(b));
}

// ---- Regions ---------------------------------------------------------------------------------------------

namespace {
HRGN NewRegion(Region r) {
    auto o = std::make_shared<RegionObject>();
    o->region = std::move(r);
    return static_cast<HRGN>(Register(o));
}
}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) {
    // Corners may come in any order. Swapping them keeps left <= right and top <= bottom, so (10,
    // 0, 2, 5) becomes (2, 0, 10, 5).
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return NewRegion(Region(RECT{l, t, r, b}));
}
HRGN CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    return NewRegion(RoundRectRegion(l, t, r, b, w, h));
}
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
    return NewRegion(EllipseRegion(l, t, r, b));
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int mode) {
    return pts ? NewRegion(PolygonRegion(pts, count, mode == WINDING)) : nullptr;
}

// Writes into an existing region, so dst must already be a valid handle. It may be the same as a
// or b, because the combined region is computed before it is assigned. b is looked at only when
// the mode is not RGN_COPY.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    auto d = LookupAs<RegionObject>(dst);
    auto ra = LookupAs<RegionObject>(a);
    auto rb = LookupAs<RegionObject>(b);
    if (!d || !ra || (mode != RGN_COPY && !rb)) return RGN_ERROR;
    switch (mode) {
        case RGN_AND:
            d->region = ra->region.Intersect(rb->region);
            break;
        case RGN_OR:
            d->region = ra->region.Union(rb->region);
            break;
        case RGN_XOR:
            d->region = ra->region.Xor(rb->region);
            break;
        case RGN_DIFF:
            d->region = ra->region.Subtract(rb->region);
            break;
        case RGN_COPY:
            d->region = ra->region;
            break;
        default:
            return RGN_ERROR;
    }
    return RegionKind(d->region);
}

BOOL SetRectRgn(HRGN region, int l, int t, int r, int b) {
    auto o = LookupAs<RegionObject>(region);
    if (!o) return FALSE;
    // Changes the region in place, so its handle stays the same. The corners are put in order as
    // in CreateRectRgn.
    o->region = Region(RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
    return TRUE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto o = LookupAs<RegionObject>(region);
    if (!o) return RGN_ERROR;
    // Moves the region object itself. A DC that took it as its clip holds a copy and does not move
    // with it.
    o->region.Offset(dx, dy);
    return RegionKind(o->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto o = LookupAs<RegionObject>(region);
    return o && o->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* r) {
    auto o = LookupAs<RegionObject>(region);
    return o && r && o->region.IntersectsRect(*r) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = LookupAs<RegionObject>(a);
    auto rb = LookupAs<RegionObject>(b);
    // An unknown handle on either side gives FALSE, even when both arguments are the same handle.
    return ra && rb && ra->region == rb->region ? TRUE : FALSE;
}

// The kind of region is returned even when no rectangle is wanted.
int GetRgnBox(HRGN region, LPRECT rect) {
    auto o = LookupAs<RegionObject>(region);
    if (!o) return RGN_ERROR;
    if (rect) *rect = o->region.Bounds();
    return RegionKind(o->region);
}

// ---- System colours --------------------------------------------------------------------------------------

DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW:
        case COLOR_HIGHLIGHTTEXT:
        case COLOR_BTNHIGHLIGHT:
        case COLOR_CAPTIONTEXT:
            return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT:
        case COLOR_BTNTEXT:
        case COLOR_MENUTEXT:
        case COLOR_INFOTEXT:
        case COLOR_WINDOWFRAME:
            return RGB(0, 0, 0);
        case COLOR_BTNFACE:
        case COLOR_MENU:
            return RGB(240, 240, 240);
        case COLOR_HIGHLIGHT:
            return RGB(0, 120, 215);
        case COLOR_GRAYTEXT:
            return RGB(109, 109, 109);
        case COLOR_BTNSHADOW:
            return RGB(160, 160, 160);
        case COLOR_3DDKSHADOW:
            return RGB(105, 105, 105);
        case COLOR_3DLIGHT:
            return RGB(227, 227, 227);
        case COLOR_INFOBK:
            return RGB(255, 255, 225);
        case COLOR_HOTLIGHT:
            return RGB(0, 102, 204);
        case COLOR_ACTIVECAPTION:
            return RGB(153, 180, 209);
        case COLOR_INACTIVECAPTION:
            return RGB(191, 205, 219);
        case COLOR_SCROLLBAR:
            return RGB(200, 200, 200);
        case COLOR_BACKGROUND:
            return RGB(0, 0, 0);
    }
    // An index not listed gives 0, which is the same value as black, so the caller cannot tell the
    // two apart.
    return 0;
}

// Keeps one brush per index and returns the same handle each time. The mutex is held during
// Register, which takes the table mutex inside it; code holding the table mutex must therefore not
// call this function.
HBRUSH GetSysColorBrush(int index) {
    static std::mutex mutex;
    static std::unordered_map<int, HBRUSH> brushes;
    std::lock_guard lock(mutex);
    auto& b = brushes[index];
    if (!b) {
        auto brush = MakeBrush(BS_SOLID, GetSysColor(index));
        // Marked as stock so that DeleteObject does not remove it; otherwise the cached handle
        // would point to nothing on the next call.
        brush->stock = true;
        b = static_cast<HBRUSH>(Register(brush));
    }
    return b;
}

// ---- Icons and cursors -----------------------------------------------------------------------------------

namespace platform::ui::gdi {
namespace {
// A cursor or icon made from bitmaps: it keeps copies, so the caller may delete its bitmaps at once.
struct IconObject final : Object {
    bool icon = true;
    POINT hotspot{0, 0};
    std::shared_ptr<Bitmap> mask;
    std::shared_ptr<Bitmap> color;
    // With type 0 an icon matches no case in SelectObject or GetObjectA, so it cannot be selected
    // into a DC or described as another kind of object.
    DWORD Type() const override { return 0; }
};
std::shared_ptr<Bitmap> CopyBitmap(HBITMAP h) {
    auto b = LookupAs<Bitmap>(h);
    return b ? std::make_shared<Bitmap>(*b) : nullptr;
}
}  // namespace
}  // namespace platform::ui::gdi

// The mask is required and the colour bitmap is optional. Without colour, GetCursorPicture reads
// the mask as two planes stacked one above the other.
HICON CreateIconIndirect(ICONINFO* info) {
    if (!info || !info->hbmMask) return nullptr;
    auto icon = std::make_shared<IconObject>();
    icon->icon = info->fIcon;
    icon->hotspot = POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    icon->mask = CopyBitmap(info->hbmMask);
    icon->color = info->hbmColor ? CopyBitmap(info->hbmColor) : nullptr;
    // A non-null mask handle may still not name a bitmap; CopyBitmap then returns nothing and no
    // icon is registered.
    if (!icon->mask) return nullptr;
    return static_cast<HICON>(Register(icon));
}

BOOL DestroyIcon(HICON icon) {
    // The type is checked before the handle is removed, so passing a pen or bitmap by mistake does
    // not delete it.
    return LookupAs<IconObject>(icon) && Unregister(icon) ? TRUE : FALSE;
}
BOOL DestroyCursor(HCURSOR cursor) {
    return DestroyIcon(cursor);
}

namespace platform::ui::detail {

// Turns a cursor made by CreateIconIndirect into RGBA pixels, top row first, four bytes each. On
// failure it returns false before touching out. Integer resource ids are rejected because they are
// not handles from the table.
bool GetCursorPicture(HCURSOR cursor, CursorPicture* out) {
    if (!out || IS_INTRESOURCE(cursor)) return false;
    auto icon = gdi::LookupAs<gdi::IconObject>(cursor);
    if (!icon || !icon->mask) return false;
    const gdi::Surface mask = icon->mask->View();
    const gdi::Surface colour = icon->color ? icon->color->View() : gdi::Surface{};
    // Without a colour bitmap the mask holds the AND plane above the XOR plane.
    const int width = mask.width;
    // With colour, the smaller of the two heights is used so that neither bitmap is read past its
    // end. Without it, a 32 x 64 mask gives a 32 x 32 picture, with the XOR plane starting at row
    // 32.
    const int height = colour.Valid() ? std::min(mask.height, colour.height) : mask.height / 2;
    if (width <= 0 || height <= 0) return false;
    out->width = width;
    out->height = height;
    out->hotspot = icon->hotspot;
    out->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool transparent = (mask.Get(x, y) & 0xFFFFFF) != 0;  // AND bit 1: the screen shows through
            std::uint32_t pixel = 0;
            if (colour.Valid())
                pixel = colour.Get(x, y);
            else
                pixel = (mask.Get(x, y + height) & 0xFFFFFF) ? 0xFFFFFF : 0;  // XOR plane: white or black
            // AND 1 with XOR 1 inverts the screen; a picture cannot, so it shows black there.
            const bool inverts = transparent && !colour.Valid() && pixel != 0;
            std::uint8_t* p = &out->rgba[(static_cast<size_t>(y) * width + x) * 4];
            // The pixel is 0xRRGGBB and is written as red, green, blue: an opaque 0x0078D7 becomes
            // 00 78 D7 FF.
            p[0] = inverts ? 0 : static_cast<std::uint8_t>(pixel >> 16);
            p[1] = inverts ? 0 : static_cast<std::uint8_t>(pixel >> 8);
            p[2] = inverts ? 0 : static_cast<std::uint8_t>(pixel);
            // Alpha is either 0 or 255. In a mask-only cursor, AND 0 is opaque black or white, AND
            // 1 with XOR 0 is transparent, and AND 1 with XOR 1 is opaque black.
            p[3] = transparent && !inverts ? 0 : 255;
        }
    return true;
}

}  // namespace platform::ui::detail
