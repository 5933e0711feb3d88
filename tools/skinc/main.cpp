// skinc: compiles skin sources (".skin" text) into skin container files (".ui").
//
//   skinc -o OUTDIR SOURCE...
//
// Each SOURCE becomes OUTDIR/<container>.ui plus the stand-alone image files it exports; the image files it
// names are read from the "images" folder beside it. A malformed source is reported as "SOURCE:LINE: error:
// ..." and nothing is written for it (exit 1); names that no window of the container asks for, and geometry
// that the layout would place or paint wrongly, are reported as warnings.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "SkinClassCheck.h"
#include "SkinGeometryCheck.h"
#include "SkinSource.h"
#include "SkinWriter.h"

namespace fs = std::filesystem;

// Under the leak checker, the suppressed caches of fontconfig are not reported either: skinc's output is
// its diagnostics alone.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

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
bool CompileOne(const fs::path& sourcePath, const fs::path& outFolder, std::set<std::string>& containers,
                std::set<std::string>& files) {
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
        if (!source.container.empty() && !containers.insert(source.container).second)
            throw skinc::SkinSourceError(
                1, "container \"" + source.container + "\" is built by another source too");
        for (const skinc::ExportFile& file : source.exports)
            if (!files.insert(file.fileName).second)
                throw skinc::SkinSourceError(
                    file.line, "file \"" + file.fileName + "\" is written by another source too");
        if (!source.container.empty()) {
            std::vector<skinc::SkinWarning> warnings = skinc::CheckAgainstClassTables(source);
            for (skinc::SkinWarning& warning : skinc::CheckGeometry(source))
                warnings.push_back(std::move(warning));
            for (const skinc::SkinWarning& warning : warnings)
                std::cerr << sourcePath.string() << ":" << warning.line << ": warning: " << warning.message
                          << "\n";
        }
        std::vector<std::pair<fs::path, std::vector<uint8_t>>> outputs;
        if (!source.container.empty())
            outputs.emplace_back(outFolder / (source.container + ".ui"), skinc::WriteSkinContainer(source));
        for (const skinc::ExportFile& file : source.exports)
            outputs.emplace_back(outFolder / file.fileName, file.bytes);
        for (const auto& [path, bytes] : outputs)
            if (!WriteAtomically(path, bytes)) {
                std::cerr << path.string() << ": error: cannot write\n";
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
    std::set<std::string> containers, files;
    bool ok = true;
    for (size_t i = 2; i < arguments.size(); ++i)
        ok = CompileOne(arguments[i], outFolder, containers, files) && ok;
    return ok ? 0 : 1;
}
