// skinc: compiles skin sources (".skin" text) into skin container files (".ui").
//
//   skinc -o OUTDIR SOURCE...
//
// Each SOURCE becomes OUTDIR/<container>.ui; the image files it names are read from the "images" folder
// beside it. A malformed source is reported as "SOURCE:LINE: error: ..." and nothing is written for it (exit
// 1); names that no window of the container asks for are reported as warnings.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "SkinClassCheck.h"
#include "SkinSource.h"
#include "SkinWriter.h"

namespace fs = std::filesystem;

namespace {

bool WriteAtomically(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

// Compiles one source; false after reporting its fault.
bool CompileOne(const fs::path& sourcePath, const fs::path& outFolder, std::set<std::string>& containers) {
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::cerr << sourcePath.string() << ": error: cannot open\n";
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        const skinc::SkinSource source =
            skinc::ParseSkinSource(text, (sourcePath.parent_path() / "images").string());
        if (source.container.find('/') != std::string::npos || source.container == "." ||
            source.container == "..")
            throw skinc::SkinSourceError(1, "container name must be a plain file name");
        if (!containers.insert(source.container).second)
            throw skinc::SkinSourceError(
                1, "container \"" + source.container + "\" is built by another source too");
        for (const skinc::SkinWarning& warning : skinc::CheckAgainstClassTables(source))
            std::cerr << sourcePath.string() << ":" << warning.line << ": warning: " << warning.message
                      << "\n";
        const fs::path outPath = outFolder / (source.container + ".ui");
        if (!WriteAtomically(outPath, skinc::WriteSkinContainer(source))) {
            std::cerr << outPath.string() << ": error: cannot write\n";
            return false;
        }
        return true;
    } catch (const skinc::SkinSourceError& error) {
        std::cerr << sourcePath.string() << ":" << error.line << ": error: " << error.what() << "\n";
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 3 || arguments[0] != "-o") {
        std::cerr << "usage: skinc -o OUTDIR SOURCE...\n";
        return 2;
    }
    const fs::path outFolder = arguments[1];
    std::error_code error;
    fs::create_directories(outFolder, error);
    if (error) {
        std::cerr << outFolder.string() << ": error: cannot create the folder\n";
        return 1;
    }
    std::set<std::string> containers;
    bool ok = true;
    for (size_t i = 2; i < arguments.size(); ++i)
        ok = CompileOne(arguments[i], outFolder, containers) && ok;
    return ok ? 0 : 1;
}
