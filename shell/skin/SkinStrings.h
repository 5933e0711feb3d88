// What skinned controls take from outside themselves: strings of the language resource module, skin image
// paths, and the application's shared tooltip.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/WinUser.h"

// The string `id` of the current resource module (at most 255 bytes); without a module or string, empty.
std::string LoadSkinString(int id);
// folder + file, with a "/" between them when the folder has none at its end.
std::string SkinFilePath(const std::string& folder, const std::string& file);

// The shared tooltip of the application registers tools through this; unset, tooltips are only kept.
using SkinTooltipRegistrar = std::function<void(HWND tool, const std::string& text)>;
void SetSkinTooltipRegistrar(SkinTooltipRegistrar registrar);
void RegisterSkinTooltip(HWND tool, const std::string& text);

class CToolTipCtrl;
// Makes the tooltip control the application's shared one (null: none): skinned buttons register their
// tooltips with it.
void SetSharedToolTip(CToolTipCtrl* tip);
