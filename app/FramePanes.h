// The panes the main frame hosts, made from the browse module for the frame of the shell.
#pragma once

#include "frame/FramePaneMakers.h"

FramePaneMakers BrowsePaneMakers();
