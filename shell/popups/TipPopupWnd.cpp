/*
 * Plays an animation in a small popup, with or without a skinned border, either modeless through
 * Create or blocking through DoModal. LoadImage has to succeed first, as Create refuses an empty
 * animation and derives the window's size from it. A timer steps through the frames, and OnPaint
 * copies the current one into the border picture on show, a plain pointer to one of two owned
 * pictures. Start, click and Escape go as messages to the notify window, which can end a modal
 * popup through EndModalLoop.
 */
#include "shell/popups/TipPopupWnd.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "media/image/BlockDrawing.h"
#include "media/image/ImgBlock.h"
#include "shell/popups/BalloonMsg.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinImage.h"
#include "shell/skin/SkinPopupWnd.h"

namespace {

constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kTickMs = 10;
constexpr int kFrameOffset = 4;  // where the animation sits in the border, whatever its thickness

std::unique_ptr<CDIB> LoadPiece(const char* name) {
    return LoadSkinImageFrom(GetSkinFolder(), name);
}

// B, G, R of a pixel of a 24- or 32-bit picture (top-down rows).
const std::uint8_t* PixelAt(const CDIB& picture, int x, int y) {
    return picture.pixels + static_cast<std::size_t>(y) * picture.stride +
           static_cast<std::size_t>(x) * (picture.bitsPerPixel / 8);
}

void PutPixel(CDIB& picture, int x, int y, const std::uint8_t* bgr) {
    std::memcpy(
        picture.pixels + static_cast<std::size_t>(y) * picture.stride + static_cast<std::size_t>(x) * 3, bgr,
        3);
}

// Index into a piece of `pieceLength` for position `i` of a strip of `stripLength`: the first `cut` entries,
// then entry `cut` repeated, then the piece's rest; a piece at least as long as the strip gives its start and
// then its last stripLength - cut entries.
int SliceIndex(int i, int stripLength, int pieceLength) {
    // Piece 10, strip 20: cut is 5, so 0 to 4 map to themselves, 5 to 14 give entry 5, and 15 to
    // 19 give 5 to 9. Piece 10, strip 6: the last three places are kept for the piece's end, cut
    // is 3, and the strip takes 0, 1, 2, 7, 8, 9.
    const int cut = std::max(0, std::min(pieceLength / 2, stripLength - 3));
    if (i < cut) return i;
    const int repeated = stripLength - pieceLength;
    if (repeated >= 0) return i < cut + repeated ? cut : i - repeated;
    return pieceLength - (stripLength - i);
}

}  // namespace

BEGIN_MESSAGE_MAP(CTipPopupWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_SIZE()
END_MESSAGE_MAP()

CTipPopupWnd::CTipPopupWnd() = default;

CTipPopupWnd::~CTipPopupWnd() {
    m_overlay.reset();
    // Destroyed here, while the object is still a CTipPopupWnd; in the base destructor its own
    // handlers would no longer be reached.
    if (m_hWnd) DestroyWindow();
}

BOOL CTipPopupWnd::LoadImage(const char* name) {
    if (!name) return FALSE;
    const std::string path = GetSkinFolder() + name + ".gi";
    std::error_code error;
    // The error_code form reports a failed lookup as false instead of throwing. A missing file
    // leaves the loaded animation as it was.
    if (!std::filesystem::is_regular_file(path, error)) return FALSE;
    return m_animation.Load(path.c_str()) ? TRUE : FALSE;
}

CPoint CTipPopupWnd::CentredOn(const CRect& owner, CSize size, CSize screen) {
    int x = owner.left + owner.Width() / 2 - size.cx / 2;
    if (x < 0) x = 0;
    if (x + size.cx > screen.cx) x = screen.cx - size.cx;
    int y = owner.top + owner.Height() / 2 - size.cy / 2;
    if (y < 0) y = 0;
    if (y + size.cy > screen.cy) y = screen.cy - size.cy;
    return CPoint(x, y);
}

std::unique_ptr<CDIB> CTipPopupWnd::BuildBorder(const CDIB* horizontal, const CDIB* vertical, int imageWidth,
                                                int imageHeight) {
    if (!horizontal || !vertical || !horizontal->pixels || !vertical->pixels) return nullptr;
    // The vertical piece's width is the margin on all four sides: a 100 x 50 image with a
    // thickness of 4 gives 108 x 58.
    const int thickness = vertical->width;
    const int width = imageWidth + 2 * thickness;
    const int height = imageHeight + 2 * thickness;
    auto border = std::make_unique<CDIB>(24, width, height, false);  // starts black
    if (!border->pixels) return nullptr;
    // Top edge, and turned by 180 degrees the bottom one.
    for (int y = 0; y < std::min(horizontal->height, height); ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* source = PixelAt(*horizontal, SliceIndex(x, width, horizontal->width), y);
            PutPixel(*border, x, y, source);
            // Pixel (0, 0) also goes to (width - 1, height - 1), so one piece serves two opposite
            // edges.
            PutPixel(*border, width - 1 - x, height - 1 - y, source);
        }
    }
    // Left edge between them, and turned the right one.
    const int stripHeight = height - 2 * horizontal->height;
    // The strip is what the two horizontal edges leave free: a height of 58 with edges of 4 gives
    // 50 rows.
    for (int y = 0; y < stripHeight; ++y) {
        for (int x = 0; x < std::min(vertical->width, width); ++x) {
            const std::uint8_t* source = PixelAt(*vertical, x, SliceIndex(y, stripHeight, vertical->height));
            PutPixel(*border, x, horizontal->height + y, source);
            PutPixel(*border, width - 1 - x, horizontal->height + stripHeight - 1 - y, source);
        }
    }
    return border;
}

CPoint CTipPopupWnd::CentredOnOwner() const {
    CRect area;
    if (m_owner && m_owner->GetSafeHwnd()) m_owner->GetWindowRect(&area);
    return CentredOn(area, CSize(m_width, m_height),
                     CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

std::unique_ptr<CDIB> CTipPopupWnd::LoadBorder(bool hover) const {
    const auto horizontal = LoadPiece(hover ? "chprog_hori" : "cprog_hori");
    const auto vertical = LoadPiece(hover ? "chprog_vert" : "cprog_vert");
    return BuildBorder(horizontal.get(), vertical.get(), m_animation.Width(), m_animation.Height());
}

BOOL CTipPopupWnd::Create(int x, int y, CWnd* owner, HWND notify, DWORD exStyle, DWORD style, BOOL overlay) {
    // Also protects StartAnimation, which divides by the frame count.
    if (m_animation.Frames().empty()) return 0;
    if (m_framed) {
        m_normalBorder = LoadBorder(false);
        if (!m_normalBorder) return 0;
        m_shownBorder = m_normalBorder.get();
        m_width = m_normalBorder->width;
        m_height = m_normalBorder->height;
    } else {
        m_shownBorder = nullptr;
        m_width = m_animation.Width();
        m_height = m_animation.Height();
    }
    m_notify = notify;
    m_owner = owner;
    // Skipped for a modal popup, as DoModal has asked for the overlay itself.
    if (overlay && !m_modal) ShowOverlay();
    // Either coordinate below 0 asks for centring, which needs the owner and the size set above.
    if (x < 0 || y < 0) {
        const CPoint at = CentredOnOwner();
        x = at.x;
        y = at.y;
    }
    const LPCSTR className = AfxRegisterWndClass(0, LoadCursor(nullptr, m_clickable ? IDC_ARROW : IDC_WAIT));
    if (!CreateEx(exStyle, className, "", style, CRect(x, y, x + m_width, y + m_height), owner, 0)) return 0;
    // A layered window stays invisible until its attributes are set.
    if (exStyle & WS_EX_LAYERED) ::SetLayeredWindowAttributes(m_hWnd, 0, kAlpha, LWA_ALPHA);
    StartAnimation();
    if (m_modal && m_hWnd) SetFocus();
    return m_hWnd ? 1 : 0;
}

void CTipPopupWnd::StartAnimation() {
    m_currentFrame = 0;
    // With a single frame this is 0, so the animation stays on it.
    m_nextFrame = 1 % FrameCount();
    Invalidate();
    UpdateWindow();
    SetTimer(kAnimationTimer, kTickMs, nullptr);
    // Sent, not posted: the receiver runs before this returns and may call EndModalLoop while
    // DoModal has not yet entered its loop.
    if (m_notify) ::SendMessageA(m_notify, WM_TIPPOPUP_START, 0, 0);
}

void CTipPopupWnd::EndModalLoop(int result) {
    if (m_modal && !m_hWnd) return;
    // Recorded because RunModalLoop sets its own continue flag on entry, so an end asked for
    // before that would be lost. DoModal checks this flag and skips the loop.
    m_endedEarly = true;
    m_earlyResult = result;
    CWnd::EndModalLoop(result);
}

int CTipPopupWnd::DoModal(CWnd* owner, HWND notify, BOOL overlay) {
    if (!owner || !owner->GetSafeHwnd()) return -1;
    // Set before Create, which reads it to leave out the overlay and to take the focus.
    m_modal = true;
    m_endedEarly = false;
    m_notify = notify;
    m_owner = owner;
    if (overlay) ShowOverlay();
    if (!Create(-1, -1, owner, notify, WS_EX_LAYERED, WS_POPUP | WS_CHILD | WS_VISIBLE, overlay)) {
        m_modal = false;
        return -1;
    }
    // An owner that was already disabled stays disabled afterwards.
    const bool ownerWasEnabled = owner->IsWindowEnabled();
    owner->EnableWindow(FALSE);
    EnableWindow(TRUE);
    SetFocus();
    SetCapture();
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The notify window may have ended the popup already, inside its handler of WM_TIPPOPUP_START.
    const int result = m_endedEarly ? m_earlyResult : RunModalLoop();
    m_overlay.reset();
    // The owner is enabled before DestroyWindow, so that activation can return to it.
    if (ownerWasEnabled) owner->EnableWindow(TRUE);
    owner->SetFocus();
    ::ReleaseCapture();
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    DestroyWindow();
    m_modal = false;
    return result;
}

void CTipPopupWnd::ShowOverlay() {
    if (m_overlay || !m_owner || !m_owner->GetSafeHwnd()) return;
    auto overlay = std::make_unique<CDimOverlayWnd>();
    if (overlay->CreateOver(m_owner->GetSafeHwnd(), kOverlayColour, kOverlayAlpha))
        m_overlay = std::move(overlay);
}

void CTipPopupWnd::Reposition(int x, int y) {
    if (!m_hWnd) return;
    if (x < 0 || y < 0) {
        const CPoint at = CentredOnOwner();
        x = at.x;
        y = at.y;
    }
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The overlay follows the owner's present rectangle, not the popup's new place.
    if (m_overlay && m_owner && m_owner->GetSafeHwnd()) {
        CRect area;
        m_owner->GetWindowRect(&area);
        m_overlay->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CTipPopupWnd::SetTipText(const char* text) {
    m_tipText = text ? text : "";
}

void CTipPopupWnd::ShowBalloon() {
    if (m_tipText.empty() || !m_hWnd) return;
    // The owner (the main frame of a notice) hosts the balloon, so that its focus changes close it.
    HWND host = m_owner && m_owner->GetSafeHwnd() ? m_owner->GetSafeHwnd() : m_hWnd;
    CBalloonMsg::Show(nullptr, m_tipText.c_str(), "", m_hWnd, host, kBalloonIconInfo);
}

void CTipPopupWnd::OnTimer(UINT_PTR id) {
    if (id != kAnimationTimer) {
        CWnd::OnTimer(id);
        return;
    }
    const auto& frames = m_animation.Frames();
    // Holds off an index past the end, as after loading a shorter animation; the modulo below
    // brings it back into range.
    if (m_nextFrame >= 0 && m_nextFrame < FrameCount()) {
        m_currentFrame = m_nextFrame;
        // Delays count in steps of 10 ms: 5 waits 50 ms, and 0 is raised to one step. SetTimer
        // with the same id replaces the running period.
        const int delay = std::max(1, frames[static_cast<std::size_t>(m_currentFrame)].delay);
        SetTimer(kAnimationTimer, static_cast<UINT>(delay) * kTickMs, nullptr);
        Invalidate();
        UpdateWindow();
    }
    m_nextFrame = (m_nextFrame + 1) % std::max(1, FrameCount());
}

void CTipPopupWnd::OnPaint() {
    // Constructed before any return, since it validates the window; otherwise WM_PAINT would keep
    // coming.
    CPaintDC dc(this);
    const auto& frames = m_animation.Frames();
    if (frames.empty()) return;
    CDIB* frame = frames[static_cast<std::size_t>(m_currentFrame)].picture.get();
    if (!m_shownBorder) {
        DrawBlockToDC(frame, nullptr, dc.m_hDC, 0, 0);
        return;
    }
    auto* border = const_cast<CDIB*>(m_shownBorder);
    // The frame is written into the border picture itself, over the previous frame, three bytes
    // per pixel on both sides. A 100-wide frame fills columns 4 to 103; a larger one is cut at the
    // border picture's right and bottom.
    for (int y = 0; y < frame->height && y + kFrameOffset < border->height; ++y)
        std::memcpy(
            border->pixels + static_cast<std::size_t>(y + kFrameOffset) * border->stride + kFrameOffset * 3,
            frame->pixels + static_cast<std::size_t>(y) * frame->stride,
            static_cast<std::size_t>(std::min(frame->width, border->width - kFrameOffset)) * 3);
    DrawBlockToDC(border, nullptr, dc.m_hDC, 0, 0);
}

BOOL CTipPopupWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CTipPopupWnd::OnMouseMove(UINT, CPoint) {
    if (!m_clickable || !m_framed) return;
    // Loaded at the first move over the popup and then kept; if that fails, the normal border
    // stays on show.
    if (!m_hoverBorder) m_hoverBorder = LoadBorder(true);
    const CDIB* wanted = m_hoverBorder ? m_hoverBorder.get() : m_normalBorder.get();
    if (m_shownBorder != wanted) {
        m_shownBorder = wanted;
        Invalidate();
    }
    // TrackMouseEvent reports one leave and then ends, so OnMouseLeave clears the flag and the
    // next move asks again.
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
}

void CTipPopupWnd::OnMouseLeave() {
    m_trackingLeave = false;
    if (m_framed && m_normalBorder) m_shownBorder = m_normalBorder.get();
    Invalidate();
}

void CTipPopupWnd::OnLButtonDown(UINT, CPoint) {
    // Posted, so the receiver acts after this handler has returned; the pointer tells it which
    // popup was clicked.
    if (m_clickable && m_notify)
        ::PostMessageA(m_notify, WM_TIPPOPUP_CLICKED, 0, reinterpret_cast<LPARAM>(this));
}

void CTipPopupWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // The region leaves out its right and bottom edges, hence the + 1. Windows owns the region
    // once it is set, so it is not deleted here.
    if (cx > 0 && cy > 0) ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, cx + 1, cy + 1, 4, 4), TRUE);
}

BOOL CTipPopupWnd::PreTranslateMessage(MSG* msg) {
    // Escape does not close the popup: the notify window is told and decides. Without one the key
    // goes its normal way.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_notify) {
        ::PostMessageA(m_notify, WM_TIPPOPUP_CANCEL, 0, 0);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}
