// The skinned popup menu: every context and drop-down menu of the program is a list of CSkinMenuItem
// entries shown by TrackSkinMenu as an owner-drawn popup menu in the skin's colours (a dark background, a
// light selection bar, optional item icons from the skin folder, right-aligned accelerator texts and
// gradient separators). The chosen command reaches the owner as WM_COMMAND.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "media/image/ImgBlock.h"
#include "platform/ui/AfxGdi.h"
#include "platform/ui/AfxMenus.h"

class CSkinMenu;

class CSkinMenuItem {
  public:
    // A text of 260 characters or more, or an accelerator text of 32 or more, is left empty.
    CSkinMenuItem(UINT commandId, const char* text, const char* acceleratorText = nullptr);
    static std::unique_ptr<CSkinMenuItem> MakeSeparator();
    ~CSkinMenuItem();

    UINT m_commandId = 0;
    char m_text[260] = {};
    std::string m_imageName;        // a skin image name without ".bi"; empty for none
    std::unique_ptr<CDIB> m_image;  // loaded from the name on first use
    BOOL m_selectTint = 0;          // a selected item's image gets the selection colour in its corners
    BOOL m_separator = 0;
    BOOL m_checked = 0;
    BOOL m_enabled = 1;
    std::unique_ptr<CSkinMenu> m_submenu;  // opens as a cascading menu
    char m_accelerator[32] = {};
};

using SkinMenuItems = std::vector<std::unique_ptr<CSkinMenuItem>>;

// The colours every skinned menu uses (COLORREF), in the order the UI settings keep them.
struct SkinMenuColors {
    COLORREF selection = 0xCAB4A5;
    COLORREF text = 0xFEFEFE;
    COLORREF background = 0x735C52;
    COLORREF selectedText = 0x3C3C3C;
};
inline constexpr COLORREF kSkinMenuSeparatorColor = 0x8A7066;
inline constexpr COLORREF kSkinMenuGreyTextColor = 0x99A8AC;
// Set once at start-up from the UI settings (selection, text, background, selected text).
void SetSkinMenuColors(const std::array<COLORREF, 4>& colors);
SkinMenuColors GetSkinMenuColors();

// One skinned popup menu: owns its items (and through them its submenus).
class CSkinMenu : public CMenu {
  public:
    // folder: where item images are read from; empty for the skin folder.
    CSkinMenu(SkinMenuItems items, std::string folder = {});
    ~CSkinMenu() override;

    // Makes the popup menu: nothing is appended for an empty list or one of more than 1000 items.
    BOOL Build();

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

    const SkinMenuItems& Items() const { return m_items; }
    int ImageColumnWidth() const { return m_imageColumnWidth; }

  private:
    void LoadItemImage(CSkinMenuItem& item) const;

    SkinMenuItems m_items;
    std::string m_folder;
    int m_imageColumnWidth = 0;
    int m_acceleratorColumnWidth = 0;
    CFont m_font;
    HBRUSH m_background = nullptr;
};

inline constexpr size_t kSkinMenuMaxItems = 1000;

// Shows the items as a skinned popup menu at the screen point for the owner; the chosen command is posted to
// the owner as WM_COMMAND. The list is taken over and freed when the menu closes.
void TrackSkinMenu(HWND owner, int x, int y, SkinMenuItems items, const char* imageFolder = nullptr);
