/*
 * Reads element records and places, enables and shows the elements built from them. Each Load
 * first runs SkinElement::Load for the shared header, then reads its own data from byte 56. Groups
 * pass state changes on to their children, but Move shifts only the element itself.
 */
#include "shell/skin/SkinElement.h"

namespace {

constexpr size_t kKindDataOffset = kSkinRecordHeaderSize;
constexpr int kButtonImages = 8;
constexpr int kSliderImages = 16;

}  // namespace

POINT SkinElement::AnchorOffset(int dx, int dy) const {
    const bool right = anchors & SKIN_ANCHOR_RIGHT;
    const bool bottom = anchors & SKIN_ANCHOR_BOTTOM;
    const bool hcenter = anchors & SKIN_ANCHOR_HCENTER;
    const bool vcenter = anchors & SKIN_ANCHOR_VCENTER;
    // Halves round down (an arithmetic shift).
    if (right && vcenter) return {dx, dy >> 1};
    // These two mixed cases come first because the centring test below would drop the right or
    // bottom part: right with vcenter and a change of (10, -5) gives (10, -3).
    if (hcenter && bottom) return {dx >> 1, dy};
    if (hcenter || vcenter) return {hcenter ? dx >> 1 : 0, vcenter ? dy >> 1 : 0};
    return {right ? dx : 0, bottom ? dy : 0};
}

void SkinElement::Move(int dx, int dy) {
    // Starts from the design position, so repeated moves do not add up.
    const POINT offset = AnchorOffset(dx, dy);
    x = int16_t(designX + offset.x);
    y = int16_t(designY + offset.y);
    if (hwnd) SetWindowPos(hwnd, nullptr, x, y, width, height, 0);
}

void SkinElement::Enable(BOOL on, BOOL /*redraw*/) {
    enabled = on ? 1 : 0;
}

void SkinElement::Show(BOOL on) {
    visible = on ? 1 : 0;
}

void SkinElement::SetAnchor(int flags) {
    anchors = flags;
}

int SkinElement::Load(const SkinBytes& record) {
    ReadSkinName(record, name);
    recordSize = record.UInt32At(0);
    kind = record.Int32At(36);
    anchors = record.Int32At(40);
    split = record.Int32At(44);
    height = record.UInt16At(48);
    width = record.UInt16At(50);
    designY = y = record.Int16At(52);
    designX = x = record.Int16At(54);
    // A record of bare header size, 56 bytes, is accepted and gives 0.
    firstValue = record.size() >= kKindDataOffset + 4 ? record.Int32At(kKindDataOffset) : 0;
    return 1;
}

int SkinElement::Create(HWND /*parent*/) {
    return 1;
}

int SkinItem::Load(const SkinBytes& record) {
    SkinElement::Load(record);
    value = record.Int32At(kKindDataOffset);
    return 1;
}

int SkinControlElement::Load(const SkinBytes& record) {
    SkinElement::Load(record);
    size_t offset = kKindDataOffset;
    int count = kButtonImages;
    if (kind == kSkinKindSlider) {
        orientation = record.Int32At(offset);
        // A slider's images start at 60, after the orientation; a button's start at 56.
        offset += 4;
        count = kSliderImages;
    }
    for (int i = 0; i < count; ++i) {
        size_t consumed = 0;
        images.push_back(ReadSkinImage(record, offset, &consumed));
        // An absent image still takes 4 bytes, so eight of them end a button's images at 88.
        offset += consumed;
    }
    return 1;
}

int SkinGroup::Load(const SkinBytes& record) {
    SkinElement::Load(record);
    stretchHorizontal = record.Int32At(kKindDataOffset);
    split2 = record.Int32At(kKindDataOffset + 4);
    size_t consumed = 0;
    background = ReadSkinImage(record, kKindDataOffset + 8, &consumed);
    if (!background) ThrowSkinError();  // a group always has its background
    // The child count follows the background: one that consumes 1000 bytes puts it at 1064.
    return int(kKindDataOffset + 8 + consumed);
}

void SkinGroup::Enable(BOOL on, BOOL redraw) {
    SkinElement::Enable(on, redraw);
    for (auto& child : children)
        child->Enable(on, redraw);
}

void SkinGroup::Show(BOOL on) {
    SkinElement::Show(on);
    for (auto& child : children)
        child->Show(on);
}

void SkinGroup::SetAnchor(int flags) {
    SkinElement::SetAnchor(flags);
    // Centring flags are not inherited, and a child's own flags are never cleared: a child with 4
    // under a group set to 9 gets 5.
    for (auto& child : children)
        child->SetAnchor((flags & (SKIN_ANCHOR_RIGHT | SKIN_ANCHOR_BOTTOM)) | child->anchors);
}
