// A named single picture of a skin folder: "<folder>/<name>.bi", a BMP file.
#pragma once

#include <memory>
#include <string>

class CDIB;

// Null when it is missing or cannot be read.
std::unique_ptr<CDIB> LoadSkinImageFrom(const std::string& folder, const char* name);
