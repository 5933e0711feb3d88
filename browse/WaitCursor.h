// The wait cursor of the shell (shell/app/WaitCursorScope.h), under the name the browse panes include.
#pragma once

#include "shell/app/WaitCursorScope.h"
