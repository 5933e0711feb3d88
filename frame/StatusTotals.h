// The figures of the frame's left status line: the shown library's media counts and size, and the browse
// category the tag model shows with the number of entries in its list.
#pragma once

#include "frame/FrameMetrics.h"

class CTagModel;

// The totals with the category of the model's current view and, for tags and places, the length of that
// category's list (built when it is not cached yet). Without a current view there is no category.
LibraryTotals WithCurrentCategory(LibraryTotals totals, CTagModel& model);
