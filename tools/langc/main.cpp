// langc: checks a language module's sources and puts the module into the program folder.
//   langc <source folder> <module folder>
// The sources are read with the same parsers the program uses, so a module that passes here loads at run
// time; any fault is printed as "<file>:<line>: <message>" and fails the build.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/Resources.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: langc <source folder> <module folder>\n");
        return 2;
    }
    const std::string source = argv[1];
    const fs::path target = argv[2];
    std::string error;
    const auto contents = platform::resources::ReadModuleFolder(source, error);
    if (!contents) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // Only what the module consists of goes into the program folder.
    std::vector<std::string> files{"strings.txt"};
    for (const char* optional : {"accelerators.txt", "dialogs.txt", "resources.txt"})
        if (fs::exists(fs::path(source) / optional)) files.push_back(optional);
    for (const auto& raw : contents->raw)
        files.push_back(raw.entry.file);

    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directories(target, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", target.c_str(), ec.message().c_str());
        return 1;
    }
    for (const std::string& file : files) {
        fs::copy_file(fs::path(source) / file, target / file, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", (target / file).c_str(), ec.message().c_str());
            return 1;
        }
    }
    if (!platform::resources::ReadModuleFolder(target.string(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("langc: %s: %zu strings, %zu dialogs, %zu accelerators, %zu raw resources\n", target.c_str(),
                contents->strings.size(), contents->dialogs.size(), contents->accelerators.size(),
                contents->raw.size());
    return 0;
}
