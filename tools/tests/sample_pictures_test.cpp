// The sample pictures: full-size JPEGs that djpeg decodes, carrying the EXIF we wrote as exiftool reads it,
// and the same bytes every time they are painted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"
#include "tools/sample/SampleExif.h"
#include "tools/sample/Scenes.h"
#include "tools/tests/SampleTestUtil.h"

using namespace sample_test;
using test_support::CommandOutput;
using test_support::Quote;
using test_support::RunCommand;

TEST(SamplePictures, DecodeAtFullSize) {
    for (const sample::Scene& scene : sample::Scenes()) {
        // Sixteen bytes are enough, since the pixmap header that tells the size is 13 long: `P6`
        // and its newline take 3, `1600 1200` takes 9 and the last newline 1.
        const auto decoded =
            RunCommand("djpeg -pnm " + Quote(kSampleDir + "/" + scene.fileName) + " | head -c 16");
        EXPECT_EQ(decoded.output.substr(0, 13), "P6\n1600 1200\n") << scene.fileName;
        // The pipe hides djpeg's exit code behind that of head, so its messages are checked
        // instead.
        EXPECT_EQ(decoded.errors, "") << scene.fileName;
    }
}

TEST(SamplePictures, CarryTheExifWeWrote) {
    for (const sample::Scene& scene : sample::Scenes()) {
        // With -s3 exiftool prints bare values, one a line in the order asked, and with -n plain
        // numbers. A missing tag prints no line, so a scene without a place gives five lines and
        // one with a place seven.
        const auto read = RunCommand(
            "exiftool -m -s3 -n -Make -Model -DateTimeOriginal -ExifImageWidth "
            "-ExifImageHeight -GPSLatitude -GPSLongitude " +
            Quote(kSampleDir + "/" + scene.fileName));
        ASSERT_TRUE(read.Ok()) << scene.fileName << read.errors;
        std::string expected = std::string(sample::kCameraMake) + "\n" + sample::kCameraModel + "\n" +
                               scene.takenAt + "\n1600\n1200\n";
        if (scene.place) {
            char coordinates[64];
            std::snprintf(coordinates, sizeof coordinates, "%.4f\n%.4f\n", scene.place->latitude,
                          scene.place->longitude);
            expected += coordinates;
        }
        std::string output = read.output;
        if (scene.place) {
            // Round exiftool's decimal degrees to four places, as authored.
            double latitude = 0, longitude = 0;
            // The search starts at the height, the fifth value, and stops at the newline ending
            // it; the latitude begins one character later. Without a height both searches give
            // npos and the assertion ends the test.
            const size_t fifth = output.find('\n', output.find("1200\n"));
            ASSERT_NE(fifth, std::string::npos);
            ASSERT_EQ(std::sscanf(output.c_str() + fifth + 1, "%lf\n%lf", &latitude, &longitude), 2)
                << output;
            char rounded[64];
            std::snprintf(rounded, sizeof rounded, "%.4f\n%.4f\n", latitude, longitude);
            output = output.substr(0, fifth + 1) + rounded;
        }
        EXPECT_EQ(output, expected) << scene.fileName;
    }
}

TEST(SamplePictures, EveryPaintingGivesTheSameBytes) {
    test_support::TempDir first("sample-first"), second("sample-second");
    for (const auto* dir : {&first, &second}) {
        const auto run = RunCommand("VISTRELLE_PROGRAM_DIR=" + Quote(dir->Path()) + " " +
                                    Quote(VISTRELLE_MAKE_SAMPLE_PICTURES));
        ASSERT_TRUE(run.Ok()) << run.errors;
    }
    for (const sample::Scene& scene : sample::Scenes()) {
        const std::string a = ReadFile(first / "sample/" + scene.fileName);
        // Two empty strings would compare equal, so a plausible picture size is required first.
        ASSERT_GT(a.size(), 50000u) << scene.fileName;
        // Compared inside EXPECT_TRUE so that a mismatch names the picture instead of printing the
        // bytes of both files.
        EXPECT_TRUE(a == ReadFile(second / "sample/" + scene.fileName)) << scene.fileName;
        EXPECT_TRUE(a == ReadFile(kSampleDir + "/" + scene.fileName)) << scene.fileName;
    }
}
