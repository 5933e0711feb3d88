/*
 * Shows one picture centred inside a margin, with all drawing done in Paint, whether for WM_PAINT
 * or directly through PaintNow. m_picture is what gets drawn; m_owned either holds that same
 * picture or is null when the picture is borrowed. Both SetImage forms prepare the picture in
 * Take, while SetText just stores a path and leaves the loading to the next Paint.
 */
#include "shell/skin/PreviewStatic.h"

#include <algorithm>
#include <utility>

#include "core/services/CpuLevel.h"
#include "media/files/MediaFileType.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockConvert.h"
#include "media/image/BlockDrawing.h"
#include "shell/skin/SkinFont.h"
#include "shell/skin/SkinGdi.h"

namespace {

constexpr COLORREF kShadowInner = 0x1E1E1E;

// Relies on the YUV kinds being numbered in one unbroken run between these two.
bool IsYuvKind(int kind) {
    return kind >= kBlockYuv && kind <= kBlockYv12Overlay;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPreviewStatic, CStatic)
ON_WM_PAINT()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CPreviewStatic::CPreviewStatic(PreviewLoader loader)
    : m_bkColour(GetSysColor(COLOR_BTNFACE)), m_loader(std::move(loader)) {}

SIZE CPreviewStatic::InnerSize() const {
    // Without a window the size comes out negative (-4 x -4 at a margin of 2), which makes Take
    // skip the shrinking.
    RECT client{0, 0, 0, 0};
    if (m_hWnd) GetClientRect(&client);
    return {client.right - 2 * m_margin, client.bottom - 2 * m_margin};
}

void CPreviewStatic::SetImage(std::unique_ptr<CImgBlock> image) {
    // The pointer is read first because the order of evaluating arguments is unspecified: the move
    // could empty `image` before get() ran.
    CImgBlock* raw = image.get();
    Take(raw, std::move(image));
}

void CPreviewStatic::SetImage(CImgBlock* borrowed) {
    Take(borrowed, nullptr);
}

// A borrowed picture that needs no converting or shrinking is kept by pointer, so it must live
// until another SetImage or SetText replaces it. When no picture results, a stored path makes
// Paint load the file again.
void CPreviewStatic::Take(CImgBlock* picture, std::unique_ptr<CImgBlock> owned) {
    m_owned.reset();
    m_picture = nullptr;
    if (picture && IsYuvKind(picture->kind)) {
        auto rgb = std::make_unique<CDIB>(24, picture->width, picture->height, false);
        if (auto* yuv = dynamic_cast<CYUV*>(picture);
            yuv && ConvertYuvToRgb(rgb.get(), yuv, CachedCpuSimdLevel())) {
            // Frees an owned YUV source, which is no longer needed once converted.
            owned = std::move(rgb);
            picture = owned.get();
        } else {
            picture = nullptr;
            owned.reset();
        }
    }
    // A picture larger than the inner area is shrunk once, here, not at every paint.
    const SIZE inner = InnerSize();
    if (picture && m_hWnd && inner.cx > 0 && inner.cy > 0 &&
        (inner.cx < picture->width || inner.cy < picture->height)) {
        // If the resize gives null, the picture stays as it is and Paint stretches it into the
        // inner area.
        if (auto fitted = ResizeBlockToFit(picture, inner.cx, inner.cy)) {
            owned = std::move(fitted);
            picture = owned.get();
        }
    }
    m_owned = std::move(owned);
    m_picture = picture;
    PaintNow();
}

void CPreviewStatic::SetText(LPCSTR path) {
    m_owned.reset();
    m_picture = nullptr;
    m_path = path ? path : "";
    PaintNow();
}

void CPreviewStatic::PaintNow() {
    if (!m_hWnd) return;
    CClientDC dc(this);
    Paint(dc.m_hDC);
}

void CPreviewStatic::OnPaint() {
    CPaintDC dc(this);
    Paint(dc.m_hDC);
}

HBRUSH CPreviewStatic::CtlColor(CDC*, UINT) {
    if (m_paintOnColourMessage) PaintNow();
    // The null brush paints no background, so the picture just drawn is not covered.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CPreviewStatic::Paint(HDC dc) {
    RECT client;
    GetClientRect(&client);
    const SIZE inner = InnerSize();
    const uint32_t background = ColourRefToRgb(m_bkColour);
    // The loader runs only while there is no picture, so a successful preview is reused by later
    // paints. A failed one clears the path, so it is not tried again at every paint.
    if (!m_picture && !m_path.empty() && m_loader) {
        const MediaFileType stillType = MediaTypeFromExtension(m_path.c_str());
        const MediaFileType type = stillType != -1 ? stillType : VideoTypeFromExtension(m_path.c_str());
        // Camera RAW files are not previewed here.
        if (type != -1 && !IsRawType(type)) {
            m_owned = m_loader(m_path.c_str(), inner.cx, inner.cy, 1);
            m_picture = m_owned.get();
        }
        if (!m_picture) m_path.clear();
    }
    if (!m_picture) {
        // Everything lies outside an empty rectangle, so this fills the whole client area.
        const RECT none{0, 0, 0, 0};
        FillOutsideRect(&none, background, dc, client.right, client.bottom);
        return;
    }
    // A smaller picture is centred at its own size: 40 x 30 in a 100 x 80 client with margin 2 has
    // an inner area of 96 x 76 and lands at 30,25 to 70,55.
    RECT place{m_margin, m_margin, m_margin + inner.cx, m_margin + inner.cy};
    if (m_picture->width < inner.cx) {
        place.left = m_margin + (inner.cx - m_picture->width) / 2;
        place.right = place.left + m_picture->width;
    }
    if (m_picture->height < inner.cy) {
        place.top = m_margin + (inner.cy - m_picture->height) / 2;
        place.bottom = place.top + m_picture->height;
    }
    FillOutsideRect(&place, background, dc, client.right, client.bottom);
    StretchBlockToDC(m_picture, &place, dc);
    if (m_margin > 0) DrawGradientShadow(&place, dc, m_margin, kShadowInner, m_bkColour, TRUE);
}
