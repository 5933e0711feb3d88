/*
 * Copies the installed sample pictures into a folder of the user's own and answers which of the
 * two folders the library should name. One failed file is enough to name the program's folder, but
 * copies already made stay.
 */
#include "shell/app/SamplePictures.h"

#include <filesystem>
#include <system_error>

#include "platform/base/Folders.h"

namespace fs = std::filesystem;

std::string SamplePicturesFolder() {
    return platform::SpecialFolder(CSIDL_MYPICTURES) + "/Vistrelle samples";
}

std::string CopySamplePictures(const std::string& programSamples, const std::string& destination) {
    std::error_code error;
    fs::create_directories(destination, error);
    if (error) return programSamples;
    bool complete = true;
    for (fs::directory_iterator it(programSamples, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const fs::path target = fs::path(destination) / it->path().filename();
        std::error_code copyError;
        // A file from an earlier run, perhaps edited since, is not overwritten and counts as
        // present.
        if (fs::exists(target, copyError)) continue;
        fs::copy_file(it->path(), target, copyError);
        if (!copyError) fs::last_write_time(target, fs::last_write_time(it->path(), copyError), copyError);
        complete = complete && !copyError && fs::exists(target, copyError);
    }
    return complete && !error ? destination : programSamples;
}
