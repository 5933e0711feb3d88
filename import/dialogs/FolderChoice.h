// What the folder chooser decides without its window: where it opens and which folder its OK gives.
#pragma once

#include <string>
#include <vector>

// The folder the chooser opens on: `preselected` when it is a folder, else its nearest existing ancestor,
// else the user's home folder.
std::string InitialChooserFolder(const std::string& preselected);

// OK's answer: the one selected sub-folder of `shown`, or `shown` itself when none or several are selected.
std::string ChosenFolder(const std::string& shown, const std::vector<std::string>& selectedNames);
