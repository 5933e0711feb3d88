// The names and sizes of an export, worked out without a window: the sub-folder name the dialog offers, the
// destination it composes, the widths of reduced pictures and the unique names of the written files.
#pragma once

#include <array>
#include <string>

inline constexpr std::size_t kExportNameLimit = 90;
// A base folder and name longer than this together keep only the name's first kExportShortName characters.
inline constexpr std::size_t kExportPathLimit = 230;
inline constexpr std::size_t kExportShortName = 30;
inline constexpr const char* kDefaultExportName = "Vistrelle Export";

// The widths reduced pictures may be limited to, smallest first; an ImgWidth outside them reads as 640.
inline constexpr std::array<int, 8> kExportWidths{200, 320, 480, 640, 800, 1024, 1280, 1600};
inline constexpr int kDefaultExportWidth = 800;
int NormalizeExportWidth(int width);
// "800 x 600 Pixels": the height is width / 4 * 3.
std::string ExportWidthLabel(int width);

// The text without the characters a folder name cannot hold (" * . / : < > ? \ |).
std::string CleanExportName(const std::string& text);
// The sub-folder name offered for the grid's selection: its tag name cleaned, or kDefaultExportName.
std::string ExportFolderName(const std::string& selectionTagName);
// "<base>/<name>" (the name cleaned, and cut to kExportShortName characters when both are longer than
// kExportPathLimit together), or the base alone for an empty name.
std::string ComposeExportDestination(const std::string& base, const std::string& name);

// `path` when nothing exists there, else "<name> 001<ext>", "<name> 002<ext>", ... in the same folder, the
// first that does not exist.
std::string MakeUniqueExportPath(const std::string& path);
// The file name of `path` with its extension replaced by ".jpg" (added when it has none).
std::string JpegNameFor(const std::string& path);

struct PictureSize {
    int width = 0;
    int height = 0;
};
// Whether a picture is written reduced: reduced size chosen, its size known and larger than the box in a
// dimension, and its file type known.
bool ShouldReducePicture(bool originalSize, int width, int height, int box, bool knownType);
// The size a picture gets fitted into a box x box square without being enlarged (3000 x 2000 in 800: 800 x
// 533).
PictureSize ReducedPictureSize(int width, int height, int box);
