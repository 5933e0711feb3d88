// The readable source of one skin container: its header, the images it names and its elements, as parsed from
// a ".skin" text file. A malformed source raises SkinSourceError with the line that holds the fault.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace skinc {

struct SkinSourceError : std::runtime_error {
    SkinSourceError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
    int line;
};

// An image as the container embeds it: rows top to bottom in device-independent bitmap byte order (B, G, R
// and, for 32 bits, A), each row padded to 4 bytes.
struct EmbeddedImage {
    int width = 0;
    int height = 0;
    int bits = 24;
    std::vector<uint8_t> pixels;
};

enum class ElementKind { Button = 0, Slider = 2, Group = 3, Item = 4 };

inline constexpr int kButtonImageCount = 8;
inline constexpr int kSliderImageCount = 16;

struct SourceElement {
    int line = 0;
    ElementKind kind = ElementKind::Item;
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    int anchors = 0;
    int split = -1;
    // Items: value. Sliders: orientation (1 horizontal, 0 vertical, -1 by shape).
    int32_t value = 0;
    // Groups.
    int stretchHorizontal = 1;
    int split2 = -1;
    std::string background;
    std::vector<SourceElement> children;
    // Buttons (8) and sliders (16, track and thumb alternating); empty names are absent images.
    std::vector<std::string> images;
};

// A stand-alone image file of the skin folder, already encoded.
struct ExportFile {
    int line = 0;
    std::string fileName;
    std::vector<uint8_t> bytes;
};

// A source without a container (and without elements) only gives image files.
struct SkinSource {
    std::string container;
    int designWidth = 0;
    int designHeight = 0;
    int32_t header1 = 0;
    int32_t header2 = 0;
    std::map<std::string, EmbeddedImage> images;
    std::vector<SourceElement> elements;
    std::vector<ExportFile> exports;
    // "tables own": the window that reads the container brings its own class table (a test's container), so
    // the names are not checked against the program's tables.
    bool ownTables = false;
};

// Parses the text; `imageFolder` holds the files that "image <id> file <name>" lines name.
SkinSource ParseSkinSource(const std::string& text, const std::string& imageFolder);

}  // namespace skinc
