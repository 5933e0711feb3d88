// What the attach-tag popup asks of the window it runs for: the grid's selection attached to a tag, and the
// navigation list's chosen tag and its list of tags. The frame and the grid's context menu run the popup.
#pragma once

#include <cstdint>

class IAttachTagHost {
  public:
    virtual ~IAttachTagHost() = default;

    // The tag the navigation list has selected in the tags view (0 none).
    virtual std::int64_t NavSelectedTag() = 0;
    // Attaches the grid's selected media to the tag; true when the library took it.
    virtual bool AttachSelectionToTag(std::int64_t tagId) = 0;
    // The navigation list takes a tag inserted at the top of the tags list (pages, layout, paint).
    virtual void NavTagsChanged() = 0;
};
