// All frames of a GIF animation, each composed onto the logical screen as a viewer shows it (frame position,
// transparency, disposal), as 24-bit pictures with their delays. The busy and notice popups play them.
#pragma once

#include <memory>
#include <vector>

class CDIB;

struct GifAnimationFrame {
    std::unique_ptr<CDIB> picture;  // 24 bits, the animation's size
    int delay = 0;                  // hundredths of a second, as stored
};

class GifAnimation {
  public:
    // False (and no frames) for a missing or damaged file or one without frames.
    bool Load(const char* path);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<GifAnimationFrame>& Frames() const { return m_frames; }

    // Largest logical screen accepted: a hostile header must not make the reader ask for gigabytes.
    static constexpr int kMaxSide = 4096;

  private:
    int m_width = 0;
    int m_height = 0;
    std::vector<GifAnimationFrame> m_frames;
};
