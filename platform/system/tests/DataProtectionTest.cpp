/*
 * Checks that protected bytes come back only with the key file that protected them and only when
 * the blob is unchanged. ProtectBytes makes a key file that does not exist yet, folder included,
 * while UnprotectBytes only reads one. The tests therefore protect first and unprotect after. They
 * keep their keys in a TempDir, and the last one moves the default key there through
 * VISTRELLE_HOME.
 */
#include "platform/system/DataProtection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::TempDir;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(DataProtectionTest, RoundTripsAndHidesThePlainText) {
    const TempDir dir("protect");
    const std::string key = dir / "k/protect.key";
    const auto blob = platform::ProtectBytes(Bytes("secret password"), key);
    ASSERT_TRUE(blob);
    EXPECT_EQ(std::string(blob->begin(), blob->end()).find("secret"), std::string::npos);
    const auto plain = platform::UnprotectBytes(*blob, key);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, Bytes("secret password"));
}

TEST(DataProtectionTest, KeyFileIsTheUsersAlone) {
    const TempDir dir("protect");
    const std::string key = dir / "protect.key";
    ASSERT_TRUE(platform::ProtectBytes(Bytes("x"), key));
    struct stat info {};
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    // A key others can read is not trusted.
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);
    // The same call worked a moment ago, so the refusal can only come from the changed mode. A
    // loose key is neither used nor quietly replaced.
    EXPECT_FALSE(platform::ProtectBytes(Bytes("x"), key));
}

TEST(DataProtectionTest, RefusesChangedCutForeignAndKeylessBlobs) {
    const TempDir dir("protect");
    const std::string key = dir / "a.key";
    const std::string otherKey = dir / "b.key";
    const auto blob = platform::ProtectBytes(Bytes("abcdef"), key);
    ASSERT_TRUE(blob);
    // This call is made for its side effect: it creates b.key, so the later check with it fails on
    // a wrong key and not on a missing file.
    ASSERT_TRUE(platform::ProtectBytes(Bytes("y"), otherKey));

    // One bit is flipped at the start, at two places further in and in the last byte. Each round
    // starts from a fresh copy, so exactly one byte differs from the good blob.
    for (size_t at : {size_t{0}, size_t{5}, size_t{20}, blob->size() - 1}) {
        auto changed = *blob;
        changed[at] ^= 0x01;
        EXPECT_FALSE(platform::UnprotectBytes(changed, key)) << "byte " << at;
    }
    EXPECT_FALSE(platform::UnprotectBytes({blob->begin(), blob->end() - 1}, key));
    EXPECT_FALSE(platform::UnprotectBytes({blob->begin(), blob->begin() + 10}, key));
    EXPECT_FALSE(platform::UnprotectBytes(*blob, otherKey));
    EXPECT_FALSE(platform::UnprotectBytes(*blob, dir / "missing.key"));
    // Unprotecting must not create a key: a new one could not open the blob anyway and would only
    // hide that the old key is gone.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.key"));
}

TEST(DataProtectionTest, DefaultKeyLivesInTheUserDataFolder) {
    const TempDir dir("protect");
    const test_support::ScopedEnv home("VISTRELLE_HOME", dir.Path());
    const auto blob = platform::ProtectBytes(Bytes("z"));
    ASSERT_TRUE(blob);
    EXPECT_EQ(platform::DataProtectionKeyPath(), dir.Path() + "/data/Vistrelle/protect.key");
    EXPECT_TRUE(std::filesystem::exists(platform::DataProtectionKeyPath()));
    EXPECT_EQ(platform::UnprotectBytes(*blob), Bytes("z"));
}

}  // namespace
