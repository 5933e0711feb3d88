// Damaged, truncated and hostile JPEG files: each gives the reader's failure result or a picture, never a
// crash or a read outside the data.
#include <gtest/gtest.h>

#include <random>

#include "core/services/MemStream.h"
#include "files_jpeg_test_util.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/image/ImgBlock.h"
#include "tests/support/PeakMemory.h"

namespace {

class JpegDamageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WritePnm(dir.File("s.ppm"), MakeTestPicture(64, 48));
        ASSERT_TRUE(RunQuiet("cjpeg -quality 90 -outfile " + dir.File("s.jpg") + " " + dir.File("s.ppm")));
        ASSERT_TRUE(RunQuiet("cjpeg -progressive -outfile " + dir.File("p.jpg") + " " + dir.File("s.ppm")));
        good = ReadFileBytes(dir.File("s.jpg"));
        progressive = ReadFileBytes(dir.File("p.jpg"));
        ASSERT_GT(good.size(), 500u);
    }

    // Open and Read on bytes held in memory: -1 when Open fails, else Read's result.
    static int Decode(std::vector<uint8_t> bytes, int targetWidth = 64, int targetHeight = 48) {
        if (bytes.empty()) bytes.reserve(1);
        CMemStream memory(bytes.data(), int(bytes.size()));
        memory.size = int64_t(bytes.size());
        CFileJPEG file;
        if (!file.Open(nullptr, 0, &memory)) return -1;
        CDIB block(32, targetWidth, targetHeight, false);
        return file.Read(&block);
    }

    // Offset of the first marker FF xx after the start.
    size_t FindMarker(const std::vector<uint8_t>& bytes, uint8_t marker) const {
        for (size_t i = 2; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == marker) return i;
        return 0;
    }

    FilesTempDir dir;
    std::vector<uint8_t> good, progressive;
};

TEST_F(JpegDamageTest, TableOfDamagedFiles) {
    const size_t sos = FindMarker(good, 0xDA);
    const size_t sof = FindMarker(good, 0xC0);
    ASSERT_GT(sos, 0u);
    ASSERT_GT(sof, 0u);
    auto cut = [](std::vector<uint8_t> bytes, size_t length) {
        bytes.resize(length);
        return bytes;
    };
    auto patchSizeOf = [](std::vector<uint8_t> bytes, size_t at, int w, int h) {
        bytes[at + 5] = uint8_t(h >> 8);
        bytes[at + 6] = uint8_t(h);
        bytes[at + 7] = uint8_t(w >> 8);
        bytes[at + 8] = uint8_t(w);
        return bytes;
    };
    auto patchSize = [&](int w, int h) { return patchSizeOf(good, sof, w, h); };
    const size_t sof2 = FindMarker(progressive, 0xC2);
    ASSERT_GT(sof2, 0u);
    std::vector<uint8_t> garbage(2000);
    std::mt19937 rng(7);
    for (auto& b : garbage)
        b = uint8_t(rng());
    std::vector<uint8_t> flipped = good;
    for (size_t i = sos + 20; i < flipped.size() - 2; i += 37)
        flipped[i] ^= 0x5A;
    std::vector<uint8_t> badTable = good;
    badTable[FindMarker(good, 0xC4) + 4] = 0x7F;  // a Huffman table class/id that does not exist

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<int> allowed;  // results accepted: -1 Open fails, 0 Read fails, 1 picture
    };
    const Case cases[] = {
        {"empty", {}, {-1}},
        {"start marker only", {0xFF, 0xD8}, {-1}},
        {"not a jpeg", garbage, {-1}},
        {"cut inside the headers", cut(good, sof + 4), {-1}},
        {"cut right after the scan header", cut(good, sos + 14), {1}},
        {"cut halfway through the data", cut(good, good.size() / 2), {1}},
        {"end marker missing", cut(good, good.size() - 2), {1}},
        {"progressive cut halfway", cut(progressive, progressive.size() / 2), {1}},
        {"entropy data corrupted", flipped, {0, 1}},
        {"bad table", badTable, {-1, 0}},
        {"zero width", patchSize(0, 48), {-1}},
        {"zero height", patchSize(64, 0), {-1}},
        {"absurdly large", patchSize(65000, 65000), {-1}},
        {"larger than its data", patchSize(4000, 3000), {1}},
        // A progressive file keeps every coefficient: 16000 x 16000 would need gigabytes that a file of a
        // few kilobytes cannot fill, so it is refused when opened.
        {"progressive, huge", patchSizeOf(progressive, sof2, 16000, 16000), {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = Decode(c.bytes);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), result), c.allowed.end()) << result;
    }
}

TEST_F(JpegDamageTest, MissingFilesAndMisuseFail) {
    CFileJPEG missing;
    EXPECT_EQ(missing.Open(dir.File("none.jpg").c_str(), 0, nullptr), 0);
    CDIB block(32, 64, 48, false);
    EXPECT_EQ(missing.Read(&block), 0);
    EXPECT_FALSE(LoadJpegToDib(dir.File("none.jpg").c_str()));
    EXPECT_FALSE(LoadJpegToDib(nullptr));
    EXPECT_FALSE(LoadJpegScaled(10, 10, 32, true, nullptr, nullptr));

    // A reader reads once.
    CFileJPEG file;
    ASSERT_EQ(file.Open(dir.File("s.jpg").c_str(), 0, nullptr), 1);
    EXPECT_EQ(file.Read(&block), 1);
    EXPECT_EQ(file.Read(&block), 0);

    // Targets the decoder does not fill.
    CFileJPEG other;
    ASSERT_EQ(other.Open(dir.File("s.jpg").c_str(), 0, nullptr), 1);
    CDIB sixteen(16, 64, 48, false);
    EXPECT_EQ(other.Read(&sixteen), 0);

    // A writer does not read, a reader does not write.
    CMemStream memory(nullptr, 1024);
    CFileJPEG writer;
    ASSERT_EQ(writer.Open(nullptr, 1, &memory), 1);
    EXPECT_EQ(writer.Read(&block), 0);
    CFileJPEG reader;
    ASSERT_EQ(reader.Open(dir.File("s.jpg").c_str(), 0, nullptr), 1);
    EXPECT_EQ(reader.Write(&block, 90), 0);
}

// Random damage of every kind, decoded straight and through the scaler: no crash, no sanitizer report.
// A file of several scans buffers every coefficient of the picture while it decodes. A progressive file of
// a few kilobytes that claims 9000 x 9000 must not make the reader take that buffer for a thumbnail; a
// complete file of the same kind still decodes.
TEST_F(JpegDamageTest, ShortMultiScanFilesClaimingHugePicturesAreRefused) {
    std::vector<uint8_t> claims = progressive;
    const size_t frame = FindMarker(claims, 0xC2);
    ASSERT_GT(frame, 0u);
    for (const size_t at : {frame + 5, frame + 7}) {  // height, then width
        claims[at] = 9000 >> 8;
        claims[at + 1] = 9000 & 0xFF;
    }
    const test_support::PeakMemory peak = test_support::MeasurePeakMemory([&] {
        CMemStream memory(claims.data(), int(claims.size()));
        memory.size = int64_t(claims.size());
        return LoadJpegScaled(160, 120, 32, true, &memory, nullptr) ? 1 : 0;
    });
    EXPECT_EQ(peak.result, 0);
    ASSERT_GE(peak.growthKb, 0);
    EXPECT_LT(peak.growthKb, 64 * 1024);
    EXPECT_EQ(Decode(progressive), 1);
}

TEST_F(JpegDamageTest, RandomDamageNeverCrashes) {
    std::mt19937 rng(2026);
    for (int round = 0; round < StressRounds(300); ++round) {
        std::vector<uint8_t> bytes = round % 2 ? good : progressive;
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e)
            bytes[rng() % bytes.size()] = uint8_t(rng());
        if (round % 5 == 0) bytes.resize(rng() % bytes.size());
        const int full = Decode(bytes);
        const int scaled = Decode(bytes, 13, 9);
        EXPECT_TRUE(full >= -1 && full <= 1);
        EXPECT_TRUE(scaled >= -1 && scaled <= 1);
    }
}

}  // namespace
