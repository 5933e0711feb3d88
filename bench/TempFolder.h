// A temporary folder for one benchmark program, removed with its contents at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace bench {

class TempFolder {
  public:
    explicit TempFolder(const std::string& tag = "bench") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("vistrelle-" + tag + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace bench
