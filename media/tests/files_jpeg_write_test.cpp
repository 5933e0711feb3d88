// JPEG encoding: read back by djpeg, quality limits, the size estimate and safe replacement of files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/services/MemStream.h"
#include "files_jpeg_test_util.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// Builds smooth colour gradients and puts them through WriteBlockAsJpeg or CFileJPEG::Write, into
// files or a CMemStream, and checks what comes out. Files are judged by djpeg rather than by our
// own decoder, except in the last test, which goes through LoadJpegScaled. FillBlock and
// BlockAsPnm carry pixels between block order (B,G,R) and PNM order (R,G,B), so that
// MeanDifference can compare the two. The tests that write files work in a FilesTempDir of their
// own, and some count its entries to prove that nothing stray was left.
std::unique_ptr<CDIB> SmoothBlock(int bits, int w, int h) {
    Pnm picture{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = picture.data.data() + (size_t(y) * w + x) * 3;
            // Dividing by w, not w - 1, keeps the last column below 255: for w = 61 it is 60 * 255
            // / 61 = 250.
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            // Stays within a byte for the largest picture used here: at 300 x 300 the term runs
            // from 128 - 74 = 54 to 128 + 74 = 202.
            p[2] = uint8_t(128 + (x - y) / 4);
        }
    auto block = std::make_unique<CDIB>(bits, w, h, false);
    FillBlock(block.get(), picture);
    return block;
}

// The reverse of FillBlock, so a block can serve as the reference in MeanDifference. It needs 24
// or 32 bits, because it reads three bytes per pixel; a fourth byte is skipped.
Pnm BlockAsPnm(CImgBlock* block) {
    Pnm pnm{block->width, block->height, 3, std::vector<uint8_t>(size_t(block->width) * block->height * 3)};
    BlockLock lock(block);
    const int bytes = block->bitsPerPixel / 8;
    for (int y = 0; y < block->height; ++y)
        for (int x = 0; x < block->width; ++x) {
            const uint8_t* p = lock.pixels() + y * block->stride + x * bytes;
            uint8_t* q = pnm.data.data() + (size_t(y) * block->width + x) * 3;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    return pnm;
}

TEST(JpegWrite, RgbBlocksDecodeBackWithDjpeg) {
    FilesTempDir dir;
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        auto block = SmoothBlock(bits, 61, 37);
        // Both depths use the same name, so the 32-bit round also writes over the file of the
        // 24-bit round.
        const std::string path = dir.File("out.jpg");
        ASSERT_EQ(WriteBlockAsJpeg(block.get(), path.c_str(), 95, nullptr), 1);
        ASSERT_TRUE(RunQuiet("djpeg -pnm -outfile " + dir.File("back.ppm") + " " + path));
        const Pnm back = ReadPnm(dir.File("back.ppm"));
        ASSERT_EQ(back.width, 61);
        ASSERT_EQ(back.height, 37);
        auto reread = std::make_unique<CDIB>(32, 61, 37, false);
        FillBlock(reread.get(), back);
        // A mean is used because JPEG is lossy and single pixels may stray further. A wrong size
        // fails too, as MeanDifference then returns 9999.
        EXPECT_LT(MeanDifference(block.get(), back), 2.0);
    }
}

TEST(JpegWrite, EightBitBlocksBecomeGreyFiles) {
    FilesTempDir dir;
    CDIB block(8, 20, 10, false);
    {
        // The inner scope ends the lock before the block goes to the encoder.
        BlockLock lock(&block);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                lock.pixels()[y * block.stride + x] = uint8_t(x * 12);
    }
    const std::string path = dir.File("grey.jpg");
    ASSERT_EQ(WriteBlockAsJpeg(&block, path.c_str(), 100, nullptr), 1);
    ASSERT_TRUE(RunQuiet("djpeg -pnm -outfile " + dir.File("back.pgm") + " " + path));
    const Pnm back = ReadPnm(dir.File("back.pgm"));
    // With -pnm, djpeg writes a PGM only for a greyscale JPEG, so one channel proves that the file
    // itself is grey.
    ASSERT_EQ(back.channels, 1);
    // Column 10 was filled with 10 * 12 = 120.
    EXPECT_NEAR(back.At(10, 5)[0], 120, 2);
}

TEST(JpegWrite, QualityIsClampedAndTheEstimateMatchesTheFile) {
    FilesTempDir dir;
    auto block = SmoothBlock(32, 100, 100);
    EXPECT_EQ(GetJpegEncodedSize(block.get(), 0), GetJpegEncodedSize(block.get(), 1));
    EXPECT_EQ(GetJpegEncodedSize(block.get(), 150), GetJpegEncodedSize(block.get(), 100));
    // Shows that quality has an effect at all; without this, an encoder that ignored it would pass
    // the two clamping checks above.
    EXPECT_GT(GetJpegEncodedSize(block.get(), 100), GetJpegEncodedSize(block.get(), 10));
    EXPECT_EQ(GetJpegEncodedSize(nullptr, 80), 0);

    const std::string path = dir.File("est.jpg");
    ASSERT_EQ(WriteBlockAsJpeg(block.get(), path.c_str(), 80, nullptr), 1);
    // Exact equality, so the estimate has to come from the same settings as the real encode.
    EXPECT_EQ(int(std::filesystem::file_size(path)), GetJpegEncodedSize(block.get(), 80));

    // Write reports the bytes it added to the stream.
    CMemStream memory(nullptr, 1024);
    CFileJPEG file;
    // The 1 opens for writing, where the decoding tests pass 0. The stream takes the place of a
    // file name.
    ASSERT_TRUE(file.Open(nullptr, 1, &memory));
    const int written = file.Write(block.get(), 80);
    EXPECT_GT(written, 0);
    EXPECT_EQ(written, int(memory.Tell()));
}

TEST(JpegWrite, AFullStreamFailsTheWrite) {
    auto block = SmoothBlock(32, 64, 64);
    // The test relies on 300 bytes being too few for this picture. The buffer is declared before
    // the stream and so outlives it.
    std::vector<uint8_t> small(300);
    CMemStream memory(small.data(), int(small.size()));
    CFileJPEG file;
    ASSERT_TRUE(file.Open(nullptr, 1, &memory));
    EXPECT_EQ(file.Write(block.get(), 90), 0);
    // After the failure the object is spent.
    EXPECT_EQ(file.Write(block.get(), 90), 0);
}

// A failed encode never costs the file that was there; a good one replaces it and keeps its permissions.
TEST(JpegWrite, ReplacingAFileIsAllOrNothing) {
    FilesTempDir dir;
    const std::string path = dir.File("photo.jpg");
    // These bytes are no JPEG, so any change to the file is easy to tell.
    WriteFileBytes(path, {1, 2, 3, 4, 5});
    // A mode unlike the common default 0644, so a replacement created with default permissions
    // would be noticed.
    chmod(path.c_str(), 0640);

    // A 16-bit block is refused, which gives a failure while the old file is in place.
    CDIB unsupported(16, 8, 8, false);
    EXPECT_EQ(WriteBlockAsJpeg(&unsupported, path.c_str(), 90, nullptr), 0);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    auto block = SmoothBlock(32, 16, 16);
    ASSERT_EQ(WriteBlockAsJpeg(block.get(), path.c_str(), 90, nullptr), 1);
    EXPECT_TRUE(RunQuiet("djpeg -outfile /dev/null " + path));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    EXPECT_EQ(WriteBlockAsJpeg(block.get(), dir.File("no/such/folder.jpg").c_str(), 90, nullptr), 0);
    EXPECT_EQ(WriteBlockAsJpeg(nullptr, path.c_str(), 90, nullptr), 0);
}

// Written through a link, the file the link names gets the picture and the link stays; a disk that fills up
// midway leaves that file as it was.
TEST(JpegWrite, ThroughALinkTheLinkedFileIsReplaced) {
    FilesTempDir dir;
    // The link and its target lie in different folders, which tells a file left beside the target
    // from one left beside the link.
    std::filesystem::create_directory(dir.File("real"));
    const std::string real = dir.File("real/photo.jpg");
    WriteFileBytes(real, {1, 2, 3, 4, 5});
    const std::string link = dir.File("link.jpg");
    // A relative target is resolved from the folder of the link, not from the working directory.
    ASSERT_EQ(symlink("real/photo.jpg", link.c_str()), 0);

    auto large = SmoothBlock(32, 300, 300);
    {
        // The limit object lives only in this scope, so the second write below runs without it.
        // The picture must encode to more than the limit for the write to fail midway.
        const test_support::FileSizeLimit full(1024);
        EXPECT_EQ(WriteBlockAsJpeg(large.get(), link.c_str(), 95, nullptr), 0);
    }
    EXPECT_EQ(ReadFileBytes(real), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    auto block = SmoothBlock(32, 16, 16);
    ASSERT_EQ(WriteBlockAsJpeg(block.get(), link.c_str(), 90, nullptr), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(RunQuiet("djpeg -outfile /dev/null " + real));
    // Counted after a failed and a successful write, so neither may leave a temporary file next to
    // the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("real")), {}), 1);
}

TEST(JpegWrite, OurEncodeReadsBackThroughOurDecoder) {
    auto block = SmoothBlock(32, 50, 30);
    CMemStream memory(nullptr, 4096);
    ASSERT_EQ(WriteBlockAsJpeg(block.get(), nullptr, 100, &memory), 1);
    // Writing left the position at the end of the data; decoding has to start at the first byte.
    memory.Seek(0, 0);
    auto back = LoadJpegScaled(0, 0, 32, false, &memory, nullptr);
    ASSERT_TRUE(back);
    // Also checks that the size stayed 50 x 30, since any other size yields 9999.
    EXPECT_LT(MeanDifference(back.get(), BlockAsPnm(block.get())), 1.5);
}

}  // namespace
