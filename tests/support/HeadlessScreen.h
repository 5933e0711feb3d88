// The window layer set up the same way for every test that draws: the fixed-pitch text engine (advance
// em / 2, line height em) and a headless screen of a known size, so measured sizes and pixels are exact on
// any machine; and plain white window classes to draw into.
#pragma once

#include <memory>

#include "platform/ui/Headless.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

namespace test_support {

// Installs the fixed-pitch engine and the screen size for a scope; the previous engine comes back after.
class ScopedFixedPitchScreen {
  public:
    explicit ScopedFixedPitchScreen(int width = 800, int height = 600)
        : m_previous(platform::ui::SetTextEngine(std::make_shared<platform::ui::FixedPitchTextEngine>())) {
        platform::ui::headless::SetScreenSize(width, height);
    }
    ~ScopedFixedPitchScreen() { platform::ui::SetTextEngine(m_previous); }
    ScopedFixedPitchScreen(const ScopedFixedPitchScreen&) = delete;
    ScopedFixedPitchScreen& operator=(const ScopedFixedPitchScreen&) = delete;

  private:
    std::shared_ptr<platform::ui::TextEngine> m_previous;
};

// Registers a window class whose background is white (the procedure defaults to the layer's own handling).
inline void RegisterWhiteWindowClass(const char* name, WNDPROC procedure = DefWindowProcA) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = name;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassA(&wc);
}

}  // namespace test_support
