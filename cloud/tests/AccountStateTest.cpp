// The account state, the remembered password (key.dp) and the login profile (usersprofile.ini).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cloud/account/AccountFiles.h"
#include "cloud/account/LoginProfile.h"
#include "cloud/account/SavedPassword.h"
#include "cloud/client/AccountInfo.h"
#include "platform/system/DataProtection.h"
#include "tests/support/Env.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace cloud {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

// A per-user data folder of the test's own.
class AccountFilesTest : public ::testing::Test {
  protected:
    // Members are built in the order declared, so the folder must come before home_, which takes
    // its path. They are destroyed in reverse, so home_ goes before the folder is removed.
    TempDir dir_{"account"};
    ScopedEnv home_{"VISTRELLE_HOME", dir_.Path()};
};

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector rather than an error.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AccountInfoTest, QuotaBoundaryAndKeyModes) {
    AccountInfoHold info;
    struct Case {
        int32_t quota;
        uint64_t size;
        bool exceeds;
        layout::KeyMode mode;
    };
    // The quota itself still fits: 500 of 500 passes and 501 does not, and a quota of 0 admits
    // only size 0. A negative quota means no limit, so even UINT64_MAX passes. The sign alone
    // picks the key mode in these rows: positive, zero and negative give three different modes.
    const Case cases[] = {
        {500, 500, false, layout::KeyMode::GigabyteAccount},
        {500, 501, true, layout::KeyMode::GigabyteAccount},
        {0, 0, false, layout::KeyMode::Account},
        {0, 1, true, layout::KeyMode::Account},
        {-1, UINT64_MAX, false, layout::KeyMode::MediaKeyOnly},
        {-5, 1u << 30, false, layout::KeyMode::MediaKeyOnly},
    };
    for (const Case& c : cases) {
        AccountState state;
        state.quotaMb = c.quota;
        info->Set(state);
        EXPECT_EQ(info->ExceedsQuota(c.size), c.exceeds) << c.quota << " " << c.size;
        EXPECT_EQ(info->UploadKeyMode(), c.mode) << c.quota;
    }
}

TEST(AccountInfoTest, ResetEmptiesEveryFieldAndTheSingletonIsCounted) {
    AccountInfoHold first;
    {
        AccountInfoHold second;
        EXPECT_EQ(&*first, &*second);
        // Set through the second hold and read through the first after the second is gone, which
        // shows that both reach one object and that dropping one hold leaves its state alone.
        second->Set({CAccountInfo::kLoggedIn, 42, "a@b.c", "pw", "prefix", "", 10});
    }
    ASSERT_EQ(CAccountInfo::Current(), &*first);
    EXPECT_TRUE(first->IsLoggedIn());
    EXPECT_EQ(first->Keys().keyPrefix, "prefix");
    first->Reset();
    // The snapshot is taken after Reset, so it shows the emptied fields and not the values set
    // above.
    const AccountState empty = first->Snapshot();
    EXPECT_EQ(empty.flags, 0u);
    EXPECT_EQ(empty.userId, 0);
    EXPECT_TRUE(empty.email.empty() && empty.password.empty() && empty.keyPrefix.empty());
    EXPECT_EQ(empty.quotaMb, 0);
    EXPECT_FALSE(first->IsLoggedIn());
}

TEST(SavedPasswordTest, ScramblesByPosition) {
    std::string text = "abc";
    XorWithPosition(text);
    // Each character is XORed with its index: 'a' 0x61^0 = 0x61, 'b' 0x62^1 = 0x63, 'c' 0x63^2 =
    // 0x61. The same call a second time restores the text, because XOR undoes itself.
    EXPECT_EQ(text, std::string("\x61\x63\x61"));
    XorWithPosition(text);
    EXPECT_EQ(text, "abc");
}

TEST_F(AccountFilesTest, KeyFileHoldsTheProtectedScrambledPassword) {
    ASSERT_TRUE(StoreSavedPassword("abc", "user@example.com"));
    const std::string path = AccountUserFolder() + "/user@example.com/key.dp";
    const auto blob = FileBytes(path);
    const auto plain = platform::UnprotectBytes(blob);
    ASSERT_TRUE(plain);
    // Removing the protection gives the scrambled bytes of "abc", not its letters, so scrambling
    // comes before protection when storing and after unprotecting when reading. Changing that
    // order would make existing key files unreadable.
    EXPECT_EQ(*plain, (std::vector<uint8_t>{0x61, 0x63, 0x61}));
    EXPECT_EQ(ReadSavedPassword("user@example.com"), "abc");
}

TEST_F(AccountFilesTest, AFailedWriteKeepsThePasswordSavedBefore) {
    ASSERT_TRUE(StoreSavedPassword("first", "user@example.com"));
    {
        // The limit lasts only for this block. The store has to report the failure and leave the
        // old file whole, so the new content must not replace it before it is completely written.
        const test_support::FileSizeLimit fullDisk(8);
        EXPECT_FALSE(StoreSavedPassword("a second password", "user@example.com"));
    }
    EXPECT_EQ(ReadSavedPassword("user@example.com"), "first");
}

TEST_F(AccountFilesTest, TwoAddressesKeepTwoFiles) {
    ASSERT_TRUE(StoreSavedPassword("first", "a@example.com"));
    ASSERT_TRUE(StoreSavedPassword("second", "b@example.com"));
    EXPECT_EQ(ReadSavedPassword("a@example.com"), "first");
    EXPECT_EQ(ReadSavedPassword("b@example.com"), "second");
    // An address that was never stored gives no value, which callers can tell apart from a
    // password.
    EXPECT_FALSE(ReadSavedPassword("c@example.com"));
    EXPECT_TRUE(DeleteSavedPassword("a@example.com"));
    EXPECT_FALSE(ReadSavedPassword("a@example.com"));
    EXPECT_EQ(ReadSavedPassword("b@example.com"), "second");
    EXPECT_FALSE(DeleteSavedPassword(""));
}

TEST_F(AccountFilesTest, LongPasswordReadsBackCutTo100) {
    // Storing 130 characters succeeds, but only the first 100 come back.
    const std::string longPassword(130, 'p');
    ASSERT_TRUE(StoreSavedPassword(longPassword, "long@example.com"));
    EXPECT_EQ(ReadSavedPassword("long@example.com"), std::string(100, 'p'));
}

// A character equal to its position scrambles to a zero byte; the password must still read back whole.
TEST_F(AccountFilesTest, CharacterEqualToItsPositionReadsBackWhole) {
    // 'x' is 120, more than any index here, so index 65 is the only one that scrambles to zero. A
    // reader that took the bytes as a C string would return 65 characters instead of 70.
    std::string password(70, 'x');
    password[65] = 'A';  // 0x41 == 65
    ASSERT_TRUE(StoreSavedPassword(password, "pos@example.com"));
    EXPECT_EQ(ReadSavedPassword("pos@example.com"), password);
}

TEST_F(AccountFilesTest, DamagedOrForeignKeyFileReadsAsNone) {
    ASSERT_TRUE(StoreSavedPassword("secret", "d@example.com"));
    const std::string path = *SavedPasswordPath("d@example.com");
    auto blob = FileBytes(path);
    // XOR with a nonzero value is certain to change the byte, whatever it was.
    blob.back() ^= 0x55;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), blob.size());
    EXPECT_FALSE(ReadSavedPassword("d@example.com"));
    // Another user's key: the key file replaced.
    ASSERT_TRUE(StoreSavedPassword("secret", "d@example.com"));
    // The password was stored afresh just before, so the file is intact and only the missing key
    // can make this read fail.
    std::filesystem::remove(platform::DataProtectionKeyPath());
    EXPECT_FALSE(ReadSavedPassword("d@example.com"));
}

TEST_F(AccountFilesTest, AddressesThatCannotNameAFolderAreRefused) {
    for (const char* email : {"", ".", "..", "../evil", "a/b@c.d"})
        EXPECT_FALSE(StoreSavedPassword("pw", email)) << email;
    // "../evil" would climb out of the folder that holds the addresses, so the test also looks for
    // a folder left behind by the refused store.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "/data/evil"));
    EXPECT_FALSE(StoreSavedPassword("", "ok@example.com"));
}

TEST_F(AccountFilesTest, ProfileRemembersTheLastLogin) {
    // With no profile written yet, the reads fall back to false and an empty address.
    EXPECT_FALSE(ReadRememberLogin());
    EXPECT_EQ(ReadLoginEmail(), "");
    WriteRememberLogin(true);
    WriteLoginEmail("me@example.com");
    EXPECT_TRUE(ReadRememberLogin());
    EXPECT_EQ(ReadLoginEmail(), "me@example.com");
    std::ifstream in(UsersProfilePath());
    // Looks at the text on disk as well, since the section and key names are the file's format and
    // a matching reader and writer could change both unnoticed.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Main]"), std::string::npos);
    EXPECT_NE(text.find("RememberLogin=1"), std::string::npos);
    WriteRememberLogin(false);
    EXPECT_FALSE(ReadRememberLogin());
}

TEST_F(AccountFilesTest, SetFileLengthCutsWithoutRewriting) {
    const std::string path = dir_ / "partial.bin";
    std::ofstream(path, std::ios::binary) << "0123456789";
    EXPECT_TRUE(SetFileLength(path, 4));
    EXPECT_EQ(FileBytes(path), (std::vector<uint8_t>{'0', '1', '2', '3'}));
    // A missing file and an empty path are reported as failures.
    EXPECT_FALSE(SetFileLength(dir_ / "missing.bin", 4));
    EXPECT_FALSE(SetFileLength("", 4));
}

}  // namespace
}  // namespace cloud
