/*
 * Puts files into one destination folder under names not yet taken there. Both ways of writing,
 * the plain copy and the JPEG, get their path from TargetFor and report it only on success.
 * SetFolder must come first, because TargetFor builds on the folder it stores.
 */
#include "import/export/FolderExporter.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/services/MemStream.h"
#include "core/services/StorableName.h"
#include "import/export/ExportNames.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/items/ImageItem.h"
#include "platform/base/ReplaceFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExportJpegQuality = 90;

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool MakeFolder(const std::string& path) {
    std::error_code ignored;
    fs::create_directories(path, ignored);
    // The folder's presence decides, not the result of the creation, so a folder that something
    // else made in the meantime counts as success.
    return IsFolder(path);
}

bool CopyInto(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    struct stat info {};
    const bool haveMode = stat(source.c_str(), &info) == 0;
    const int failed = platform::ReplaceFile(target, [&](platform::ReplacementSink& file) {
        if (haveMode) file.SetMode(info.st_mode & 07777);
        char buffer[1 << 16];
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // must still be written. A file of 100,000 bytes goes out as 65,536 and then 34,464.
        while (in) {
            in.read(buffer, sizeof buffer);
            if (in.gcount() > 0 && !file.Write(buffer, static_cast<std::size_t>(in.gcount()))) return false;
        }
        // Without end of file the loop ended on a read error, and returning false reports the copy
        // as failed.
        return in.eof();
    });
    return failed == 0;
}

}  // namespace

bool CFolderExporter::SetFolder(const std::string& folder) {
    // Kept even when the call fails, so Folder() can still name it.
    m_folder = folder;
    return IsFolder(folder) || MakeFolder(folder);
}

// Despite being const, this creates missing sub-folders on disk. It does not reserve the path it
// returns, so write each file before asking for the next target.
std::string CFolderExporter::TargetFor(const std::string& name) const {
    const fs::path target = fs::path(m_folder) / StorableName(name);
    if (!IsFolder(target.parent_path().string())) MakeFolder(target.parent_path().string());
    return MakeUniqueExportPath(target.string());
}

bool CFolderExporter::CopyFileToFolder(const std::string& source, const std::string& name,
                                       std::string* written) {
    const std::string target = TargetFor(name.empty() ? fs::path(source).filename().string() : name);
    if (!CopyInto(source, target)) return false;
    if (written) *written = target;
    return true;
}

bool SaveBlockAsJpeg(CImgBlock* block, const std::string& namePath, const std::string& exifSource,
                     CFolderExporter& exporter, std::string* written) {
    if (!block) return false;
    const std::string target = exporter.TargetFor(JpegNameFor(namePath));
    bool saved = false;
    if (exifSource.empty()) {
        // No EXIF to carry: the encoder's bytes go through a temporary file all the same.
        CMemStream encoded(nullptr, 64 * 1024);
        // The replacement starts only once encoding has succeeded, so a failed encode leaves the
        // target untouched. Tell() gives the number of bytes to write.
        saved =
            WriteBlockAsJpeg(block, nullptr, kExportJpegQuality, &encoded) &&
            platform::ReplaceFile(target, std::string_view(reinterpret_cast<const char*>(encoded.GetData()),
                                                           static_cast<std::size_t>(encoded.Tell()))) == 0;
    } else {
        CImageItem item(exifSource.c_str());
        saved = item.SaveAsJpeg(block, target.c_str(), kExportJpegQuality) != 0;
    }
    if (saved && written) *written = target;
    return saved;
}
