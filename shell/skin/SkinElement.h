// The elements of a skin layout: the interface every element offers, the common state behind it, and the
// element kinds read from a container (groups with their background and children, items, and the button and
// slider records that the skinned controls take their geometry and images from).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/image/ImgBlock.h"
#include "platform/ui/WinUser.h"
#include "shell/skin/SkinBytes.h"

inline constexpr int SKIN_ANCHOR_RIGHT = 1;
inline constexpr int SKIN_ANCHOR_BOTTOM = 2;
inline constexpr int SKIN_ANCHOR_HCENTER = 4;
inline constexpr int SKIN_ANCHOR_VCENTER = 8;

// The largest window size a layout takes (what a window can be): design sizes, resizes and stretched
// elements are held to 0..kSkinMaxLength, so a damaged container cannot make the arithmetic overflow or a
// stretch fill a picture no window could show.
inline constexpr int kSkinMaxLength = 32767;
inline constexpr int ClampSkinLength(int64_t length) {
    return length < 0 ? 0 : length > kSkinMaxLength ? kSkinMaxLength : static_cast<int>(length);
}

class ISkinElement {
  public:
    virtual ~ISkinElement() = default;
    // Places the element for a change (dx, dy) of the owner's size against the design size.
    virtual void Move(int dx, int dy) = 0;
    virtual void Enable(BOOL on, BOOL redraw) = 0;
    virtual void Show(BOOL on) = 0;
    virtual void SetAnchor(int flags) = 0;
    // Reads the record; returns the offset of a group's child count, 1 for other kinds. Raises EMyUIError for
    // a record that does not hold what its kind needs.
    virtual int Load(const SkinBytes& record) = 0;
    // Non-zero on success.
    virtual int Create(HWND parent) = 0;
};

class SkinElement : public ISkinElement {
  public:
    void Move(int dx, int dy) override;
    void Enable(BOOL on, BOOL redraw) override;
    void Show(BOOL on) override;
    void SetAnchor(int flags) override;
    int Load(const SkinBytes& record) override;
    int Create(HWND parent) override;

    RECT CurrentRect() const { return {x, y, x + width, y + height}; }
    RECT DesignRect() const { return {designX, designY, designX + width, designY + height}; }
    // The offset (x, y) that the anchor flags give for a size change.
    POINT AnchorOffset(int dx, int dy) const;

    char name[kSkinNameSize] = {};
    int kind = 0;
    HWND hwnd = nullptr;
    int controlId = 0;
    uint32_t recordSize = 0;
    int enabled = 1;
    int visible = 1;
    int16_t designX = 0, designY = 0;
    uint16_t width = 0, height = 0;
    int16_t x = 0, y = 0;
    int split = -1;
    int anchors = 0;
    // The first 32-bit value after the header (an item's value), 0 when the record has none.
    int32_t firstValue = 0;
};

class SkinItem : public SkinElement {
  public:
    int Load(const SkinBytes& record) override;
    int32_t value = 0;
};

// A button (eight state images) or slider (orientation, then track and thumb images for the eight states)
// record. The skinned control classes take these over; until then the element keeps the record's data and
// makes no window.
class SkinControlElement : public SkinElement {
  public:
    int Load(const SkinBytes& record) override;

    int orientation = -1;
    std::vector<std::unique_ptr<CDIB>> images;  // absent images are null
    // From the window's class table.
    bool linkButton = false;
    int tooltipId = 0;
    int captionId = 0;
    int captionX = 0;
    int captionY = 0;
};

class SkinGroup : public SkinElement {
  public:
    // Applies to the group, then to each child; children get the group's right and bottom flags added.
    void Enable(BOOL on, BOOL redraw) override;
    void Show(BOOL on) override;
    void SetAnchor(int flags) override;
    int Load(const SkinBytes& record) override;

    int stretchHorizontal = 0;
    int split2 = -1;
    // The width its owner gives a horizontally stretching group that follows a pane the user sizes rather
    // than the window; -1: the design width plus the window's growth.
    int ownerWidth = -1;
    std::unique_ptr<CDIB> background;
    std::vector<std::unique_ptr<SkinElement>> children;
};
