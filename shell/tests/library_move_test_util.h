// The library of the move tests: a real MediaDb opened from a drive's library folder, and the sqlite3
// program as the outside reader of what was moved.
#pragma once

#include <cstdio>
#include <string>

#include "core/db/MediaDb.h"
#include "shell/app/LibraryFolder.h"
#include "shell/sheets/LibraryMove.h"

namespace library_move_test {

inline std::string RunSqlite(const std::string& database, const std::string& sql) {
    const std::string command = "sqlite3 '" + database + "' \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The library of the test: a real MediaDb opened from the drive's library folder.
class TestLibraryHost : public ILibraryHost {
  public:
    explicit TestLibraryHost(int drive) : drive_(drive) {}
    int LibraryDrive() const override { return drive_; }
    bool CloseLibrary() override {
        ++closes;
        db.Close();
        return true;
    }
    // Through the program's own settings writer, into `settings` when a test names a file.
    bool SaveLibraryDrive(int letter, std::string& error) override {
        return WriteLibraryDriveSetting(settings, letter, error);
    }
    bool OpenLibraryOn(int letter) override {
        std::string folder;
        if (!CreateDriveDataDir(kLibraryFolderName, folder, letter)) return false;
        drive_ = letter;
        openedAt = folder;
        return db.Open(folder.c_str()) != 0;
    }
    MediaDb db;
    std::string settings;
    std::string openedAt;
    int closes = 0;

  private:
    int drive_;
};

}  // namespace library_move_test
