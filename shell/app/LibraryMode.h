// Whether the cloud library is the one shown. The main frame will own this flag; until it exists the shell's
// helpers read it here.
#pragma once

bool IsCloudLibraryShown();
void SetCloudLibraryShown(bool shown);
