/*
 * Holds the table that ties a picture's file name, capture time and optional place to the function
 * that paints it.
 */
#include "tools/sample/Scenes.h"

namespace sample {

// The table is a function-local static, so the returned span stays valid after the call. Insert a
// new row by file name, since the header promises that order.
std::span<const Scene> Scenes() {
    // Dates spread over a spring and summer; four pictures carry the place they show.
    static const Scene kScenes[] = {
        {"alpine-lake.jpg", "2025:07:19 08:42:10", Place{46.5560, 7.9940}, PaintAlpineLake},
        {"city-lights.jpg", "2025:03:08 21:05:33", std::nullopt, PaintBokeh},
        {"desert-dunes.jpg", "2025:04:02 17:31:47", Place{23.9870, -5.6210}, PaintDesertDunes},
        {"green-hills.jpg", "2025:05:24 11:16:02", std::nullopt, PaintGreenHills},
        {"harbour-dusk.jpg", "2025:06:13 20:48:25", std::nullopt, PaintHarbourDusk},
        {"misty-forest.jpg", "2025:03:29 07:12:54", std::nullopt, PaintMistyForest},
        {"night-sky.jpg", "2025:08:12 23:37:08", std::nullopt, PaintNightSky},
        {"northern-lights.jpg", "2025:03:21 22:54:41", std::nullopt, PaintNorthernLights},
        {"sunset-sea.jpg", "2025:08:03 20:21:36", Place{43.2100, 5.4470}, PaintSunsetSea},
        {"tulip-field.jpg", "2025:04:19 10:03:29", Place{52.2760, 4.5560}, PaintTulipField},
    };
    return kScenes;
}

}  // namespace sample
