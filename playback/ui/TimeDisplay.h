// The play time under the video: three skinned statics for hours, minutes and seconds ("00:", "00:", "00")
// side by side, light grey on the control bar's dark grey. Only a part whose value changed is rewritten.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shell/skin/GraphStatic.h"

class CTimeDisplay {
  public:
    static constexpr int kPartWidth = 25;
    static constexpr int kPartHeight = 17;
    static constexpr COLORREF kTextColour = RGB(148, 142, 142);
    static constexpr COLORREF kBackColour = RGB(57, 55, 54);
    // A position the player gives when it has none; shown as 00:00:00.
    static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

    // The three statics with their top-left corner at (x, y) in the parent.
    BOOL Create(int x, int y, CWnd* parent);
    // Moves the three statics to (x, y), (x + 25, y), (x + 50, y) without resizing them.
    void Move(int x, int y);
    // The time rounded up to whole seconds.
    void SetTime(uint32_t milliseconds);
    void Destroy();

    // "hh:mm:ss" as the three statics show it now.
    std::string Text() const;
    CGraphStatic& Part(int index) { return m_parts[std::size_t(index)]; }

  private:
    std::array<CGraphStatic, 3> m_parts;
    // The values shown (hours, minutes, seconds).
    std::array<int, 3> m_shown{0, 0, 0};
};
