// Handing a worker's LibraryChange (core/db/LibraryChange.h) to the user-interface thread and taking it
// there.
#pragma once

#include <memory>

#include "core/db/LibraryChange.h"

// Worker side: posts the change to the window's thread; the layer frees it when it cannot be delivered.
BOOL PostLibraryChange(HWND uiWindow, std::unique_ptr<LibraryChange> change);
// The receiving window's side: takes the change the message carried.
std::unique_ptr<LibraryChange> TakeLibraryChange(LPARAM lParam);
