// The desktop and documents folders, which the folder tree shows at its top beside the drives. The tree
// records them when it is first built in a run; until then nothing is recorded. A recursive scan never enters
// them, and removing the stored choices below a folder keeps theirs.
#pragma once

#include <string>
#include <string_view>

void SetTreeTopFolders(std::string desktop, std::string documents);
// True when the path is one of the recorded roots (compared exactly). Safe from any thread.
bool IsTreeTopFolder(std::string_view path);
