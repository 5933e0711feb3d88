// Paints the sample pictures a new library starts with into the program folder's sample/ folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/sample/ProgramFolder.h"
#include "tools/sample/SamplePicture.h"
#include "tools/sample/Scenes.h"

int main() {
    const std::string programFolder = sample::ProgramFolder();
    // Without this check an empty result would make the path below /sample, at the root of the
    // file system.
    if (programFolder.empty()) {
        std::fprintf(stderr, "make-sample-pictures: no program folder\n");
        return 1;
    }
    const std::string folder = programFolder + "/sample";
    std::error_code error;
    // A folder that already exists leaves the error code clear, so a repeated run gets past this
    // step.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make-sample-pictures: cannot make %s\n", folder.c_str());
        return 1;
    }
    for (const sample::Scene& scene : sample::Scenes()) {
        const std::string path = folder + "/" + scene.fileName;
        // The first failure ends the run with status 1; pictures written before it stay in the
        // folder.
        if (!sample::WriteSamplePicture(scene, path)) {
            std::fprintf(stderr, "make-sample-pictures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
