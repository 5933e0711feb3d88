// Resource modules: loading by name from the program folder, strings with the Windows return rules, raw
// resources, and the parsers refusing damaged module files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/Errors.h"
#include "platform/base/Resources.h"
#include "platform/base/tests/TestSupport.h"

namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteText;
namespace res = platform::resources;

// A program folder with a small module "xxRES".
class ResourceModuleTest : public ::testing::Test {
  protected:
    // Can be run again on an existing folder, which the test for damaged modules relies on to
    // restore the good files.
    void SetUp() override {
        std::filesystem::create_directories(module_);
        // The literal is split before "e" because that letter is a hex digit and would otherwise
        // become part of the \x9F escape. The table also covers a comment, escapes, an empty
        // string, and the highest id on a line ending in \r\n.
        WriteText(module_ + "/strings.txt",
                  "# comment\n"
                  "1\tGr\xC3\xBC\xC3\x9F"
                  "e\n"  // "Grüße": 7 bytes, two of them two-byte characters
                  "2\tfirst line\\nsecond\\tcolumn \\\\ \\x\n"
                  "3\t\n"
                  "65535\tlast\r\n");
        // The columns are type, name and file, whereas FindResourceA takes the name before the
        // type.
        WriteText(module_ + "/resources.txt", "1011\t1018\tpage.html\n");
        WriteText(module_ + "/page.html", "<html>map</html>");
    }
    void TearDown() override {
        // Releases every reference still held, since a test that stops at a failed ASSERT may
        // leave more than one. FreeLibrary fails once the module is gone, which ends the loop.
        while (module && FreeLibrary(module)) {
        }
    }

    // Declared first because module_ and programDir_ are both built from its path.
    TempDir dir_;
    std::string module_ = dir_.path() + "/xxRES";
    // Makes the loader look for modules in the temporary folder instead of the real program
    // folder.
    ScopedEnv programDir_{"VISTRELLE_PROGRAM_DIR", dir_.path()};
    // Tests keep their loaded module here so that TearDown can release it; null means there is
    // nothing to free.
    HMODULE module = nullptr;
};

TEST_F(ResourceModuleTest, LoadsByNameFromTheProgramFolderAndCountsReferences) {
    module = LoadLibraryA("xxRES");
    ASSERT_NE(module, nullptr);
    HMODULE again =
        LoadLibraryExA("xxRES", nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // Loading a module that is already loaded gives the same handle and adds a reference, even
    // through the other function with data-file flags.
    EXPECT_EQ(again, module);
    char text[16];
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(LoadStringA(module, 65535, text, sizeof text), 4);  // still loaded: one reference left
    EXPECT_TRUE(FreeLibrary(module));
    // The freed handle is refused with an error instead of being followed, so its value may still
    // be passed in here.
    EXPECT_EQ(LoadStringA(module, 65535, text, sizeof text), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(module));
    // A new load is a new handle: stale handles never reach a later module.
    HMODULE later = LoadLibraryA("xxRES");
    EXPECT_NE(later, module);
    // The old value is no longer loaded, so TearDown needs the new handle to release the second
    // load.
    module = later;
}

TEST_F(ResourceModuleTest, MissingModulesAreNotFound) {
    // A folder that does not exist, an empty name, and a path to a file inside a module rather
    // than to its folder.
    for (const char* name : {"zzRES", "", "xxRES/strings.txt"}) {
        SCOPED_TRACE(name);
        // Cleared so that the check below sees an error set by this call and not one left from the
        // pass before.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr);
        EXPECT_NE(GetLastError(), 0u);
    }
    SetLastError(0);
    // A folder without strings.txt does not count as a module at all, so the error is
    // ERROR_MOD_NOT_FOUND and not the ERROR_BAD_EXE_FORMAT of a damaged one.
    std::filesystem::remove(module_ + "/strings.txt");
    EXPECT_EQ(LoadLibraryA("xxRES"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ResourceModuleTest, ADamagedModuleDoesNotLoad) {
    // One bad file at a time is enough to refuse the whole module. The last case has an acceptable
    // file name, but no such file exists in the folder.
    const struct {
        const char* file;
        const char* content;
    } cases[] = {
        {"strings.txt", "12 no tab\n"},
        {"dialogs.txt", "dialog 5\n"},
        {"accelerators.txt", "100\tCtrl+Nope\t1\n"},
        {"resources.txt", "1011\t1018\t../escape.html\n"},
        {"resources.txt", "1011\t1018\tmissing.html\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.content);
        // Writes the good files again, because the pass before damaged one and then removed it.
        // Without strings.txt the load would fail with another error.
        SetUp();
        WriteText(module_ + "/" + c.file, c.content);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA("xxRES"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
        // SetUp does not write dialogs.txt or accelerators.txt, so a damaged one left here would
        // also spoil the following cases and hide what they test.
        std::filesystem::remove(module_ + "/" + c.file);
    }
}

TEST_F(ResourceModuleTest, LoadStringFollowsTheWindowsReturnRules) {
    module = LoadLibraryA("xxRES");
    ASSERT_NE(module, nullptr);
    // The size includes the terminator, the result does not. "Grüße" takes 1+1+2+2+1 bytes: a size
    // of 6 leaves room for 5, which would split the second two-byte character, so 4 are copied; a
    // size of 4 leaves 3 and gives 2. In string 2 the unknown escape \x stays as two characters,
    // which brings the length to 29.
    const struct {
        UINT id;
        int size;
        int result;
        const char* text;
    } cases[] = {
        {1, 64, 7,
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {1, 8, 7,
         "Gr\xC3\xBC\xC3\x9F"
         "e"},                            // exactly fits with its terminator
        {1, 7, 6, "Gr\xC3\xBC\xC3\x9F"},  // one byte short: the last letter goes
        {1, 6, 4, "Gr\xC3\xBC"},          // never half of the two-byte character
        {1, 4, 2, "Gr"},
        {1, 1, 0, ""},
        {2, 64, 29, "first line\nsecond\tcolumn \\ \\x"},
        {3, 64, 0, ""},  // an empty string reads as nothing
        {4, 64, 0, ""},  // unknown id
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " into " + std::to_string(c.size));
        char buffer[64];
        // The filler exposes a missing terminator and a buffer left untouched: even where the
        // result is 0, these cases expect an empty string to be written.
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(LoadStringA(module, c.id, buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
    }
    SetLastError(0);
    char buffer[8] = "keep";
    // An unknown id still empties the buffer, so "keep" has to be copied in again before the
    // zero-size check.
    EXPECT_EQ(LoadStringA(module, 4, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // No room at all: the buffer is not touched (the ANSI form has no read-only pointer mode).
    std::strcpy(buffer, "keep");
    EXPECT_EQ(LoadStringA(module, 1, buffer, 0), 0);
    EXPECT_STREQ(buffer, "keep");
    // A null buffer or a null module gives 0 even though string 1 exists.
    EXPECT_EQ(LoadStringA(module, 1, nullptr, 8), 0);
    EXPECT_EQ(LoadStringA(nullptr, 1, buffer, sizeof buffer), 0);
}

TEST_F(ResourceModuleTest, RawResourcesAreFoundByNumericNameAndType) {
    module = LoadLibraryA("xxRES");
    ASSERT_NE(module, nullptr);
    // A number passed through MAKEINTRESOURCE and the text "#1018" are two spellings of the same
    // name, so both lookups must find the same page.
    for (HRSRC found : {FindResourceA(module, MAKEINTRESOURCE(1018), MAKEINTRESOURCE(1011)),
                        FindResourceA(module, "#1018", "#1011")}) {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(SizeofResource(module, found), 16u);
        HGLOBAL data = LoadResource(module, found);
        ASSERT_NE(data, nullptr);
        // Raw data has no terminator to rely on, so the string is built from the resource's size:
        // 6 + 3 + 7 = 16 bytes.
        EXPECT_EQ(std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module, found)),
                  "<html>map</html>");
    }
    SetLastError(0);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(1020), MAKEINTRESOURCE(1011)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Neither the name nor the type exists here, and the type is what gets reported; the name
    // error above needs a type that is present.
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(1020), MAKEINTRESOURCE(1012)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceA(module, "page", MAKEINTRESOURCE(1011)), nullptr);
    // A resource handle of one module means nothing to another.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCE(1018), MAKEINTRESOURCE(1011));
    EXPECT_EQ(LoadResource(nullptr, found), nullptr);
    // A handle that did not come from FindResourceA, here the module itself, has size 0.
    EXPECT_EQ(SizeofResource(module, reinterpret_cast<HRSRC>(module)), 0u);
}

// ---- Parsers ---------------------------------------------------------------------------------------------

struct BadText {
    const char* text;
    // Counted from 1, blank lines included.
    int line;
    // Only part of the message is compared, so its wording can change around this text.
    const char* fault;  // a part of the message
};

// Result has to be named by the caller because it cannot be deduced from the parser; Parser is
// deduced. It suits parsers that take the text, a result and an error and return whether they
// succeeded. Each call starts with an empty result, so entries of an earlier case cannot be taken
// for duplicates.
template <class Result, class Parser>
void ExpectRefused(Parser parse, const BadText& c) {
    SCOPED_TRACE(c.text);
    Result result;
    res::ParseError error;
    EXPECT_FALSE(parse(c.text, result, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.fault), std::string::npos) << error.message;
}

TEST(ResourceFormatsTest, StringTablesRefuseWhatCannotBeRead) {
    // One byte over the limit. It is a named variable because the table below keeps only a pointer
    // to its characters.
    const std::string tooLong = "1\t" + std::string(res::kMaxStringBytes + 1, 'a');
    const BadText cases[] = {
        {"1\tok\n2 no tab\n", 2, "expected"}, {"65536\ttoo big\n", 1, "0 to 65535"},
        {"-1\tnegative\n", 1, "0 to 65535"},  {"x\tnot a number\n", 1, "0 to 65535"},
        {"7\tone\n\n7\ttwo\n", 3, "twice"},   {"1\t\xC3\x28\n", 1, "UTF-8"},
        {"1\t\xED\xA0\x80\n", 1, "UTF-8"},  // a UTF-16 surrogate written as UTF-8
        {"1\t\xC0\x80\n", 1, "UTF-8"},      // an overlong form
        {tooLong.c_str(), 1, "longer"},
    };
    for (const BadText& c : cases)
        ExpectRefused<res::StringTable>(res::ParseStringTable, c);
    // The line starts with "#", so it would be ignored as a comment if its length were not checked
    // as well.
    const std::string longLine(res::kMaxLineBytes + 1, '#');
    ExpectRefused<res::StringTable>(res::ParseStringTable, {longLine.c_str(), 1, "line longer"});
}

TEST(ResourceFormatsTest, AcceleratorKeysAreReadExactly) {
    std::vector<res::AcceleratorEntry> entries;
    res::ParseError error;
    // The columns are table, key and command. Table 100 appears twice with different keys, which
    // is allowed, and 65535 is the largest command.
    ASSERT_TRUE(res::ParseAccelerators("100\tCtrl+Shift+L\t16100\n100\tAlt+F4\t2\n7\tDelete\t65535\n",
                                       entries, error))
        << error.message;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].control && entries[0].shift && !entries[0].alt);
    EXPECT_EQ(entries[0].key, 'L');
    EXPECT_EQ(entries[0].command, 16100);
    EXPECT_TRUE(entries[1].alt && !entries[1].control);
    EXPECT_EQ(entries[1].key, 0x73);  // F4
    EXPECT_EQ(entries[2].key, 0x2E);  // Delete
    EXPECT_EQ(entries[2].table, 7u);
    // Virtual key codes end at F24, so F25 has none. The last case differs only in its command: a
    // key may occur once in a table whatever it triggers.
    const BadText cases[] = {
        {"100\tCtrl+l\t1\n", 1, "unknown key"},  // letters are capitals
        {"100\tCtrl+Ctrl+L\t1\n", 1, "unknown key"},
        {"100\tCtrl+\t1\n", 1, "unknown key"},
        {"100\tF25\t1\n", 1, "unknown key"},
        {"100\tCtrl+L\t70000\n", 1, "0 to 65535"},
        {"100\tCtrl+L\n", 1, "expected"},
        {"100\tCtrl+L\t1\n100\tCtrl+L\t2\n", 2, "twice"},
    };
    for (const BadText& c : cases)
        ExpectRefused<std::vector<res::AcceleratorEntry>>(res::ParseAccelerators, c);
}

TEST(ResourceFormatsTest, DialogsAreReadWithTheirControls) {
    std::map<UINT, res::DialogResource> dialogs;
    res::ParseError error;
    ASSERT_TRUE(
        res::ParseDialogs("dialog 7\n"
                          "  caption \"Say \\\"hi\\\"\"\n"
                          "  size 200 100\n"
                          "  font \"Verdana\" 12\n"
                          "  control Edit 2006 \"\" 10 20 180 22 tabstop border password\n"
                          "  control Static -1 \"a \\\\ b\" 0 0 200 100 hidden\n"
                          "end\n",
                          dialogs, error))
        << error.message;
    ASSERT_EQ(dialogs.size(), 1u);
    const res::DialogResource& d = dialogs.at(7);
    EXPECT_EQ(d.caption, "Say \"hi\"");
    // The text names no style, so these bits, the extended style and the centering are what a
    // dialog gets by default.
    EXPECT_EQ(d.style, 0x80C80000u);  // popup caption sysmenu
    EXPECT_EQ(d.exStyle, 0x1u);       // modal frame
    EXPECT_TRUE(d.centered);
    ASSERT_EQ(d.controls.size(), 2u);
    EXPECT_EQ(d.controls[0].className, "Edit");
    EXPECT_EQ(d.controls[0].id, 2006);
    // Child and visible are given without being asked for; tabstop, border and password add the
    // last three bits.
    EXPECT_EQ(d.controls[0].style, 0x40000000u | 0x10000000u | 0x00010000u | 0x00800000u | 0x20u);
    // -1 is the usual id of a static control that no code addresses. It is accepted as the one
    // negative id here, while -2 is refused below.
    EXPECT_EQ(d.controls[1].id, -1);
    EXPECT_EQ(d.controls[1].text, "a \\ b");
    EXPECT_EQ(d.controls[1].style, 0x40000000u);  // hidden: not visible

    // Reading stops at the first fault, so many texts need no "end". A missing "end" is reported
    // at the line that opened the dialog. A control at x 5 with width 6 reaches 11 in a dialog 10
    // wide and is refused, whereas the 200 by 100 control above exactly fills its dialog and
    // passes. A repeated dialog id is caught at its opening line.
    const BadText cases[] = {
        {"dialog 1\n size 10 10\n", 1, "without \"end\""},
        {"dialog 1\n control Static 1 \"\" 0 0 1 1\nend\n", 2, "before the dialog's size"},
        {"dialog 1\n size 10 10\n control Static 1 \"\" 5 0 6 1\nend\n", 3, "outside the dialog"},
        {"dialog 1\n size 10 10\n control Static 1 \"\" 0 -1 1 1\nend\n", 3, "bad control rectangle"},
        {"dialog 1\n size 10 10\n control Static 1 \"\" 0 0 1\nend\n", 3, "control takes"},
        {"dialog 1\n size 10 10\n control Static 1 \"\" 0 0 1 1\n control Edit 1 \"\" 0 0 1 1\nend\n", 4,
         "used twice"},
        {"dialog 1\n size 10 10\n control Sta-tic 1 \"\" 0 0 1 1\nend\n", 3, "bad class name"},
        {"dialog 1\n size 10 10\n control Static 1 \"\" 0 0 1 1 popup\nend\n", 3, "popup"},
        {"dialog 1\n size 10 10\n control Static 1 \"\" 0 0 1 1 shiny\nend\n", 3, "unknown style word"},
        {"dialog 1\n size 10 10\n control Static -2 \"\" 0 0 1 1\nend\n", 3, "control id"},
        {"dialog 1\n caption \"open\n", 2, "unterminated"},
        {"dialog 1\n size 0 10\nend\n", 2, "size takes"},
        {"dialog 1\n size 9000 10\nend\n", 2, "size takes"},
        {"dialog 1\n font \"Verdana\" 200\n", 2, "font takes"},
        {"dialog 1\nend\n", 2, "has no size"},
        {"dialog 1\n size 1 1\nend\ndialog 1\n", 4, "twice"},
        {"caption \"x\"\n", 1, "outside a dialog"},
        {"dialog 1\n dialog 2\n", 2, "inside a dialog"},
        {"dialog 1\n size 1 1\n colour red\nend\n", 3, "unknown keyword"},
    };
    for (const BadText& c : cases)
        ExpectRefused<std::map<UINT, res::DialogResource>>(res::ParseDialogs, c);
}

TEST(ResourceFormatsTest, RawIndexNamesOnlyFilesInTheModule) {
    // The parser judges the text alone, so no files are needed here. A folder part, an absolute
    // path, ".." and an empty name are refused because each could lead out of the module's folder
    // or name no file. In the last case the files differ, but the pair of type and name is the
    // same.
    const BadText cases[] = {
        {"1011\t1018\t../page.html\n", 1, "plain file name"},
        {"1011\t1018\t/etc/passwd\n", 1, "plain file name"},
        {"1011\t1018\t..\n", 1, "plain file name"},
        {"1011\t1018\t\n", 1, "plain file name"},
        {"0\t1018\tpage.html\n", 1, "1 to 65535"},
        {"1011\t1018\ta.html\n1011\t1018\tb.html\n", 2, "twice"},
    };
    for (const BadText& c : cases)
        ExpectRefused<std::vector<res::RawResourceEntry>>(res::ParseRawIndex, c);
}

}  // namespace
