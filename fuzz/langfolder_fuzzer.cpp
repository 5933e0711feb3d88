// Feeds arbitrary files to the language module's folder loading: the input is cut at form feeds into
// strings.txt, accelerators.txt, dialogs.txt, resources.txt and a raw file "data.bin" (a part left out leaves
// its file out), the folder is read and loaded as a module, and its strings are looked up. The text parsers
// alone are the langmodule harness; this one covers how the files come together.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/InputFile.h"
#include "platform/base/Resources.h"

using fuzz_support::Check;

namespace {

namespace fs = std::filesystem;

const fs::path& ModuleFolder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("langfolder-fuzz-" + std::to_string(getpid()));
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kFiles[] = {"strings.txt", "accelerators.txt", "dialogs.txt", "resources.txt",
                                         "data.bin"};
    fs::remove_all(ModuleFolder());
    fs::create_directories(ModuleFolder());
    const auto parts = fuzz_support::SplitInput(data, size, '\f');
    for (size_t i = 0; i < parts.size() && i < std::size(kFiles); ++i)
        std::ofstream(ModuleFolder() / kFiles[i], std::ios::binary).write(parts[i].data(), parts[i].size());

    std::string error;
    const auto contents = platform::resources::ReadModuleFolder(ModuleFolder().string(), error);
    Check(contents || !error.empty());
    if (!contents) return 0;
    const HMODULE module = LoadLibraryA(ModuleFolder().c_str());
    if (!module) return 0;
    char text[64];
    for (const auto& [id, value] : contents->strings) {
        const int length = LoadStringA(module, id, text, sizeof text);
        Check(length >= 0 && length < static_cast<int>(sizeof text) && text[length] == '\0');
    }
    FreeLibrary(module);
    return 0;
}
