// The kit's encoders write over an existing file (an edited photo saved over its original, a rotation in
// place): a write that fails part-way must leave the old file as it was and nothing beside it, and a
// finished one replaces it whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/imaging/KitEncode.h"
#include "platform/gfx/imaging/KitImage.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using Encoder = bool (*)(const gfx::KitImage&, const char*);

struct EncoderCase {
    const char* name;
    Encoder encode;
    gfx::KitFormat format;
    int bitsPerPixel;
};

constexpr EncoderCase kEncoders[] = {
    {"PNG", gfx::EncodePngFile, gfx::KitFormat::Png, 24},
    {"GIF", gfx::EncodeGifFile, gfx::KitFormat::Gif, 8},
    {"TIFF", gfx::EncodeTiffFile, gfx::KitFormat::Tiff, 24},
    {"BMP", gfx::EncodeBmpFile, gfx::KitFormat::Unknown, 24},
};

// Pixels that do not compress, so every encoder writes far more than the size limit below.
gfx::KitImage Noise(int bitsPerPixel) {
    gfx::KitImage image;
    EXPECT_TRUE(image.Create(200, 150, bitsPerPixel));
    if (bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i)
            image.Palette().push_back(gfx::KitColor{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
    }
    uint32_t state = 12345;
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.BottomUpRow(y);
        for (int x = 0; x < image.RowBytes(); ++x) {
            state = state * 1103515245u + 12345u;
            row[x] = uint8_t(state >> 16);
        }
    }
    return image;
}

}  // namespace

TEST(KitEncodeReplace, AFailedWriteLeavesTheOldFileAndNothingBesideIt) {
    for (const EncoderCase& c : kEncoders) {
        SCOPED_TRACE(c.name);
        test_support::TempDir folder("kit-replace");
        const std::string target = folder.File("photo");
        const std::string original(20000, 'o');
        test_support::WriteFileText(target, original);
        const gfx::KitImage image = Noise(c.bitsPerPixel);

        bool written = true;
        {
            const test_support::FileSizeLimit limit(4096);
            written = c.encode(image, target.c_str());
        }
        EXPECT_FALSE(written);
        const std::string left = test_support::ReadFileText(target);
        EXPECT_TRUE(left == original) << "the old file now has " << left.size() << " bytes";
        EXPECT_EQ(test_support::FolderEntries(folder.Path()), std::vector<std::string>{"photo"});
    }
}

TEST(KitEncodeReplace, AFinishedWriteReplacesTheOldFileKeepingItsMode) {
    for (const EncoderCase& c : kEncoders) {
        SCOPED_TRACE(c.name);
        test_support::TempDir folder("kit-replace");
        const std::string target = folder.File("photo");
        test_support::WriteFileText(target, std::string(20000, 'o'));
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        const gfx::KitImage image = Noise(c.bitsPerPixel);

        ASSERT_TRUE(c.encode(image, target.c_str()));
        EXPECT_EQ(test_support::FolderEntries(folder.Path()), std::vector<std::string>{"photo"});
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        if (c.format == gfx::KitFormat::Unknown) continue;  // the kit reads no BMP
        gfx::KitImage decoded;
        ASSERT_TRUE(decoded.Decode(target.c_str(), c.format));
        EXPECT_EQ(decoded.Width(), image.Width());
        EXPECT_EQ(decoded.Height(), image.Height());
    }
}
