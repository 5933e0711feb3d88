// The name an export stores a file under: names the file system takes stay, a longer one becomes "tmp" with
// its extension, however the bytes of its UTF-8 characters fall around the limit.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "core/services/StorableName.h"

namespace {

// `bytes` bytes in all: 'n's with "é" (two bytes) across byte NAME_MAX, then the extension.
std::string LongName(size_t bytes, const std::string& extension) {
    std::string name(NAME_MAX - 1, 'n');
    name += "é";
    name.resize(bytes - extension.size(), 'n');
    return name + extension;
}

TEST(ServicesStorableNameTest, LongNamesBecomeTmpWithTheirExtension) {
    ASSERT_EQ(NAME_MAX, 255);
    const std::string fits(NAME_MAX, 'n');
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {"Été_0001.JPG", "Été_0001.JPG"},
        {fits, fits},                    // exactly the limit
        {"sub/" + fits, "sub/" + fits},  // only the file name counts
        {fits + "n", "tmp"},             // one byte over, no extension
        {LongName(300, ".JPG"), "tmp.JPG"},
        {LongName(300, ".été"), "tmp.été"},  // a multi-byte extension is kept whole
        {"sub/dir/" + LongName(300, ".jpg"), "sub/dir/tmp.jpg"},
        // An extension that would not fit after "tmp" goes; one that just fits stays.
        {"xx." + std::string(NAME_MAX - 2, 'e'), "tmp"},
        {"xxxx." + std::string(NAME_MAX - 4, 'e'), "tmp." + std::string(NAME_MAX - 4, 'e')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(StorableName(c.name), c.stored);
        EXPECT_LE(std::filesystem::path(StorableName(c.name)).filename().string().size(), size_t{NAME_MAX});
    }
}

TEST(ServicesStorableNameTest, NumberedNamesFitAndKeepWholeCharacters) {
    const std::string e = "é";  // two bytes
    const struct {
        std::string stem;
        int number;
        std::string extension;
        std::string numbered;
    } cases[] = {
        {"Été", 1, ".JPG", "Été 001.JPG"},
        {"a", 1234, "", "a 1234"},
        {std::string(247, 'n'), 1, ".JPG", std::string(247, 'n') + " 001.JPG"},  // exactly the limit
        {std::string(251, 'n'), 1, ".JPG", std::string(247, 'n') + " 001.JPG"},
        {std::string(246, 'n') + e + "nnn", 2, ".JPG", std::string(246, 'n') + " 002.JPG"},  // cut inside "é"
        {std::string(245, 'n') + e + "nnn", 3, ".JPG", std::string(245, 'n') + e + " 003.JPG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem.size());
        EXPECT_EQ(NumberedName(c.stem, c.number, c.extension), c.numbered);
    }
}

}  // namespace
