// The sample pictures a new library starts with: each is painted from code, so the build owns every pixel.
#pragma once

#include <optional>
#include <span>

#include "tools/sample/Canvas.h"

namespace sample {

inline constexpr int kPictureWidth = 1600;
inline constexpr int kPictureHeight = 1200;

struct Place {
    double latitude;   // degrees, north positive
    double longitude;  // degrees, east positive
};

struct Scene {
    const char* fileName;
    const char* takenAt;  // EXIF DateTimeOriginal, "YYYY:MM:DD HH:MM:SS"
    std::optional<Place> place;
    void (*paint)(Canvas&);
};

// The scenes in file-name order.
std::span<const Scene> Scenes();

void PaintSunsetSea(Canvas& canvas);
void PaintAlpineLake(Canvas& canvas);
void PaintGreenHills(Canvas& canvas);
void PaintNightSky(Canvas& canvas);
void PaintDesertDunes(Canvas& canvas);
void PaintMistyForest(Canvas& canvas);
void PaintNorthernLights(Canvas& canvas);
void PaintTulipField(Canvas& canvas);
void PaintBokeh(Canvas& canvas);
void PaintHarbourDusk(Canvas& canvas);

}  // namespace sample
