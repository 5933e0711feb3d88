// The two special roots of the folder tree (the desktop and the documents folder). The tree records them when
// it is first built in a run; until then the table is empty. A recursive scan never enters them and the
// folder selection store keeps their nodes when it removes the nodes below a folder.
#pragma once

#include <string>
#include <string_view>

void SetTreeSpecialRoots(std::string desktop, std::string documents);
// True when the path is one of the recorded roots (compared exactly). Safe from any thread.
bool IsTreeSpecialRoot(std::string_view path);
