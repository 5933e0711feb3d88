/*
 * Draws and runs a skin button whose face is chosen by m_state: 0 normal, 1 highlight, 2 pressed,
 * 3 disabled, and 4 to 7 the same when checked. Mouse handlers and timers change the state and
 * repaint, and DrawItem presents the matching image and the caption. A self-managed button sets
 * its pressed state and posts its command itself, while the others leave the press to the standard
 * button. The fade and the auto-repeat share one timer, so starting either ends the other. A link
 * button also passes its hover and press states to a partner.
 */
#include "shell/skin/GraphButton.h"

#include <algorithm>
#include <cstring>

#include "media/files/bmp/FileBMP.h"
#include "media/image/BlockBlit.h"
#include "media/image/BlockDrawing.h"
#include "shell/skin/SkinFont.h"
#include "shell/skin/SkinStrings.h"

namespace {

constexpr UINT_PTR kFadeTimer = 120;
constexpr UINT kFadeMs = 200;
constexpr UINT_PTR kRepeatTimer = 101;
constexpr UINT kRepeatFirstMs = 800;
constexpr UINT kRepeatNextMs = 100;
// Share of the highlight image in each fade frame; m_fadeStep is the index and has to stay within
// 0 to 3 when a frame is drawn.
constexpr int kFadePercents[] = {60, 80, 90, 100};

std::unique_ptr<CImgBlock> LoadSkinBitmap(const char* folder, const char* name, const char* suffix) {
    return LoadBmpToDib(SkinFilePath(folder, std::string(name) + suffix).c_str());
}

}  // namespace

void LoadButtonImageSet(ButtonImageSet* set, const char* folder, const char* name) {
    if (!set || !folder || !name) return;
    static const char* const kSuffixes[] = {"_normal.bi",    "_highlight.bi",    "_down.bi",
                                            "_disable.bi",   "_check_normal.bi", "_check_highlight.bi",
                                            "_check_down.bi"};
    // The order of the suffixes is the order of the states, so the index serves as the slot
    // number.
    for (size_t i = 0; i < std::size(kSuffixes); ++i)
        set->images[i] = LoadSkinBitmap(folder, name, kSuffixes[i]);
    set->images[7].reset();  // there is no checked-disabled file
}

BEGIN_MESSAGE_MAP(CGraphButton, CButton)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSELEAVE()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CGraphButton::CGraphButton(int id) {
    kind = kSkinKindButton;
    controlId = id;
    images.resize(kButtonImageSlots);
    m_captionFont = SkinLogFont();
}

CGraphButton::~CGraphButton() {
    // Destroying the window here lets OnDestroy and OnNcDestroy run while the button's members
    // still exist.
    DestroyWindow();
}

int CGraphButton::Load(const SkinBytes& record) {
    images.clear();
    SkinControlElement::Load(record);
    // Brings the list back to the full slot count after the base class has loaded it, so that the
    // loop can index every slot. The slots are borrowed pointers into `images` and must be set
    // again whenever it changes.
    images.resize(kButtonImageSlots);
    for (int i = 0; i < kButtonImageSlots; ++i)
        m_slots[size_t(i)] = images[size_t(i)].get();
    return 1;
}

void CGraphButton::SetTableData(int tooltipStringId, int captionStringId, int x, int y) {
    tooltipId = tooltipStringId;
    captionId = captionStringId;
    captionX = x;
    captionY = y;
    // An id of 0 or less leaves the caption and position in use as they were.
    if (captionStringId > 0) {
        m_captionId = captionStringId;
        m_captionX = x;
        m_captionY = y;
    }
}

int CGraphButton::Create(HWND parent) {
    const RECT rect = DesignRect();
    if (!CButton::Create(name, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, CWnd::FromHandle(parent),
                         UINT(controlId)))
        return 0;
    hwnd = m_hWnd;
    // Tooltip and caption texts are loaded only now, as registering the tooltip needs the window.
    if (tooltipId > 0) SetTooltip(tooltipId);
    if (m_captionId > 0) m_caption = LoadSkinString(m_captionId);
    return 1;
}

void CGraphButton::Enable(BOOL on, BOOL redraw) {
    if (!m_hWnd || bool(IsWindowEnabled()) == bool(on)) return;
    SkinElement::Enable(on, redraw);
    EnableWindow(on);
    const bool checked = m_state >= 4;
    // Keeps the checked half of the states: a checked, highlighted button (5) becomes 7 when
    // disabled and 4 when enabled again.
    m_state = on ? (checked ? 4 : 0) : (checked ? 7 : 3);
    if (redraw) RepaintNow();
}

void CGraphButton::Show(BOOL on) {
    SkinElement::Show(on);
    if (m_hWnd) ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void CGraphButton::SetCheck(BOOL on) {
    // Has to be set before ResetLook, which picks state 4 or 0 from it.
    m_checked = on ? TRUE : FALSE;
    ResetLook();
    if (m_hWnd) SendMessage(BM_SETCHECK, WPARAM(on), 0);
}

void CGraphButton::SetTooltip(int stringId) {
    m_tooltipId = stringId;
    m_tooltipText = LoadSkinString(stringId);
    if (m_hWnd) RegisterSkinTooltip(m_hWnd, m_tooltipText);
}

void CGraphButton::SetText(const char* text) {
    if (!text) return;
    // Takes at most 255 bytes and does not repaint.
    m_caption.assign(text, strnlen(text, 255));
}

// Mixes `percent` of b into a. The result has a's size and pixel format; images below 24 bits per
// pixel or a failed lock give null.
std::unique_ptr<CDIB> CGraphButton::Blend(CImgBlock* a, CImgBlock* b, int percent) {
    if (!a || !b || a->bitsPerPixel < 24 || b->bitsPerPixel < 24) return nullptr;
    auto out = std::make_unique<CDIB>(a->bitsPerPixel, a->width, a->height, false);
    BlockLock la(a), lb(b), lo(out.get());
    if (!la || !lb || !lo) return nullptr;
    const int bytesA = a->BytesPerPixel(), bytesB = b->BytesPerPixel();
    for (int y = 0; y < a->height; ++y) {
        const uint8_t* pa = la.pixels() + ptrdiff_t(y) * a->stride;
        uint8_t* po = lo.pixels() + ptrdiff_t(y) * out->stride;
        // Copying the whole row first also keeps a fourth byte per pixel, which the mixing below
        // leaves alone.
        std::memcpy(po, pa, size_t(a->width) * size_t(bytesA));
        // Pixels outside b keep a's colour.
        if (y >= b->height) continue;
        const uint8_t* pb = lb.pixels() + ptrdiff_t(y) * b->stride;
        // At 60 percent, a channel of 100 in a and 200 in b gives (100 * 40 + 200 * 60) / 100 =
        // 160.
        for (int x = 0; x < std::min(a->width, b->width); ++x)
            for (int c = 0; c < 3; ++c)
                po[x * bytesA + c] =
                    uint8_t((pa[x * bytesA + c] * (100 - percent) + pb[x * bytesB + c] * percent) / 100);
    }
    return out;
}

void CGraphButton::LoadImages(const char* folder, const char* imageName) {
    if (!folder || !imageName) return;
    static const std::pair<int, const char*> kFiles[] = {
        {0, "_normal.bi"}, {2, "_down.bi"}, {1, "_highlight.bi"}, {3, "_disable.bi"}};
    // Only slots 0 to 3 are replaced; the checked faces stay as they were. The button takes its
    // size from the normal image, if there is one.
    images.resize(kButtonImageSlots);
    for (const auto& [slot, suffix] : kFiles) {
        images[size_t(slot)] = LoadBmpToDib(SkinFilePath(folder, std::string(imageName) + suffix).c_str());
        m_slots[size_t(slot)] = images[size_t(slot)].get();
    }
    std::memset(name, 0, sizeof(name));
    std::strncpy(name, imageName, sizeof(name) - 1);
    if (CImgBlock* normal = Slot(0)) {
        width = uint16_t(normal->width);
        height = uint16_t(normal->height);
    }
}

void CGraphButton::SetImageSet(const ButtonImageSet* set) {
    // The slots only borrow the set's images, so the set has to outlive their use here. A null set
    // empties every slot.
    for (int i = 0; i < kButtonImageSlots; ++i)
        m_slots[size_t(i)] = set ? set->images[size_t(i)].get() : nullptr;
    if (m_hWnd) RepaintNow();
}

CImgBlock* CGraphButton::FaceImage() const {
    // Falls back step by step when a face is missing. For state 5 on a checked button it tries
    // slots 5, 4, 2 and then 0; null means that there is nothing to draw.
    CImgBlock* image = Slot(m_state);
    if (!image && m_checked) image = Slot(4);
    if (!image) image = m_state <= 3 ? Slot(0) : m_state == 7 ? Slot(3) : Slot(2);
    if (!image) image = Slot(0);
    return image;
}

void CGraphButton::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    if (!m_hWnd) return;
    if (drawItem) {
        const bool disabled = drawItem->itemState & ODS_DISABLED;
        // A self-managed button sets its pressed state in the mouse handlers, so only the disabled
        // flag is taken over here. For the others an enabled, unpressed button keeps its state,
        // which preserves the highlight.
        if (m_selfManaged) {
            if (disabled) m_state = m_checked ? 7 : 3;
        } else if (drawItem->itemState & ODS_SELECTED) {
            m_state = m_checked ? 6 : 2;
        } else if (disabled) {
            m_state = m_checked ? 7 : 3;
        }
    }
    if (CImgBlock* image = FaceImage()) {
        CWindowCanvas canvas(m_hWnd, nullptr);
        canvas.Present(image, 0, 0, nullptr);
    }
    CopyFaceIntoGroup();
    if (!m_caption.empty()) {
        CClientDC dc(this);
        DrawCaption(dc.m_hDC);
    }
}

// The face goes in at the button's design position less the group's: x 120 in a group at x 100 is
// copied to 20.
void CGraphButton::CopyFaceIntoGroup() {
    if (!m_group || !m_group->background) return;
    CImgBlock* image = Slot(m_state);
    if (!image) image = m_state <= 3 ? Slot(0) : Slot(2);
    if (!image) return;
    // Background repaints of the group then show the current face.
    CopyBlockAt(image, m_group->background.get(), designX - m_group->designX, designY - m_group->designY,
                nullptr);
}

void CGraphButton::DrawCaption(HDC dc) {
    HFONT font = CreateFontIndirectA(&m_captionFont);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled() ? m_captionColour : m_disabledCaptionColour);
    RECT client;
    GetClientRect(&client);
    RECT measured = client;
    const UINT wrap = m_captionWordWrap ? DT_WORDBREAK : 0;
    // Only measures the text; `measured` shrinks to its size for the centring below.
    DrawTextA(dc, m_caption.c_str(), -1, &measured, DT_CALCRECT | DT_NOPREFIX | wrap);
    // A negative coordinate asks for centring. A text 40 wide in a client area of 100 starts at (0
    // + 100 - 40) / 2 + 1 = 31.
    int x = m_captionX >= 0 ? m_captionX : (measured.left + client.right - measured.right) / 2 + 1;
    int y =
        m_captionY >= 0 ? m_captionY : client.top + (measured.top + client.bottom - measured.bottom) / 2 - 1;
    // The caption moves one pixel right and down with a pressed face.
    if (m_state == 2 || m_state == 6) {
        ++x;
        ++y;
    }
    RECT place{x, y, x + (measured.right - measured.left), y + (measured.bottom - measured.top)};
    if (m_captionWordWrap) place.right = std::max(place.right, client.right);
    DrawTextA(dc, m_caption.c_str(), -1, &place,
              DT_NOPREFIX | (m_captionWordWrap ? DT_WORDBREAK : DT_VCENTER));
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

void CGraphButton::StopTimer() {
    if (m_timer && m_hWnd) KillTimer(m_timer);
    m_timer = 0;
}

void CGraphButton::StartTimer(UINT_PTR id, UINT ms) {
    // m_timer holds a single id, so a running timer has to be stopped before it is overwritten.
    StopTimer();
    m_timer = SetTimer(id, ms);
}

void CGraphButton::ShowHover() {
    // Returning early when the highlight is already shown avoids a repaint on every mouse move. A
    // pressed face stays pressed.
    if (!m_checked) {
        if (m_state == 1) return;
        if (m_state != 2) m_state = 1;
    } else {
        if (m_state == 5) return;
        if (m_state != 6) m_state = 5;
    }
    RepaintNow();
}

void CGraphButton::ResetLook() {
    m_state = m_checked ? 4 : 0;
    m_tracking = false;
    // A repeat timer is left running; OnTimer ends it on its next tick, as the state is no longer
    // 2.
    if (m_timer == kFadeTimer) StopTimer();
    if (m_hWnd) RepaintNow();
}

void CGraphButton::OnMouseMove(UINT, CPoint) {
    // With bit 0 set, the first move starts the fade and further moves change nothing while its
    // timer runs. Once the timer has ended, the next move sets the highlight state.
    if (!(m_fadeHover & 1)) {
        ShowHover();
    } else if (!m_tracking) {
        m_tracking = true;
        m_fadeStep = 0;
        StartTimer(kFadeTimer, kFadeMs);
    } else if (!m_timer) {
        ShowHover();
    }
    // Windows drops the request once it has sent WM_MOUSELEAVE, so it is renewed with each move.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    Default();
}

void CGraphButton::OnLButtonDown(UINT, CPoint) {
    m_clickSuppressed = false;
    if (m_timer == kFadeTimer) StopTimer();
    // A held button repeats its command first after 800 ms and then every 100 ms.
    if (m_autoRepeat) StartTimer(kRepeatTimer, kRepeatFirstMs);
    // Returns before Default, so the standard button never sees this press.
    if (m_selfManaged) {
        m_state = m_checked ? 6 : 2;
        RepaintNow();
        return;
    }
    m_state = 2;
    Default();
}

void CGraphButton::OnLButtonUp(UINT, CPoint point) {
    if (m_timer == kFadeTimer) StopTimer();
    HWND parent = ::GetParent(m_hWnd);
    if (m_selfManaged) {
        m_state = m_checked ? 4 : 0;
        // Posted, so the parent handles the command after this handler has returned.
        if (!m_clickSuppressed && parent) ::PostMessageA(parent, WM_COMMAND, WPARAM(controlId), 0);
        // The posted move runs OnMouseMove after the release and brings the hover look back.
        PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(point.x), WORD(point.y)));
        RepaintNow();
    } else {
        m_state = 0;
    }
    if (parent)
        ::PostMessageA(parent, WM_SKINBUTTON_UP, reinterpret_cast<WPARAM>(m_hWnd),
                       reinterpret_cast<LPARAM>(m_previousFocus));
    Default();
}

void CGraphButton::OnLButtonDblClk(UINT, CPoint) {
    // The second press of a double click arrives here instead of in OnLButtonDown. The flag keeps
    // the release after it from posting another command on a self-managed button; an
    // auto-repeating button posts one here.
    m_clickSuppressed = true;
    if (m_autoRepeat)
        if (HWND parent = ::GetParent(m_hWnd)) ::PostMessageA(parent, WM_COMMAND, WPARAM(controlId), 0);
}

void CGraphButton::OnMouseLeave() {
    ResetLook();
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageA(parent, WM_SKINBUTTON_LEAVE, 0, 0);
}

void CGraphButton::OnTimer(UINT_PTR) {
    if (m_timer == kFadeTimer) {
        // Ticks at 200, 400, 600 and 800 ms draw 60, 80, 90 and 100 percent. The timer stops at
        // step 3, before the last frame is drawn, and a new fade starts again from 0.
        if (m_fadeStep > 2) {
            StopTimer();
            m_fadeStep = 3;
        }
        // The checked images are used only when both exist; otherwise the unchecked pair fades.
        const bool checkedPair = m_checked && Slot(4) && Slot(5);
        if (auto frame = Blend(checkedPair ? Slot(4) : Slot(0), checkedPair ? Slot(5) : Slot(1),
                               kFadePercents[m_fadeStep])) {
            CWindowCanvas canvas(m_hWnd, nullptr);
            canvas.Present(frame.get(), 0, 0, nullptr);
        }
        ++m_fadeStep;
        if (!m_caption.empty()) {
            CClientDC dc(this);
            DrawCaption(dc.m_hDC);
        }
    } else if (m_timer == kRepeatTimer) {
        StopTimer();
        // The repeat goes on only while the state is 2, so a release ends it at the next tick.
        if (m_state == 2) {
            StartTimer(kRepeatTimer, kRepeatNextMs);
            if (HWND parent = ::GetParent(m_hWnd)) ::PostMessageA(parent, WM_COMMAND, WPARAM(controlId), 0);
        }
    }
}

void CGraphButton::OnDestroy() {
    StopTimer();
    Default();
}

void CGraphButton::OnSetFocus(CWnd* previous) {
    // Kept for OnLButtonUp, which hands it to the parent with WM_SKINBUTTON_UP.
    m_previousFocus = previous ? previous->m_hWnd : nullptr;
    Default();
}

void CGraphButton::OnNcDestroy() {
    hwnd = nullptr;
    m_timer = 0;
    Default();
}

// ---- CGraphLinkButton ----

BEGIN_MESSAGE_MAP(CGraphLinkButton, CGraphButton)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

void CGraphLinkButton::SetPartnerState(int from, int to) {
    // A negative `from` matches any state. Otherwise the partner changes only from the expected
    // state, so hovering does not highlight a disabled partner (3).
    if (m_partner && m_partner->m_hWnd && (from < 0 || m_partner->State() == from))
        m_partner->SetLookState(to);
}

void CGraphLinkButton::OnMouseMove(UINT flags, CPoint point) {
    SetPartnerState(0, 1);
    CGraphButton::OnMouseMove(flags, point);
}

void CGraphLinkButton::OnLButtonDown(UINT flags, CPoint point) {
    if (m_mirrorPress) SetPartnerState(-1, 2);
    CGraphButton::OnLButtonDown(flags, point);
}

void CGraphLinkButton::OnLButtonUp(UINT flags, CPoint point) {
    if (m_mirrorPress) SetPartnerState(2, 0);
    CGraphButton::OnLButtonUp(flags, point);
}

void CGraphLinkButton::OnMouseLeave() {
    // Only a highlighted partner goes back to normal; a pressed one keeps its look.
    SetPartnerState(1, 0);
    CGraphButton::OnMouseLeave();
}
