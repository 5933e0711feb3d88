// A real library for the media utility tests: the shared library object opened on a temporary folder, a
// temporary folder of its own for the program's temporary files, pictures made by ImageMagick, and the
// sqlite3 tool as the outside reader of the rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/db/MediaDb.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Headless.h"
#include "shell/app/LibraryMode.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

namespace utilities_test {

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

class LibrarySandbox : public ::testing::Test {
  protected:
    LibrarySandbox() : m_tmpdir("TMPDIR", m_temp / "tmp") {
        std::filesystem::create_directories(m_temp / "tmp");
        std::filesystem::create_directories(m_temp / "library");
        std::filesystem::create_directories(m_temp / "pictures");
        platform::ui::headless::SetScreenSize(kScreenWidth, kScreenHeight);
        SetCloudLibraryShown(false);
        m_library = MediaDb::Acquire();
        if (!m_library->Open((m_temp / "library").c_str())) ADD_FAILURE() << "the library did not open";
        m_library->m_minPictureWidth = 10;
        m_library->m_minPictureHeight = 10;
    }
    ~LibrarySandbox() override {
        SetCloudLibraryShown(false);
        m_library->Close();
        MediaDb::Release();
    }

    std::string Picture(const std::string& name) const { return m_temp / ("pictures/" + name); }
    std::string TempFolder() const { return m_temp / "tmp"; }
    // A picture of the size with a top-to-bottom gradient, so that every quarter turn looks different.
    std::string MakePicture(const std::string& name, int width, int height) const {
        const std::string path = Picture(name);
        test_support::Magick("convert", "-size " + std::to_string(width) + "x" + std::to_string(height) +
                                            " gradient:orange-navy -type TrueColor " +
                                            test_support::Quote(path));
        return path;
    }
    std::int64_t Import(const std::string& path) {
        auto object = m_library->ImportMediaFile(path.c_str(), MediaObjectMaker::WithoutVideo());
        EXPECT_TRUE(object) << path;
        return object ? object->mediaId : 0;
    }
    // The answer of the sqlite3 tool on the library's media file ("mmdb") or thumbnail file ("thumbdb").
    std::string Sql(const std::string& query, const std::string& file = "mmdb") const {
        const test_support::CommandResult result =
            test_support::RunCommand("sqlite3 " + test_support::Quote(m_temp / ("library/" + file)) + " " +
                                     test_support::Quote(query));
        EXPECT_TRUE(result.Ok()) << "sqlite3 failed: " << result.errors;
        return result.output;
    }

    test_support::TempDir m_temp{"utilities"};
    test_support::ScopedEnv m_tmpdir;
    MediaDb* m_library = nullptr;
};

}  // namespace utilities_test
