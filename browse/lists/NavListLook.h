// What the navigation list and the strips of the related-tags pane share in their look and manners: the
// Verdana fonts, the three looks of a box (normal, hovered, selected), text measuring and the yes/no
// question asked before a delete or a detach.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

namespace navlist {

struct Look {
    COLORREF fill;
    COLORREF frame;
    COLORREF text;
};
enum LookIndex { kNormalLook = 0, kHoverLook = 1, kSelectedLook = 2 };
inline constexpr Look kLooks[3] = {
    {RGB(231, 233, 238), RGB(199, 206, 210), RGB(92, 93, 95)},
    {RGB(205, 219, 240), RGB(141, 154, 182), RGB(82, 88, 96)},
    {RGB(250, 187, 11), RGB(233, 139, 3), RGB(163, 60, 3)},
};

// "Verdana" with ClearType natural quality in the Swiss family.
LOGFONTA VerdanaFont(int height, int weight, bool underline);
// Width of the text in the font on the window's DC; 0 for no text.
int MeasureText(HWND window, HFONT font, const char* text);
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
void FrameSolid(HDC dc, const RECT& rect, COLORREF colour);
// Asks with the skinned yes/no box over the owner; true for Yes.
bool AskYesNo(CWnd* owner, const std::string& message);
// Tells the user why a change did not reach the library, in a warning box over the owner.
void TellLibraryWarning(CWnd* owner, const std::string& message);

}  // namespace navlist
