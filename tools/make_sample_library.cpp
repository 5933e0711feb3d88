// Builds the sample library the program copies at its first start: a new library holding every picture of
// the program folder's sample/ folder, imported as the program imports, saved as mmdb.ori and thumbdb.ori
// beside the program. The pictures are imported from where they lie in the program folder, so the library's
// first folder (path_id 1) is that sample/ folder; the program rewrites that one path when it copies the
// library, wherever the program folder has been installed.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "tools/sample/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

// The import limits a new installation starts with (Option.ini defaults).
constexpr int kMinPictureSide = 70;
constexpr int kMinVideoSide = 20;

// A folder of its own under the temporary folder, removed with its files.
class WorkFolder {
  public:
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "vistrelle-sample-library-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

std::vector<std::string> SamplePictures(const std::string& folder) {
    std::vector<std::string> pictures;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".jpg")
            pictures.push_back(entry.path().string());
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

bool ImportAll(const std::string& libraryFolder, const std::vector<std::string>& pictures) {
    MediaDb db;
    if (!db.Open(libraryFolder.c_str())) return false;
    db.m_minPictureWidth = db.m_minPictureHeight = kMinPictureSide;
    db.m_minVideoWidth = db.m_minVideoHeight = kMinVideoSide;
    bool imported = true;
    {
        CTransactionScope transaction(&db, nullptr);
        // The sample library holds pictures only: the tool is built without the players.
        const MediaObjectMaker pictureObjects = MediaObjectMaker::WithoutVideo();
        for (const std::string& picture : pictures) {
            if (!transaction.Ok() || !db.ImportMediaFile(picture.c_str(), pictureObjects)) {
                std::fprintf(stderr, "make-sample-library: cannot import %s\n", picture.c_str());
                imported = false;
                break;
            }
        }
        imported = transaction.Finish(imported) && imported;
    }
    return db.Close() && imported;
}

// Copies beside the target first, so a target is either the old file or the whole new one.
bool CopyInto(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::path partial = to;
    partial += ".partial";
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(partial, to, error);
    return !error;
}

}  // namespace

int main() {
    const std::string programFolder = sample::ProgramFolder();
    const std::vector<std::string> pictures = SamplePictures(programFolder + "/sample");
    if (programFolder.empty() || pictures.empty()) {
        std::fprintf(stderr, "make-sample-library: no sample pictures in the program folder\n");
        return 1;
    }
    WorkFolder work;
    if (work.Path().empty() || !ImportAll(work.Path(), pictures)) return 1;
    for (const char* name : {"mmdb", "thumbdb"}) {
        if (!CopyInto(fs::path(work.Path()) / name, fs::path(programFolder) / (std::string(name) + ".ori"))) {
            std::fprintf(stderr, "make-sample-library: cannot write %s.ori\n", name);
            return 1;
        }
    }
    return 0;
}
