// Drags from other programs, walked over the registered drop targets like the program's own drags.
#include "platform/ui/FileDrop.h"
#include "platform/ui/detail/DropTargets.h"

namespace platform::ui {

struct ExternalDrag::Walk {
    detail::DropTargetWalk targets;
};

namespace {

// The left button holds the drag; the keyboard's modifiers choose among the effects.
DWORD DragKeyState() {
    return MK_LBUTTON | detail::ModifierKeys();
}

}  // namespace

ExternalDrag::ExternalDrag(std::unique_ptr<IDataObject> data, DWORD okEffects)
    : m_data(data ? std::move(data) : std::make_unique<IDataObject>()),
      m_walk(std::make_unique<Walk>(Walk{detail::DropTargetWalk(m_data.get(), okEffects)})) {}

ExternalDrag::~ExternalDrag() {
    Leave();
}

DWORD ExternalDrag::MoveTo(POINT screen) {
    return m_walk->targets.MoveTo(screen, DragKeyState());
}

void ExternalDrag::Leave() {
    m_walk->targets.Leave();
}

DWORD ExternalDrag::Drop(POINT screen) {
    // The target may have moved since the last report: the drop goes to the one under the point.
    MoveTo(screen);
    return m_walk->targets.Drop(screen, DragKeyState());
}

}  // namespace platform::ui
