// Device-context and GDI-object wrappers of the application framework.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/AfxTypes.h"
#include "platform/ui/WinGdi.h"

// Wraps GDI handles and device contexts in objects that free them. The drawing-object classes
// share a base that holds one handle: their Create methods store the new handle through Attach,
// conversion operators pass it to GDI, and the base destructor deletes it. CDC does likewise for a
// device context, but keeps a flag telling whether the context is its own to delete, since some
// are only borrowed. Drawing calls go straight to GDI on the held context, so one must be in place
// first. Copying is disabled in both bases, which keeps two wrappers from freeing one handle.
class CWnd;

class CGdiObject {
  public:
    HGDIOBJ m_hObject = nullptr;
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() { DeleteObject(); }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Takes over the handle and overwrites the previous one without freeing it, so call
    // DeleteObject or Detach first if the wrapper already holds something. A null handle is stored
    // too and gives FALSE, which is how the Create methods report failure.
    BOOL Attach(HGDIOBJ h) {
        m_hObject = h;
        return h != nullptr;
    }
    HGDIOBJ Detach() { return std::exchange(m_hObject, nullptr); }
    BOOL DeleteObject() {
        if (!m_hObject) return FALSE;
        // Detach empties the wrapper before GDI is asked to delete, so a second call or the
        // destructor finds null and does nothing, even if this deletion fails.
        return ::DeleteObject(Detach());
    }
    BOOL CreateStockObject(int index) { return Attach(::GetStockObject(index)); }
    BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }
};

class CPen : public CGdiObject {
  public:
    CPen() = default;
    // The result of CreatePen is dropped here; after a failure GetSafeHandle returns null.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBitmap;

class CBrush : public CGdiObject {
  public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int index, COLORREF color) { return Attach(::CreateHatchBrush(index, color)); }
    BOOL CreatePatternBrush(CBitmap* bitmap);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
  public:
    BOOL CreateFontIndirect(const LOGFONTA* lf) { return Attach(::CreateFontIndirectA(lf)); }
    // Returns the number of bytes written to lf, or zero on failure.
    int GetLogFont(LOGFONTA* lf) const { return ::GetObjectA(m_hObject, sizeof(LOGFONTA), lf); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
  public:
    BOOL CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
        return Attach(::CreateBitmap(w, h, planes, bpp, bits));
    }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

inline BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    // The null test comes first, so a null bitmap gives FALSE and leaves the brush's present
    // handle alone. This body stands after CBitmap because the call converts through its operator
    // HBITMAP, which needs the complete class.
    return bitmap && Attach(::CreatePatternBrush(*bitmap));
}

class CRgn : public CGdiObject {
  public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(const RECT* r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    int CombineRgn(CRgn* a, CRgn* b, int mode) {
        // The result replaces the contents of this region, so a region must already have been
        // created here, even an empty one. A null b suits RGN_COPY, which reads only the first
        // source.
        return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr,
                            mode);
    }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

class CDC {
  public:
    HDC m_hDC = nullptr;
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() {
        // A context stored in m_hDC without Attach leaves owns_ false and is not deleted here.
        if (m_hDC && owns_) ::DeleteDC(m_hDC);
    }
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // A wrapper for a DC the caller keeps (valid until the next idle time of the thread).
    static CDC* FromHandle(HDC hdc);
    // Attaching means ownership: the destructor will call DeleteDC on this handle. A context
    // already held is overwritten, not deleted, so detach or delete it first.
    BOOL Attach(HDC hdc) {
        m_hDC = hdc;
        owns_ = true;
        return hdc != nullptr;
    }
    // Ownership passes to the caller with the handle, and the destructor then has nothing to
    // delete.
    HDC Detach() {
        owns_ = false;
        return std::exchange(m_hDC, nullptr);
    }
    // A null dc asks for a memory context compatible with the screen. A new memory context holds a
    // one-by-one monochrome bitmap, so select a bitmap of the needed size before drawing.
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
    // Deletes the held context whatever owns_ says. Detach clears the handle first, so the
    // destructor cannot delete it again.
    BOOL DeleteDC() { return m_hDC && ::DeleteDC(Detach()); }

    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, or a negative count back from the present state: -1 undoes
    // the latest save.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    // Selecting a wrapper gives back the previous object's handle (select it again to restore).
    template <class T>
    requires std::derived_from<T, CGdiObject> HGDIOBJ SelectObject(T* object) {
        // Passes the wrapped handle, not the wrapper's address. Select the returned handle back
        // before the wrapper is destroyed, because GDI does not delete a pen or brush that is
        // still selected.
        return ::SelectObject(m_hDC, object ? object->m_hObject : nullptr);
    }
    HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    CPoint SetViewportOrg(int x, int y) {
        // CPoint derives from POINT, so GDI writes the former origin straight into it; pass its
        // coordinates back in to restore that origin.
        CPoint old;
        ::SetViewportOrgEx(m_hDC, x, y, &old);
        return old;
    }
    CPoint SetWindowOrg(int x, int y) {
        CPoint old;
        ::SetWindowOrgEx(m_hDC, x, y, &old);
        return old;
    }
    int IntersectClipRect(const RECT* r) {
        // This can only shrink the clip area; bracket it with SaveDC and RestoreDC to get the
        // wider one back.
        return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom);
    }
    int ExcludeClipRect(const RECT* r) {
        return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom);
    }
    // A null rgn removes the clip region, so drawing is no longer limited by one.
    int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr); }
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }

    CPoint MoveTo(int x, int y) {
        CPoint old;
        ::MoveToEx(m_hDC, x, y, &old);
        return old;
    }
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(const RECT* r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
    // The brush is dereferenced, so it must not be null. The right and bottom edges are left
    // unpainted: left 0 and right 10 fill columns 0 to 9.
    void FillRect(const RECT* r, CBrush* brush) { ::FillRect(m_hDC, r, *brush); }
    void FrameRect(const RECT* r, CBrush* brush) { ::FrameRect(m_hDC, r, *brush); }
    void InvertRect(const RECT* r) { ::InvertRect(m_hDC, r); }
    void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }
    // Fills with a solid colour through the background colour (which stays set afterwards).
    void FillSolidRect(const RECT* r, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
        // Turns a position and extent into edges: x 10 with cx 5 gives right 15, which covers
        // columns 10 to 14.
        const RECT r{x, y, x + cx, y + cy};
        FillSolidRect(&r, color);
    }
    // Draws a drag frame of the given thickness by inverting through a halftone brush, erasing the last one:
    // only the pixels where the two frames differ change.
    void DrawDragRect(const RECT* rect, SIZE size, const RECT* rectLast, SIZE sizeLast,
                      CBrush* brush = nullptr, CBrush* brushLast = nullptr);
    static CBrush* GetHalftoneBrush();
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
        // A null src is for raster operations that read no source, such as BLACKNESS.
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    int DrawText(LPCSTR text, int count, LPRECT rect, UINT format) {
        return ::DrawTextA(m_hDC, text, count, rect, format);
    }
    int DrawText(const std::string& text, LPRECT rect, UINT format) {
        return ::DrawTextA(m_hDC, text.c_str(), static_cast<int>(text.size()), rect, format);
    }
    BOOL TextOut(int x, int y, std::string_view text) {
        // The length is passed explicitly, so the view needs no terminating zero.
        return ::TextOutA(m_hDC, x, y, text.data(), static_cast<int>(text.size()));
    }
    CSize GetTextExtent(std::string_view text) const {
        CSize s;
        ::GetTextExtentPoint32A(m_hDC, text.data(), static_cast<int>(text.size()), &s);
        return s;
    }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  protected:
    // Attach sets this and Detach clears it; it decides whether the destructor deletes the
    // context.
    bool owns_ = false;
};

// By platform rule a context from BeginPaint goes back through EndPaint with the same PAINTSTRUCT,
// not through DeleteDC. Keeping owns_ false makes the base destructor, which runs last, leave the
// handle alone.
class CPaintDC : public CDC {
  public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

  protected:
    HWND m_hWnd;
};

class CClientDC : public CDC {
  public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

  protected:
    // Has no default value, so the constructor must set it before anything reads it.
    HWND m_hWnd;
};

using CWindowDC = CClientDC;
