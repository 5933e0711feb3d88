/*
 * Checks reading and writing of INI files through the profile calls. Each test starts with a fresh
 * folder, usually writes Main.ini byte for byte, and then compares either the values read back or
 * the complete text of the file. The reading tests fix the parsing rules and what happens when a
 * buffer is too small. The writing tests require that a change touches nothing but its own key,
 * that a refused write leaves the old content, and that threads and processes writing at the same
 * time do not lose each other's keys.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Win32.h"
#include "platform/base/tests/TestSupport.h"

namespace {

using platform::testing::ReadText;
using platform::testing::TempDir;
using platform::testing::WriteText;

std::string ReadString(const std::string& file, const char* section, const char* key, const char* def = "",
                       DWORD size = 256) {
    // The filler is not zero, so the result depends on the returned length and not on nulls that
    // happened to be there already.
    std::string buffer(size, '\x7f');
    const DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, file.c_str());
    return buffer.substr(0, n);
}

// A double-null-terminated list as items.
std::vector<std::string> ReadList(const std::string& file, const char* section, DWORD size = 512) {
    // The non-zero filler means the closing double null has to come from the call itself.
    std::vector<char> buffer(size, '\x7f');
    GetPrivateProfileStringA(section, nullptr, "", buffer.data(), size, file.c_str());
    std::vector<std::string> items;
    // Each step jumps over one item and its null. An empty item marks the end, so a list without
    // entries gives an empty vector.
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
        items.emplace_back(p);
    return items;
}

class ProfileTest : public ::testing::Test {
  protected:
    // dir_ has to be declared before file_, because members are initialized in that order and
    // file_ is built from it. The INI file itself does not exist until a test writes it.
    TempDir dir_;
    std::string file_ = dir_ / "Main.ini";
};

TEST_F(ProfileTest, ReadsValuesWithWindowsRules) {
    WriteText(file_,
              "; written by hand\n"
              "[Main]\n"
              "  Name =  Hello World   \n"
              "Quoted=\"  padded  \"\n"
              "Single='x'\n"
              "Unpaired=\"abc\n"
              "Empty=\n"
              "Dup=first\n"
              "dup=second\n"
              "[main]\n"
              "Later=ignored\n");
    // Blanks around the key and the value are dropped, and section and key names match without
    // regard to case.
    EXPECT_EQ(ReadString(file_, "Main", "Name"), "Hello World");
    EXPECT_EQ(ReadString(file_, "MAIN", "name"), "Hello World");
    // A matching pair of quotes is removed and protects the blanks inside it. A single opening
    // quote is kept as part of the value.
    EXPECT_EQ(ReadString(file_, "Main", "Quoted"), "  padded  ");
    EXPECT_EQ(ReadString(file_, "Main", "Single"), "x");
    EXPECT_EQ(ReadString(file_, "Main", "Unpaired"), "\"abc");
    // A key that is present with no value counts as found, so the default is not used.
    EXPECT_EQ(ReadString(file_, "Main", "Empty", "def"), "");
    EXPECT_EQ(ReadString(file_, "Main", "Dup"), "first");
    EXPECT_EQ(ReadString(file_, "Main", "Later", "none"), "none");  // only the first [Main] counts
    // The default loses its trailing blanks as well, and a null default, as in the next check,
    // reads as an empty string.
    EXPECT_EQ(ReadString(file_, "Main", "Missing", "fallback  "), "fallback");
    EXPECT_EQ(ReadString(file_, "Nowhere", "Name", nullptr), "");
    EXPECT_EQ(ReadString(dir_ / "absent.ini", "Main", "Name", "d"), "d");
}

TEST_F(ProfileTest, TruncatesToBufferSize) {
    WriteText(file_, "[S]\nk=abcdefghij\nu=a\xC3\xA9\xC3\xA9\n");
    // Five bytes hold four characters and the null, and the returned length does not count the
    // null.
    char buffer[5];
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buffer, sizeof buffer, file_.c_str()), 4u);
    EXPECT_STREQ(buffer, "abcd");
    // A cut never splits a UTF-8 sequence: "aé" fits in 4 bytes, the next "é" does not.
    EXPECT_EQ(GetPrivateProfileStringA("S", "u", "", buffer, sizeof buffer, file_.c_str()), 3u);
    EXPECT_STREQ(buffer, "a\xC3\xA9");
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buffer, 0, file_.c_str()), 0u);
}

TEST_F(ProfileTest, ListsSectionsAndKeysAsDoubleNullLists) {
    WriteText(file_, "[One]\na=1\nB=2\n;c=3\n\n[Two]\n[one]\nd=4\n");
    // The second [one] differs from [One] in case alone, so it is the same section and is not
    // listed again. The commented-out key c is left out of the key list as well.
    EXPECT_EQ(ReadList(file_, nullptr), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(ReadList(file_, "ONE"), (std::vector<std::string>{"a", "B"}));
    EXPECT_TRUE(ReadList(file_, "Two").empty());

    char small[7];
    const DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof small, file_.c_str());
    EXPECT_EQ(n, 5u);  // size - 2 when the list is cut
    // The length is given explicitly because the text contains nulls. "One" and its null take four
    // bytes, the first letter of "Two" one, and the closing nulls two.
    EXPECT_EQ(std::string(small, 7), std::string("One\0T\0\0", 7));

    // An item that ends one byte before the buffer's end leaves no room for the next: the list stops there
    // with its two nulls, and nothing is written past the buffer.
    for (const DWORD size : {DWORD{5}, DWORD{6}}) {
        SCOPED_TRACE(size);
        std::vector<char> exact(size, '\x7f');
        const DWORD cut = GetPrivateProfileStringA(nullptr, nullptr, "", exact.data(), size, file_.c_str());
        EXPECT_EQ(cut, size - 2);
        EXPECT_EQ(exact[size - 2], '\0');
        EXPECT_EQ(exact[size - 1], '\0');
    }
}

TEST_F(ProfileTest, ParsesIntegersLikeWindows) {
    WriteText(file_, "[N]\na=42\nb=-17\nc=12abc\nd=abc\ne=0x1F\nf= +8\ng=\n");
    struct Case {
        const char* key;
        UINT expected;
    };
    // Parsing stops at the first character that does not fit, so 12abc gives 12 and abc gives 0. A
    // 0x prefix selects hexadecimal, and 0x1F is 31. The default of 99 applies to a missing key
    // alone, not to an empty or unreadable value. Negative numbers come back as their unsigned
    // equivalent.
    for (const Case& c : {Case{"a", 42}, Case{"b", static_cast<UINT>(-17)}, Case{"c", 12}, Case{"d", 0},
                          Case{"e", 31}, Case{"f", 8}, Case{"g", 0}, Case{"missing", 99}}) {
        EXPECT_EQ(GetPrivateProfileIntA("N", c.key, 99, file_.c_str()), c.expected) << c.key;
    }
    EXPECT_EQ(GetPrivateProfileIntA("N", "missing", -5, file_.c_str()), static_cast<UINT>(-5));
}

TEST_F(ProfileTest, WritesCreateDeleteAndRoundTrip) {
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Path", "C:\\My Pictures\\a b", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Quoted", "\"x\"", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "k", "v", file_.c_str()));
    // The quotes are stored exactly as given; they are removed when the value is read.
    EXPECT_EQ(ReadText(file_), "[Main]\nPath=C:\\My Pictures\\a b\nQuoted=\"x\"\n[Other]\nk=v\n");
    EXPECT_EQ(ReadString(file_, "main", "path"), "C:\\My Pictures\\a b");

    // The match ignores case, and the spelling already in the file is kept, as the full text at
    // the end of this sequence shows.
    ASSERT_TRUE(WritePrivateProfileStringA("MAIN", "path", "new", file_.c_str()));
    EXPECT_EQ(ReadString(file_, "Main", "Path"), "new");
    // A null value deletes the key. A null key, used below, deletes the whole section with its
    // heading.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Quoted", nullptr, file_.c_str()));
    EXPECT_EQ(ReadString(file_, "Main", "Quoted", "gone"), "gone");
    ASSERT_TRUE(WritePrivateProfileStringA("other", nullptr, nullptr, file_.c_str()));
    EXPECT_EQ(ReadText(file_), "[Main]\nPath=new\n");

    // Deleting what is not there changes nothing and creates no file.
    const std::string absent = dir_ / "never.ini";
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, absent.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, absent.c_str()));
    EXPECT_FALSE(PathFileExistsA(absent.c_str()));
}

TEST_F(ProfileTest, RefusesTextThatWouldChangeTheFileStructure) {
    // Written as it stands, this value would add a second section and key. The line breaks become
    // spaces, so it stays on one line and reads back as a single value.
    ASSERT_TRUE(WritePrivateProfileStringA("Import", "FileSelPath", "/tmp/x\n[Main]\nEvil=1", file_.c_str()));
    EXPECT_EQ(ReadList(file_, nullptr), (std::vector<std::string>{"Import"}));
    EXPECT_EQ(ReadString(file_, "Import", "FileSelPath"), "/tmp/x [Main] Evil=1");
    // An equals sign in a key or a closing bracket in a section name would end the name early on
    // the next read, so these writes are refused and not altered.
    EXPECT_FALSE(WritePrivateProfileStringA("Import", "a=b", "v", file_.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Im]port", "a", "v", file_.c_str()));
}

TEST_F(ProfileTest, WindowsFileKeepsEverythingButTheChangedKey) {
    // The text mixes a byte order mark, CRLF line ends, comments, uneven blanks and a last line
    // without a line end, all of which a careless rewrite would normalize.
    const std::string original =
        "\xEF\xBB\xBF; Vistrelle settings\r\n"
        "[Main]\r\n"
        "LastCheckUpdate=1700000000\r\n"
        "UpdateCheckDays = 3 \r\n"
        "\r\n"
        "; view\r\n"
        "[UIConfig]\r\n"
        "ThumbSize=132\r\n"
        "MapLat=37.442000\r\n"
        "\r\n"
        "[Tail]\r\n"
        "NoNewline=1";
    WriteText(file_, original);
    ASSERT_TRUE(WritePrivateProfileStringA("UIConfig", "ThumbSize", "164", file_.c_str()));
    std::string expected = original;
    // 13 is the length of "ThumbSize=132", so the expected text differs from the original in that
    // one line.
    expected.replace(expected.find("ThumbSize=132"), 13, "ThumbSize=164");
    EXPECT_EQ(ReadText(file_), expected);

    // A new key goes to the end of its section, before the blank separator, with the file's line end.
    ASSERT_TRUE(WritePrivateProfileStringA("UIConfig", "ZoomLevel", "5", file_.c_str()));
    // 18 is the length of the MapLat line with its CRLF, which puts the insertion point at the
    // start of the blank line.
    expected.replace(expected.find("MapLat=37.442000\r\n") + 18, 0, "ZoomLevel=5\r\n");
    EXPECT_EQ(ReadText(file_), expected);
    ASSERT_TRUE(WritePrivateProfileStringA("Tail", "More", "2", file_.c_str()));
    // The last line had no line end. It has to get one first, or the new key would be joined to
    // the value of NoNewline.
    EXPECT_EQ(ReadText(file_), expected + "\r\nMore=2\r\n");
    EXPECT_EQ(ReadString(file_, "Main", "UpdateCheckDays"), "3");
}

TEST_F(ProfileTest, Utf16FileIsReadAndRewrittenAsUtf8) {
    const std::u16string text = u"[Main]\r\nName=Caf\u00e9 \U0001F4F7\r\n";
    std::string bytes = "\xFF\xFE";
    // Each unit is written low byte first, matching the FF FE mark in front. The camera character
    // is a surrogate pair and so takes two units, four bytes.
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    WriteText(file_, bytes);
    EXPECT_EQ(ReadString(file_, "Main", "Name"), "Caf\xC3\xA9 \xF0\x9F\x93\xB7");
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Other", "1", file_.c_str()));
    // The rewritten file starts with the UTF-8 mark, keeps the CRLF line ends, and holds the
    // accented letter and the camera unchanged.
    EXPECT_EQ(ReadText(file_), "\xEF\xBB\xBF[Main]\r\nName=Caf\xC3\xA9 \xF0\x9F\x93\xB7\r\nOther=1\r\n");
}

TEST_F(ProfileTest, ReadOnlyFileIsNotReplaced) {
    WriteText(file_, "[Main]\nk=1\n");
    // Replacing a file by renaming another over it needs rights to the folder, not to the file.
    // The attribute therefore has to be respected by the writer itself.
    ASSERT_TRUE(SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileStringA("Main", "k", "2", file_.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadString(file_, "Main", "k"), "1");
}

TEST_F(ProfileTest, SectionsReadAndReplaced) {
    WriteText(file_, "[A]\nx=1\n; keep\ny = 2\n[B]\nz=3\n");
    std::vector<char> buffer(64);
    const DWORD n = GetPrivateProfileSectionA("a", buffer.data(), 64, file_.c_str());
    // The lines come back with the blanks around "=" kept and without the comment. The returned 10
    // counts the null after each item but not the final one, so n + 1 covers the full 11 bytes.
    EXPECT_EQ(std::string(buffer.data(), n + 1), std::string("x=1\0y = 2\0\0", 11));
    // The literal's own terminator supplies the second null that ends the list.
    ASSERT_TRUE(WritePrivateProfileSectionA("A", "p=1\0q=2\0", file_.c_str()));
    // The old keys are replaced as a group, while the comment stays in the section, after the new
    // lines.
    EXPECT_EQ(ReadText(file_), "[A]\np=1\nq=2\n; keep\n[B]\nz=3\n");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoKey) {
    constexpr int kThreads = 6;
    constexpr int kKeys = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable goes on changing while
        // the threads run.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "T" + std::to_string(t) + "K" + std::to_string(k);
                // Three threads share each section and all six share the file. A write reads the
                // file, changes it and puts it back, so without a lock around the whole sequence
                // one thread would overwrite another's key.
                WritePrivateProfileStringA(t % 2 ? "Odd" : "Even", key.c_str(), std::to_string(k).c_str(),
                                           file_.c_str());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "T" + std::to_string(t) + "K" + std::to_string(k);
            // The default of -1 cannot be mistaken for a stored value, which ranges from 0 to 19.
            // A default of 0 would hide the loss of a K0 key.
            EXPECT_EQ(GetPrivateProfileIntA(t % 2 ? "Odd" : "Even", key.c_str(), -1, file_.c_str()),
                      static_cast<UINT>(k))
                << key;
        }
    }
    // No temporary file is left behind.
    WIN32_FIND_DATAA data{};
    const HANDLE find = FindFirstFileA((dir_.path() + "/*.tmp*").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
}

// A lock that lives in one process's memory is not enough here: parent and child have separate
// memory, so they have to exclude each other through the system.
TEST_F(ProfileTest, WritersInTwoProcessesLoseNoKey) {
    constexpr int kKeys = 30;
    const auto writeKeys = [&](const char* prefix) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = prefix + std::to_string(k);
            WritePrivateProfileStringA("Main", key.c_str(), "1", file_.c_str());
        }
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writeKeys("Child");
        // _exit skips destructors and exit handlers. The child must not return into the test
        // framework, where it would tear down the shared folder's fixture and report results a
        // second time.
        _exit(0);
    }
    writeKeys("Parent");
    int status = 0;
    // The keys are checked after the child has ended; before that some of its writes could still
    // be pending.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    for (const char* prefix : {"Child", "Parent"}) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = prefix + std::to_string(k);
            EXPECT_EQ(GetPrivateProfileIntA("Main", key.c_str(), 0, file_.c_str()), 1u) << key;
        }
    }
}

TEST_F(ProfileTest, WriteRemovesTemporariesLeftByAKilledWriter) {
    WriteText(file_, "[Main]\nk=1\n");
    // What a writer killed between creating its temporary file and renaming it leaves behind.
    WriteText(file_ + ".tmpq8ZrT0", "[Main]\nk=");
    WriteText(dir_ / "Other.ini.tmpq8ZrT0", "[Other]\n");
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "k", "2", file_.c_str()));
    EXPECT_FALSE(std::filesystem::exists(file_ + ".tmpq8ZrT0"));
    EXPECT_EQ(ReadText(dir_ / "Other.ini.tmpq8ZrT0"), "[Other]\n");  // another file's is not ours to clean
    EXPECT_EQ(ReadString(file_, "Main", "k"), "2");
}

TEST_F(ProfileTest, WriteFailsWhenFolderIsMissing) {
    // Two folder levels are missing. The write must not create them, and it reports the missing
    // path, not a missing file.
    const std::string path = dir_ / "no/such/Main.ini";
    EXPECT_FALSE(WritePrivateProfileStringA("Main", "k", "v", path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
