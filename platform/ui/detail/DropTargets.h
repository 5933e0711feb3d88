// The registered drop targets and the walk of one drag over them, shared by the in-program DoDragDrop loop
// and drags from other programs (ExternalDrag).
#pragma once

#include "platform/ui/OleDragDrop.h"

namespace platform::ui::detail {

// The registered target of the window, or null.
IDropTarget* RegisteredTarget(HWND hwnd);
// Shift, Ctrl and Alt as MK_ flags.
DWORD ModifierKeys();

// Tells the registered target under a screen point that the drag entered, moved over or left it, and drops
// on it; remembers the effect the target last answered (masked by the effects the source allows).
class DropTargetWalk {
  public:
    DropTargetWalk(IDataObject* data, DWORD okEffects) : data_(data), ok_(okEffects) {}

    // Leaves the target the pointer left, enters the one it reached or drags over the same one.
    DWORD MoveTo(POINT screen, DWORD keyState);
    void Leave();
    // Drops on the current target when it accepted the drag, else leaves it; the effect of the drop.
    DWORD Drop(POINT screen, DWORD keyState);
    DWORD Effect() const { return effect_; }

  private:
    // The current target while its window is still registered; one revoked meanwhile is forgotten uncalled.
    IDropTarget* Current();

    IDataObject* data_;
    DWORD ok_;
    HWND current_ = nullptr;
    DWORD effect_ = DROPEFFECT_NONE;
};

}  // namespace platform::ui::detail
