/*
 * Copies a finished file over an existing one, and picks names not yet taken in the temporary
 * folder.
 */
#include "shell/app/FileReplacement.h"

#include <array>
#include <fstream>

#include "platform/base/ReplaceFile.h"
#include "platform/base/Win32.h"

BOOL ReplaceFileKeepingBackup(const char* target, const char* newFile) {
    if (!target || !newFile) return 0;
    std::ifstream source(newFile, std::ios::binary);
    if (!source) return 0;
    const int failed = platform::ReplaceFile(target, [&](platform::ReplacementSink& sink) {
        std::array<char, 64 * 1024> chunk;
        while (source) {
            source.read(chunk.data(), chunk.size());
            if (source.gcount() > 0 && !sink.Write(chunk.data(), static_cast<std::size_t>(source.gcount())))
                return false;
        }
        // The loop ends at the end of the file or on a read error. Only the first sets eof, so a
        // half-read source makes the callback return false instead of passing as complete.
        return source.eof();
    });
    if (failed) return 0;
    source.close();
    DeleteFileA(newFile);
    return 1;
}

std::string MakeTempFileName(const char* filePath) {
    const std::string fileName = PathFindFileNameA(filePath ? filePath : "");
    const char* extensionStart = PathFindExtensionA(fileName.c_str());
    const std::string extension = extensionStart;
    // For "/a/b.jpg" the extension is ".jpg" and the name "b"; when "b.jpg" is taken, "b(1).jpg"
    // is tried next.
    const std::string name = fileName.substr(0, fileName.size() - extension.size());
    const std::string folder = platform::TempFolder() + "/";
    std::string candidate = folder + name + extension;
    for (int number = 1; PathFileExistsA(candidate.c_str()); ++number)
        candidate = folder + name + "(" + std::to_string(number) + ")" + extension;
    return candidate;
}
