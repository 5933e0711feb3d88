// The modal loops that run over the program's windows: a skinned popup, a message box or a dialog runs one of
// its own, and that loop dispatches the frame's messages too, the exit command among them.
#pragma once

// Asks every modal loop of the program's top-level windows and message boxes to end, each as if cancelled;
// the number asked.
// The loops end once control is back in them: the caller comes back to what it wanted after they returned.
int EndModalLoops();

// Whether a modal loop runs over one of the program's top-level windows.
bool ModalLoopRunning();
