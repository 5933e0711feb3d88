/*
 * Turns a medium of the local library into a wallpaper choice and, when a setter is given, applies
 * it. The path, size and type come from the media table; they decide between the original file and
 * a JPEG copy, and the final size decides the style. Each failure returns nothing and removes the
 * copy just written. Copies from earlier wallpapers go only at the very end, once the new choice
 * stands.
 */
#include "shell/app/Wallpaper.h"

#include <filesystem>

#include "core/db/MediaTable.h"
#include "media/files/MediaFileType.h"
#include "media/files/jpeg/FileJPEG.h"
#include "platform/base/Win32.h"
#include "platform/ui/WinUser.h"
#include "shell/app/FileReplacement.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MediaImages.h"
#include "shell/app/SharedLibrary.h"

namespace {

constexpr int kCopyQuality = 90;

bool DesktopShowsType(int type) {
    return type == kMediaTypeBmp || type == kMediaTypeJpeg || type == kMediaTypePng || type == kMediaTypeGif;
}

// Fitted copies this program left in the temporary folder, all but the one in use: each wallpaper change
// would otherwise leave one more behind.
void DeleteEarlierCopies(const std::string& inUse) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string prefix = kWallpaperCopyName;
    for (const auto& entry : fs::directory_iterator(platform::TempFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".jpg") continue;
        // The 4 is the length of ".jpg": "Vistrelle Wallpaper(12).jpg" leaves "(12)". The first
        // non-digit after the bracket must be the closing one, so a name with "(copy)" is not ours
        // and stays.
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const bool ours = middle.empty() || (middle.front() == '(' && middle.back() == ')' &&
                                             middle.find_first_not_of("0123456789", 1) == middle.size() - 1);
        if (!ours || entry.path().string() == inUse || !entry.is_regular_file(error)) continue;
        fs::remove(entry.path(), error);
    }
}

}  // namespace

std::optional<WallpaperChoice> SetMediaAsWallpaper(std::int64_t mediaId, const MediaObjectMaker& mediaObjects,
                                                   const WallpaperSetter& setter) {
    if (IsCloudLibraryShown()) return std::nullopt;
    std::string path;
    int width = 0;
    int height = 0;
    int type = -1;
    {
        // The inner block ends the library object's life before the image is loaded and written.
        SharedLibrary library;
        CMediaTable* media = library.LocalMedia();
        if (!media || !media->GetFilePath(mediaId, path) || !PathFileExistsA(path.c_str()))
            return std::nullopt;
        if (!media->GetDimensions(mediaId, &width, &height)) return std::nullopt;
        type = media->GetFileType(mediaId);
    }
    const long long screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const long long screenHeight = GetSystemMetrics(SM_CYSCREEN);

    WallpaperChoice choice;
    // On a 1920 x 1080 screen the limit is 4,147,200 pixels: a 2400 x 1600 JPEG is used directly,
    // a 4000 x 3000 one is copied. The products are formed in long long so large sizes do not
    // overflow int.
    if (DesktopShowsType(type) && static_cast<long long>(width) * height <= 2 * screenWidth * screenHeight) {
        choice.path = path;
    } else {
        auto fitted = LoadMediaImage(mediaObjects, nullptr, path.c_str(), mediaId,
                                     static_cast<int>(screenWidth), static_cast<int>(screenHeight), -1);
        if (!fitted) return std::nullopt;
        choice.path = MakeTempFileName((std::string(kWallpaperCopyName) + ".jpg").c_str());
        if (!WriteBlockAsJpeg(fitted.get(), choice.path.c_str(), kCopyQuality, nullptr)) {
            DeleteFileA(choice.path.c_str());
            return std::nullopt;
        }
        choice.isCopy = true;
        // The style below must be judged by the copy's size, not the original's.
        width = fitted->width;
        height = fitted->height;
    }
    // Both sides must exceed the screen: at 1920 x 1080, 2400 x 1000 is centred and 2400 x 1600
    // stretched.
    choice.style = width > screenWidth && height > screenHeight ? kWallpaperStretch : kWallpaperCentre;

    // On failure the earlier copies stay, since the desktop may still be showing one.
    if (setter && !setter(choice.style, choice.path.c_str())) {
        if (choice.isCopy) DeleteFileA(choice.path.c_str());
        return std::nullopt;
    }
    DeleteEarlierCopies(choice.path);
    return choice;
}
