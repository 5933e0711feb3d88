// The skinned popup menu: measuring and drawing its owner-drawn items, and showing it for an owner.
#include "shell/skin/SkinMenu.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "media/files/bmp/FileBMP.h"
#include "media/image/BlockDrawing.h"
#include "media/image/PixelOps.h"
#include "platform/ui/Afx.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinFont.h"
#include "shell/skin/SkinGdi.h"

namespace {

// Guards gColors. Setter and getter copy the whole set under the lock, so a reader does not get a
// mix of two sets.
std::mutex gColorsMutex;
SkinMenuColors gColors;

// Measures in whichever font is selected into dc, so callers select the menu font first.
SIZE TextExtent(HDC dc, const char* text) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

// A copy of the image over a block of the system menu colour, its dominant corner colour left out.
std::unique_ptr<CDIB> OverMenuColour(CDIB* image) {
    const COLORREF menu = GetSysColor(COLOR_MENU);
    const int rgb[3] = {GetRValue(menu), GetGValue(menu), GetBValue(menu)};
    auto block = CDIB::CreateFilled(rgb, image->width, image->height, image->bitsPerPixel);
    // If no block can be made the null is passed on, and DrawItem leaves the picture out.
    if (block) CopyBlockTransparent(image, block.get(), 0, 0);
    return block;
}

// Works on a copy because the item's cached image is needed untinted once the selection moves on.
// Null makes DrawItem fall back to that image.
std::unique_ptr<CDIB> TintedCopy(CDIB* image, COLORREF selection) {
    auto copy = std::make_unique<CDIB>(image->bitsPerPixel, image->width, image->height, false);
    if (!copy->pixels || !CopyBlockPixels(copy.get(), image)) return nullptr;
    ReplaceCornerColor(copy.get(), ColourRefToRgb(selection));
    return copy;
}

}  // namespace

// A menu that is already built draws its items in the new colours from the next DrawItem on, but
// its background brush keeps the colour it had in Build.
void SetSkinMenuColors(const std::array<COLORREF, 4>& colors) {
    std::lock_guard lock(gColorsMutex);
    gColors = SkinMenuColors{colors[0], colors[1], colors[2], colors[3]};
}

SkinMenuColors GetSkinMenuColors() {
    std::lock_guard lock(gColorsMutex);
    return gColors;
}

CSkinMenuItem::CSkinMenuItem(UINT commandId, const char* text, const char* acceleratorText)
    : m_commandId(commandId) {
    // A text that does not fit with its terminator is left out whole, not cut.
    if (text && std::strlen(text) < sizeof(m_text)) std::strcpy(m_text, text);
    if (acceleratorText && std::strlen(acceleratorText) < sizeof(m_accelerator))
        std::strcpy(m_accelerator, acceleratorText);
}

CSkinMenuItem::~CSkinMenuItem() = default;

std::unique_ptr<CSkinMenuItem> CSkinMenuItem::MakeSeparator() {
    auto item = std::make_unique<CSkinMenuItem>(0, nullptr);
    item->m_separator = 1;
    return item;
}

CSkinMenu::CSkinMenu(SkinMenuItems items, std::string folder)
    : m_items(std::move(items)), m_folder(folder.empty() ? GetSkinFolder() : std::move(folder)) {
    const LOGFONTA lf = SkinLogFont(FW_NORMAL);
    m_font.CreateFontIndirect(&lf);
}

CSkinMenu::~CSkinMenu() {
    // The menu goes first because it still refers to the brush.
    DestroyMenu();
    if (m_background) DeleteObject(m_background);
}

BOOL CSkinMenu::Build() {
    if (!CreatePopupMenu()) return FALSE;
    // With no items, or too many, the popup stays empty and Build still succeeds.
    if (m_items.empty() || m_items.size() > kSkinMenuMaxItems) return TRUE;
    for (size_t i = 0; i < m_items.size(); ++i) {
        CSkinMenuItem& item = *m_items[i];
        item.m_checked = 0;
        // The item's address travels as the menu's item data and comes back in MeasureItem and
        // DrawItem, so the item must stay in place while the menu is in use.
        const auto data = reinterpret_cast<LPCSTR>(&item);
        // A submenu is built before its parent entry, which needs its handle; if that fails the
        // entry becomes a plain command.
        if (item.m_submenu && item.m_submenu->Build())
            AppendMenu(MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(item.m_submenu->m_hMenu), data);
        else  // a separator is marked as one too, so the keyboard and the mouse pass over it
            AppendMenu(MF_OWNERDRAW | (item.m_separator ? MF_SEPARATOR : 0), item.m_commandId, data);
        // Addressed by position, since separators and submenu entries have no command id to go by;
        // each item appends one entry, so index and position agree.
        if (!item.m_enabled) EnableMenuItem(static_cast<UINT>(i), MF_BYPOSITION | MF_DISABLED | MF_GRAYED);
    }
    // The brush is kept in m_background because the menu goes on using it. MIM_APPLYTOSUBMENUS
    // also gives it to the submenus attached above.
    m_background = CreateSolidBrush(GetSkinMenuColors().background);
    MENUINFO info{sizeof(MENUINFO), MIM_APPLYTOSUBMENUS | MIM_BACKGROUND, 0, 0, m_background, 0, 0};
    SetMenuInfo(&info);
    return TRUE;
}

void CSkinMenu::LoadItemImage(CSkinMenuItem& item) const {
    // An image is loaded once and kept, by whichever of MeasureItem and DrawItem needs it first.
    if (item.m_image || item.m_imageName.empty()) return;
    std::string path = m_folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += item.m_imageName + ".bi";
    item.m_image = LoadBmpToDib(path.c_str());  // missing: tried again next time
}

void CSkinMenu::MeasureItem(LPMEASUREITEMSTRUCT measure) {
    auto* item = reinterpret_cast<CSkinMenuItem*>(measure->itemData);
    if (!item) return;
    if (item->m_separator) {
        measure->itemHeight = 4;
        return;
    }
    // No device context comes with a measure request, so the screen's is borrowed, with the same
    // font DrawItem uses.
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, m_font.m_hObject);
    LoadItemImage(*item);
    const SIZE text = TextExtent(dc, item->m_text);
    // The first measured item that is no separator fixes the column width for this menu: its
    // picture's width, or its text height without one.
    if (m_imageColumnWidth == 0 && item->m_image) m_imageColumnWidth = item->m_image->width;
    if (m_imageColumnWidth == 0) m_imageColumnWidth = text.cy;
    int width = 0;
    // With a column of 16 and a text 50 wide and 13 high, an item with a 16 by 16 picture measures
    // 86 by 20, and one without a picture 95 by 21.
    if (item->m_image) {
        measure->itemHeight = static_cast<UINT>(item->m_image->height + 4);
        width = item->m_image->width + m_imageColumnWidth + text.cx + 4;
    } else {
        measure->itemHeight = static_cast<UINT>(text.cy + 8);
        width = text.cx + 2 * m_imageColumnWidth + 13;
    }
    if (item->m_accelerator[0]) {
        const int accelerator = TextExtent(dc, item->m_accelerator).cx + 8;
        width += accelerator;
        m_acceleratorColumnWidth = std::max(m_acceleratorColumnWidth, accelerator);
    }
    measure->itemWidth = static_cast<UINT>(std::max(width, 0));
    SelectObject(dc, oldFont);
    ::ReleaseDC(nullptr, dc);
}

void CSkinMenu::DrawItem(LPDRAWITEMSTRUCT draw) {
    auto* item = reinterpret_cast<CSkinMenuItem*>(draw->itemData);
    if (!item) return;
    const SkinMenuColors colours = GetSkinMenuColors();
    HDC dc = draw->hDC;
    const RECT rc = draw->rcItem;
    const int itemHeight = rc.bottom - rc.top;
    if (item->m_separator) {
        HBRUSH back = CreateSolidBrush(colours.background);
        FillRect(dc, &rc, back);
        DeleteObject(back);
        // In the measured height of 4 the two rows are the middle ones; the line runs one pixel
        // past each side.
        DrawVertGradient(kSkinMenuSeparatorColor, colours.background, dc, rc.left - 1,
                         rc.top + itemHeight / 2 - 1, rc.right - rc.left + 2, 2);
        return;
    }
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const bool greyed = (draw->itemState & ODS_GRAYED) != 0;
    LoadItemImage(*item);
    std::unique_ptr<CDIB> tinted;
    CDIB* image = item->m_image.get();
    if (image && selected && item->m_selectTint) {
        tinted = TintedCopy(image, colours.selection);
        if (tinted) image = tinted.get();
    }
    RECT imageRect;
    if (image) {
        // A 16 pixel picture in a 20 pixel item starts 2 below its top; its rectangle ends 23 from
        // the left edge, and the text starts at 26.
        const int top = rc.top + (itemHeight - image->height) / 2;
        imageRect = RECT{rc.left + 2, top, rc.left + image->width + 7, top + image->height + 1};
    } else {
        imageRect = RECT{rc.left + 1, rc.top, rc.left + m_imageColumnWidth + 8, rc.bottom};
    }
    HGDIOBJ oldFont = SelectObject(dc, m_font.m_hObject);
    const SIZE text = TextExtent(dc, item->m_text);
    const int textX = imageRect.right + 3;
    const int textY = imageRect.top + (imageRect.bottom - imageRect.top - text.cy) / 2;
    const auto length = static_cast<UINT>(std::strlen(item->m_text));
    SetBkMode(dc, TRANSPARENT);
    HBRUSH fill = CreateSolidBrush(selected ? colours.selection : colours.background);
    // Fills the whole item, so it must come before text, frame and picture.
    FillRect(dc, &rc, fill);
    DeleteObject(fill);
    if (selected) {
        SetTextColor(dc, greyed ? colours.background : colours.selectedText);
        ExtTextOutA(dc, textX, textY, 0, nullptr, item->m_text, length, nullptr);
    } else if (greyed) {
        // Embossed: a white shadow below and right of the grey text.
        SetTextColor(dc, RGB(255, 255, 255));
        ExtTextOutA(dc, textX + 1, textY + 1, 0, nullptr, item->m_text, length, nullptr);
        SetTextColor(dc, kSkinMenuGreyTextColor);
        ExtTextOutA(dc, textX, textY, 0, nullptr, item->m_text, length, nullptr);
    } else {
        // The check mark is a frame around the picture's place, drawn only while the item is
        // neither selected nor greyed.
        if (draw->itemState & ODS_CHECKED) {
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            FrameRect(dc, &imageRect, black);
            DeleteObject(black);
        }
        SetTextColor(dc, colours.text);
        ExtTextOutA(dc, textX, textY, 0, nullptr, item->m_text, length, nullptr);
    }
    // Uses the text colour the branch above left in dc, and ends 8 pixels before the right edge,
    // the 8 that MeasureItem added.
    if (item->m_accelerator[0]) {
        const SIZE accelerator = TextExtent(dc, item->m_accelerator);
        ExtTextOutA(dc, rc.right - accelerator.cx - 8, rc.top + (textY - rc.top), 0, nullptr,
                    item->m_accelerator, static_cast<UINT>(std::strlen(item->m_accelerator)), nullptr);
    }
    SelectObject(dc, oldFont);
    if (!image) return;
    // With a tint the corner colour already matches the selection bar, so the picture can be drawn
    // directly.
    if (selected) {
        DrawBlockToDC(image, nullptr, dc, imageRect.left, imageRect.top);
    } else if (auto over = OverMenuColour(image)) {
        DrawBlockToDC(over.get(), nullptr, dc, imageRect.left, imageRect.top);
    }
}

// The menu and its items live only as long as this call, which is enough because TrackPopupMenu
// returns after the popup has closed. The choice reaches the owner as WM_COMMAND.
void TrackSkinMenu(HWND owner, int x, int y, SkinMenuItems items, const char* imageFolder) {
    CSkinMenu menu(std::move(items), imageFolder ? imageFolder : "");
    if (!menu.Build()) return;
    // Without the foreground, a click outside the menu might not close it.
    SetForegroundWindow(owner);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    SetForegroundWindow(owner);
    BringWindowToTop(owner);
    UpdateWindow(owner);
    // Pending paints now; bounded, since a window that never validates keeps its WM_PAINT.
    MSG msg;
    // Takes only paint messages, for any window of this thread; others stay queued.
    for (int i = 0; i < 256 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i)
        DispatchMessageA(&msg);
}
