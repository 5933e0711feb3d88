// The face of skinned text: Verdana at a height (negative: character height in pixels), quality 6, Swiss
// family, default character set.
#pragma once

#include "platform/ui/WinGdi.h"

LOGFONTA VerdanaFont(LONG height, LONG weight = FW_NORMAL);
