// The check boxes of a list view with LVS_EX_CHECKBOXES: the box is the row's state image (1 clear,
// 2 ticked), drawn at the left of the first column; a click on it or the space key toggles it.
#pragma once

#include "platform/ui/ListView.h"

namespace platform::ui::detail {

// The box of a row whose rectangle and text height are given.
RECT CheckBoxRect(const RECT& row, int textHeight);
// How far the first column's text moves right to leave room for the box.
int CheckBoxIndent(int textHeight);
void DrawCheckBox(HDC dc, const RECT& box, bool ticked, bool enabled);

inline bool IsTicked(UINT state) {
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}
// The state with its box turned over.
inline UINT Toggled(UINT state) {
    return (state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(IsTicked(state) ? 1 : 2);
}
// A row's state as the box style asks: a row without a state image gets a clear box.
inline UINT WithBox(UINT state) {
    return (state & LVIS_STATEIMAGEMASK) ? state : state | INDEXTOSTATEIMAGEMASK(1);
}

}  // namespace platform::ui::detail
