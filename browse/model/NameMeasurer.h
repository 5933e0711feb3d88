// How wide a tag or place name is drawn in the navigation list's font. The navigation list lends its measurer
// to the tag model while it exists; without one the tag and place lists cannot be laid out and are not built.
#pragma once

class INameMeasurer {
  public:
    virtual ~INameMeasurer() = default;
    // Width in pixels of a UTF-8 name; 0 or less for a name that draws nothing.
    virtual int MeasureName(const char* name) = 0;
};
