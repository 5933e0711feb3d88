/*
 * Turns a skin folder and a picture name into a loaded block, with each expected failure reported
 * as null.
 */
#include "shell/skin/SkinImage.h"

#include <filesystem>

#include "core/services/MyError.h"
#include "media/files/bmp/FileBMP.h"
#include "media/image/ImgBlock.h"

std::unique_ptr<CDIB> LoadSkinImageFrom(const std::string& folder, const char* name) {
    if (!name) return nullptr;
    const std::string path = folder + "/" + name + ".bi";
    // With an error_code the check returns false on a file system error instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    try {
        return LoadBmpToDib(path.c_str());
    } catch (const EMyError&) {
        return nullptr;
    }
}
