// A window's share of a skin container: the elements named in its class table, their anchoring when the
// window is resized, the group backgrounds, and lookups by name or control id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/WinGdi.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinElement.h"

// One entry of a window's class table; a table ends with an entry whose name is empty.
struct SkinElementClass {
    char name[32];
    int32_t classKind;
    int32_t controlId;
    int32_t tooltipId;
    int32_t captionId;
    int32_t captionX;
    int32_t captionY;
};

class CWnd;
class CGraphButton;

class CSkinLayout {
  public:
    // Loads the container of that name from the skin folder; raises EMyUIError when it cannot be read.
    CSkinLayout(const char* containerName, const SkinElementClass* classTable);
    // A layout over a container that another layout (or its builder) loaded and keeps.
    CSkinLayout(SkinContainer* container, const SkinElementClass* classTable);
    ~CSkinLayout();
    CSkinLayout(const CSkinLayout&) = delete;
    CSkinLayout& operator=(const CSkinLayout&) = delete;

    void CreateControls(HWND parent);
    void Resize(int width, int height);
    void PaintBackground(HWND window);
    // 1 with the rectangle (and extra value) of the first element of that name, else 0.
    int GetItemRect(const char* elementName, RECT* rect, int* extra);
    ISkinElement* FindElementByName(const char* elementName);
    ISkinElement* FindElementById(int id);
    SkinGroup* FindGroup(const char* groupName);
    // The control (button or slider) of the group child with that control id, else null.
    CWnd* GetControl(int id);
    // The image button of the first group child of that name, else null.
    CGraphButton* GetButton(const char* elementName);
    void FreeFileData();
    RECT GetBounds() const;
    void ShiftPositions(int dx, int dy);
    // Takes ownership of a region that background painting is clipped to.
    void SetClipRegion(HRGN region);

    const std::vector<std::unique_ptr<SkinGroup>>& Groups() const { return m_groups; }
    const std::vector<std::unique_ptr<SkinItem>>& Items() const { return m_items; }
    SkinContainer* Container() const { return m_container; }

    char name[32] = {};
    int designWidth = 0;
    int designHeight = 0;

  private:
    void Parse();
    void ParseChildren(SkinGroup& group, const SkinBytes& record, size_t offset);
    const SkinElementClass* FindClass(const char* elementName) const;
    std::unique_ptr<SkinElement> MakeChild(const SkinElementClass& entry, const SkinBytes& record,
                                           SkinGroup& group) const;

    std::vector<std::unique_ptr<SkinGroup>> m_groups;
    std::vector<std::unique_ptr<SkinItem>> m_items;
    const SkinElementClass* m_classTable = nullptr;
    std::unique_ptr<SkinContainer> m_ownContainer;
    SkinContainer* m_container = nullptr;
    HRGN m_clipRegion = nullptr;
};
