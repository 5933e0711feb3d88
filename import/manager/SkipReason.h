// Why an import did not take a file, in the words the user reads at the end of the import. The reason is
// worked out from the file after its import failed: its size on disk, its type, and the picture size its
// header gives.
#pragma once

#include <string>

// The reason given for a file whose extension names no type the import takes.
inline constexpr const char* kUnsupportedTypeReason = "not a picture or video type the program reads";

// Why the import could not make a medium of the file: "empty file", "smaller than 70 x 70 pixels", "too
// large (20000 x 20000 pixels)", "not a PNG picture", "damaged or unreadable picture", ... minWidth and
// minHeight are the import's smallest picture.
std::string WhyNotImported(const std::string& path, int minWidth, int minHeight);
