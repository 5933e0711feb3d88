/*
 * Turns the records of a skin container into groups, their children and loose items, then places,
 * paints and finds them. Parsing happens once, in the constructor, and records whose names are not
 * in the class table are skipped. Resize and PaintBackground both work from the difference between
 * the present size and the design size, so they share no running offset. CreateControls reaches
 * only group children, and FreeFileData can release an owned container once construction is done.
 */
#include "shell/skin/SkinLayout.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "media/image/BlockDrawing.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinImageStretch.h"
#include "shell/skin/SkinSlider.h"

namespace {

// Case is ignored and at most kSkinNameSize characters count, so names that differ only after that
// are the same.
bool SameName(const char* a, const char* b) {
    return strncasecmp(a, b, kSkinNameSize) == 0;
}

void Unite(RECT& bounds, const RECT& r, bool& any) {
    // The first rectangle replaces the bounds; uniting it with the initial zeros would pull in the
    // origin.
    if (!any) {
        bounds = r;
        any = true;
        return;
    }
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
}

// A coordinate moved back by `delta` as an unsigned 16-bit value: past 2000 (or below 0) it becomes 0.
int16_t ShiftedCoordinate(int16_t value, int delta) {
    // 10 moved back by 15 is -5, which wraps to 65531 and so ends as 0; 2000 itself is kept.
    const uint16_t shifted = uint16_t(value - delta);
    return shifted > 2000 ? 0 : int16_t(shifted);
}

void ShiftElement(SkinElement& element, int dx, int dy) {
    element.designX = ShiftedCoordinate(element.designX, dx);
    element.designY = ShiftedCoordinate(element.designY, dy);
    element.x = ShiftedCoordinate(element.x, dx);
    element.y = ShiftedCoordinate(element.y, dy);
}

}  // namespace

CSkinLayout::CSkinLayout(const char* containerName, const SkinElementClass* classTable)
    : m_classTable(classTable) {
    // The array starts zeroed and its last byte is not written, so a longer name is cut but
    // terminated; the container still gets the full name.
    if (containerName) std::strncpy(name, containerName, sizeof(name) - 1);
    m_ownContainer = std::make_unique<SkinContainer>(containerName);
    m_container = m_ownContainer.get();
    if (!m_container->Load()) ThrowSkinError();
    designWidth = ClampSkinLength(m_container->designWidth);
    designHeight = ClampSkinLength(m_container->designHeight);
    Parse();
}

CSkinLayout::CSkinLayout(SkinContainer* container, const SkinElementClass* classTable)
    : m_classTable(classTable), m_container(container) {
    if (!m_container || !m_container->IsLoaded()) ThrowSkinError();
    designWidth = ClampSkinLength(m_container->designWidth);
    designHeight = ClampSkinLength(m_container->designHeight);
    Parse();
}

CSkinLayout::~CSkinLayout() {
    if (m_clipRegion) DeleteObject(m_clipRegion);
}

// The first matching entry wins, so a duplicate name later in the table has no effect. Without a
// table nothing matches and the layout stays empty.
const SkinElementClass* CSkinLayout::FindClass(const char* elementName) const {
    if (!m_classTable || !elementName[0]) return nullptr;
    for (const SkinElementClass* entry = m_classTable; entry->name[0]; ++entry)
        if (SameName(entry->name, elementName)) return entry;
    return nullptr;
}

void CSkinLayout::Parse() {
    const SkinBytes payload = m_container->Payload();
    size_t position = 0;
    while (position < payload.size()) {
        const SkinBytes record = TakeSkinRecord(payload, position);
        // Advancing before the checks lets records with unknown names or kinds be skipped whole.
        position += record.size();
        char recordName[kSkinNameSize];
        ReadSkinName(record, recordName);
        if (!FindClass(recordName)) continue;
        const int kind = record.Int32At(36);
        if (kind == kSkinKindGroup) {
            auto group = std::make_unique<SkinGroup>();
            // Load returns where the child list begins in the record: a count, followed by the
            // child records.
            const int childOffset = group->Load(record);
            ParseChildren(*group, record, size_t(unsigned(childOffset)));
            // The children follow their group's right and bottom edges from the first resize on.
            group->SetAnchor(group->anchors);
            m_groups.push_back(std::move(group));
        } else if (kind == kSkinKindItem) {
            auto item = std::make_unique<SkinItem>();
            item->Load(record);
            m_items.push_back(std::move(item));
        }
    }
}

void CSkinLayout::ParseChildren(SkinGroup& group, const SkinBytes& record, size_t offset) {
    const int32_t count = record.Int32At(offset);
    size_t position = offset + 4;
    // Every child needs at least a header's worth of the group's record.
    if (count < 0 || size_t(count) > (record.size() - position) / kSkinRecordHeaderSize) ThrowSkinError();
    for (int32_t i = 0; i < count; ++i) {
        const SkinBytes child = TakeSkinRecord(record, position);
        position += child.size();
        char childName[kSkinNameSize];
        ReadSkinName(child, childName);
        const SkinElementClass* entry = FindClass(childName);
        // A skipped child still uses up one of the count, and position is already past it.
        if (!entry) continue;
        if (auto element = MakeChild(*entry, child, group)) group.children.push_back(std::move(element));
    }
}

// The kind in the record chooses the class; the table's classKind only decides between a link
// button and a plain one. The group lives on the heap, so the address given to the button stays
// the same when Parse moves its owning pointer into m_groups.
std::unique_ptr<SkinElement> CSkinLayout::MakeChild(const SkinElementClass& entry, const SkinBytes& record,
                                                    SkinGroup& group) const {
    std::unique_ptr<SkinElement> element;
    switch (record.Int32At(36)) {
        case kSkinKindButton: {
            std::unique_ptr<CGraphButton> button;
            if (entry.classKind == kSkinKindLinkButton)
                button = std::make_unique<CGraphLinkButton>(entry.controlId);
            else
                button = std::make_unique<CGraphButton>(entry.controlId);
            button->linkButton = entry.classKind == kSkinKindLinkButton;
            button->SetTableData(entry.tooltipId, entry.captionId, entry.captionX, entry.captionY);
            button->SetGroup(&group);
            element = std::move(button);
            break;
        }
        case kSkinKindSlider:
            element = std::make_unique<CSkinSlider>(entry.controlId);
            break;
        case kSkinKindItem:
            element = std::make_unique<SkinItem>();
            break;
        default:
            return nullptr;  // groups do not nest; other kinds are not children
    }
    element->Load(record);
    return element;
}

void CSkinLayout::CreateControls(HWND parent) {
    for (auto& group : m_groups)
        for (auto& child : group->children)
            child->Create(parent);
}

// Each child is given the whole offset from the design size, not the step since the last call: a
// 400 by 300 design shown at 500 by 280 passes 100 and -20.
void CSkinLayout::Resize(int width, int height) {
    const int dx = ClampSkinLength(width) - designWidth;
    const int dy = ClampSkinLength(height) - designHeight;
    for (auto& group : m_groups)
        for (auto& child : group->children)
            child->Move(dx, dy);
}

void CSkinLayout::PaintBackground(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    if (client.right <= client.left || client.bottom <= client.top) return;
    const int dx = client.right - client.left - designWidth;
    const int dy = client.bottom - client.top - designHeight;
    CWindowCanvas canvas(window, m_clipRegion);
    for (auto& group : m_groups) {
        if (!group->visible || !group->background) continue;
        const int x = group->designX + ((group->anchors & SKIN_ANCHOR_RIGHT) ? dx : 0);
        const int y = group->designY + ((group->anchors & SKIN_ANCHOR_BOTTOM) ? dy : 0);
        CDIB* image = group->background.get();
        if (group->split < 0) {
            canvas.Present(image, x, y, nullptr);
        } else {
            // A horizontal image takes ownerWidth as its full width when that is not negative;
            // otherwise it grows by the window's change, so 200 pixels with dx 60 are drawn at
            // 260.
            const bool ownWidth = group->stretchHorizontal && group->ownerWidth >= 0;
            DrawSkinImageStretched(&canvas, image, x, y, ownWidth ? group->ownerWidth : image->width + dx,
                                   image->height + dy, group->stretchHorizontal != 0, group->split,
                                   group->split2);
        }
        // Records where the background was just painted; a hidden group or one without a
        // background keeps its earlier position.
        group->x = int16_t(x);
        group->y = int16_t(y);
    }
}

// Loose items are searched first, then each group before its own children. The extra value is an
// item's value, a child's firstValue, or 0 for a group. Either output may be null, and without a
// match both stay untouched.
int CSkinLayout::GetItemRect(const char* elementName, RECT* rect, int* extra) {
    if (!elementName) return 0;
    auto found = [&](const SkinElement& element, int value) {
        if (rect) *rect = element.CurrentRect();
        if (extra) *extra = value;
        return 1;
    };
    for (auto& item : m_items)
        if (SameName(item->name, elementName)) return found(*item, item->value);
    for (auto& group : m_groups) {
        if (SameName(group->name, elementName)) return found(*group, 0);
        for (auto& child : group->children)
            if (SameName(child->name, elementName)) return found(*child, child->firstValue);
    }
    return 0;
}

// Searches group children only; the name of a group or a loose item is not found here.
ISkinElement* CSkinLayout::FindElementByName(const char* elementName) {
    if (!elementName) return nullptr;
    for (auto& group : m_groups)
        for (auto& child : group->children)
            if (SameName(child->name, elementName)) return child.get();
    return nullptr;
}

ISkinElement* CSkinLayout::FindElementById(int id) {
    if (id <= 0) return nullptr;
    for (auto& group : m_groups)
        for (auto& child : group->children)
            if (child->controlId == id) return child.get();
    return nullptr;
}

CWnd* CSkinLayout::GetControl(int id) {
    // A cast across to the window base, which gives null for an element that is no window and for
    // an id not found.
    return dynamic_cast<CWnd*>(FindElementById(id));
}

// Passes over children of other kinds, so a button is found even behind a slider or item of the
// same name, where FindElementByName would return that one.
CGraphButton* CSkinLayout::GetButton(const char* elementName) {
    if (!elementName) return nullptr;
    for (auto& group : m_groups)
        for (auto& child : group->children)
            if (child->kind == kSkinKindButton && SameName(child->name, elementName))
                return dynamic_cast<CGraphButton*>(child.get());
    return nullptr;
}

SkinGroup* CSkinLayout::FindGroup(const char* groupName) {
    if (!groupName) return nullptr;
    for (auto& group : m_groups)
        if (SameName(group->name, groupName)) return group.get();
    return nullptr;
}

// An owned container is forgotten before it is destroyed, so Container() returns null afterwards;
// a borrowed one is left alone and still returned.
void CSkinLayout::FreeFileData() {
    // Elements copied what they need while parsing.
    if (m_container == m_ownContainer.get()) m_container = nullptr;
    m_ownContainer.reset();
}

// Uses the design positions of groups, hidden ones included, and of loose items; children do not
// count. A layout with neither gives an empty rectangle at the origin.
RECT CSkinLayout::GetBounds() const {
    RECT bounds{0, 0, 0, 0};
    bool any = false;
    for (auto& group : m_groups)
        Unite(bounds, group->DesignRect(), any);
    for (auto& item : m_items)
        Unite(bounds, item->DesignRect(), any);
    return bounds;
}

// A positive offset moves towards the origin: with dx 30 an element at 45 goes to 15. Only stored
// coordinates change here; no window is moved.
void CSkinLayout::ShiftPositions(int dx, int dy) {
    for (auto& group : m_groups) {
        ShiftElement(*group, dx, dy);
        for (auto& child : group->children)
            ShiftElement(*child, dx, dy);
    }
    for (auto& item : m_items)
        ShiftElement(*item, dx, dy);
}

void CSkinLayout::SetClipRegion(HRGN region) {
    // Null drops the current region without setting another.
    if (m_clipRegion) DeleteObject(m_clipRegion);
    m_clipRegion = region;
}
