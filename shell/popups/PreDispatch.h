// Observers that see every message the UI thread's loops take (the main loop and the modal loops), before it
// is translated and dispatched: the application object runs them first in PreTranslateMessage. An observer
// that returns true swallows the message. They stand in for the thread hooks of the keyboard and the mouse.
#pragma once

#include <functional>

#include "platform/ui/WinUser.h"

using PreDispatchObserver = std::function<bool(const MSG& msg)>;

// Returns an id for RemovePreDispatchObserver.
int AddPreDispatchObserver(PreDispatchObserver observer);
void RemovePreDispatchObserver(int id);
// Runs the observers in the order they were added; true when one of them swallowed the message.
bool RunPreDispatchObservers(const MSG& msg);
