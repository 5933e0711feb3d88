// Troubles a SQLite database file meets in the field, made for real: another program holding its write lock,
// and a page of it damaged.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

namespace test_support {

// A second connection that began a write transaction and keeps it until this goes.
class HeldWriteLock {
  public:
    explicit HeldWriteLock(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &other_), SQLITE_OK) << file;
        EXPECT_EQ(sqlite3_exec(other_, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK) << file;
    }
    ~HeldWriteLock() {
        sqlite3_exec(other_, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(other_);
    }
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

  private:
    sqlite3* other_ = nullptr;
};

// Overwrites the page (numbered from 1) with garbage, as a failing disk may leave it, and moves the file's
// change counter on so that every open connection reads the file again.
inline void DamagePage(const std::string& file, int page, int pageSize) {
    ASSERT_GT(page, 1) << "page 1 holds the schema";
    std::fstream data(file, std::ios::in | std::ios::out | std::ios::binary);
    data.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    const std::string garbage(static_cast<size_t>(pageSize), '\xA5');
    data.write(garbage.data(), pageSize);
    unsigned char counter[4] = {};
    data.seekg(24);
    data.read(reinterpret_cast<char*>(counter), 4);
    counter[3] = static_cast<unsigned char>(counter[3] + 1);
    data.seekp(24);
    data.write(reinterpret_cast<const char*>(counter), 4);
    ASSERT_TRUE(data.flush()) << file;
}

}  // namespace test_support
