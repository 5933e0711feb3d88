// Quarter turns of picture files, checked against ImageMagick's -rotate on the same file: the pixels (with
// transparency) must match exactly and the format must stay the file's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/edit/ImageFileRotation.h"
#include "media/tests/files_kit_test_util.h"

using namespace readers_test;

namespace {

// The format uses ImageMagick's percent escapes, such as %m for the file format, %w and %h for the
// size and %Q for the JPEG quality.
std::string Identify(const std::string& format, const std::string& path) {
    return test_support::MagickOutput("identify", "-format " + Quote(format) + " " + Quote(path));
}

// Different pixels between two pictures, alpha included; -1 when the comparison could not run.
long Differences(const std::string& a, const std::string& b) {
    // compare prints its metric on the error stream, so the count is read from there; null:
    // discards the difference picture. The exit code is not consulted, because compare also
    // reports a plain difference through it.
    const CommandResult result =
        test_support::RunMagick("compare", "-metric AE " + Quote(a) + " " + Quote(b) + " null:");
    try {
        return std::stol(result.errors);
    } catch (...) {
        // ADD_FAILURE records the failure but lets the test go on, so a value is still returned;
        // -1 cannot pass for a count of zero.
        ADD_FAILURE() << "compare said: " << result.errors;
        return -1;
    }
}

// The make string ends in a type prefix such as PNG24:, and the quoted path is appended directly
// to it. That prefix, not the file extension, settles which variant is written.
struct FormatCase {
    const char* name;
    const char* file;
    const char* make;  // ImageMagick options that draw the picture and its output type
    // The name identify prints for the turned file, which is how a change of format is noticed.
    const char* magickFormat;
};

// Odd sizes so that a swapped width and height or a row padding slip shows.
const FormatCase kFormats[] = {
    {"png rgb", "a.png",
     "-size 37x23 gradient:red-blue -fill yellow -draw 'rectangle 3,2 9,6' PNG24:", "PNG"},
    {"png palette", "b.png",
     "-size 37x23 xc:white -fill red -draw 'rectangle 0,0 12,10' -fill green -draw 'circle 25,12 30,12' "
     "PNG8:",
     "PNG"},
    {"png alpha", "c.png",
     "-size 37x23 gradient:green-white -alpha set -channel A -fx 'i/w' +channel PNG32:", "PNG"},
    {"png 1-bit", "d1.png",
     "-size 37x23 pattern:checkerboard -monochrome -define png:bit-depth=1 -define png:color-type=0 PNG:",
     "PNG"},
    {"png 4-bit palette", "d4.png",
     "-size 37x23 gradient:red-blue -colors 12 -define png:bit-depth=4 -define png:color-type=3 PNG:", "PNG"},
    {"png grey", "d.png", "-size 37x23 gradient:black-white -colorspace Gray -depth 8 PNG8:", "PNG"},
    {"bmp rgb", "e.bmp",
     "-size 37x23 gradient:orange-purple -fill cyan -draw 'rectangle 1,1 5,20' BMP3:", "BMP3"},
    {"bmp palette", "e8.bmp",
     "-size 37x23 xc:white -fill red -draw 'rectangle 0,0 12,10' -type Palette BMP3:", "BMP3"},
    {"gif", "f.gif",
     "-size 37x23 xc:navy -fill orange -draw 'rectangle 2,3 20,9' -fill white -draw 'point 36,22' GIF:",
     "GIF"},
    {"gif transparent", "g.gif", "-size 37x23 xc:none -fill blue -draw 'rectangle 2,3 20,9' GIF:", "GIF"},
    {"tiff", "h.tif",
     "-size 37x23 gradient:teal-yellow -fill red -draw 'rectangle 30,0 36,4' -depth 8 TIFF:", "TIFF"},
    {"tiff alpha", "i.tif",
     "-size 37x23 gradient:teal-yellow -alpha set -channel A -fx 'j/h' +channel -depth 8 TIFF:", "TIFF"},
};

}  // namespace

// Both programs turn the same source file, so any difference comes from the turn. Each format is
// tried in both directions, since a mix-up of the two would still give the right size.
TEST(EditFileRotation, EachFormatTurnsLikeImageMagickAndKeepsItsFormat) {
    TempFolder folder;
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const std::string source = folder / c.file;
        ASSERT_TRUE(Magick("convert", std::string(c.make) + Quote(source)));
        // Asked before turning, so that the check and the turn are held to the same answer.
        EXPECT_EQ(CanRotateImageFile(source.c_str()), kRotatable);
        for (bool counterClockwise : {false, true}) {
            SCOPED_TRACE(counterClockwise ? "counter-clockwise" : "clockwise");
            const std::string ours =
                folder / (std::string("ours-") + (counterClockwise ? "ccw-" : "cw-") + c.file);
            const std::string theirs =
                folder / (std::string("im-") + (counterClockwise ? "ccw-" : "cw-") + c.file);
            ASSERT_EQ(RotateImageFile(source.c_str(), ours.c_str(), counterClockwise), 1);
            // ImageMagick counts clockwise degrees as positive, so the counter-clockwise turn is
            // -90.
            ASSERT_TRUE(Magick("convert", Quote(source) + " -rotate " + (counterClockwise ? "-90 " : "90 ") +
                                              Quote(theirs)));
            // A quarter turn swaps the sides: 37 x 23 becomes 23 x 37.
            EXPECT_EQ(Identify("%m %w %h", ours), std::string(c.magickFormat) + " 23 37");
            EXPECT_EQ(Differences(ours, theirs), 0);
        }
    }
}

// The 64 x 48 size is a whole number of 16-pixel blocks each way (4 x 3), so the turn has no
// partial blocks at the edges to deal with.
TEST(EditFileRotation, JpegKeepsItsExifAndItsQuality) {
    TempFolder folder;
    const std::string source = folder / "photo.jpg";
    const std::string turned = folder / "turned.jpg";
    const std::string reference = folder / "reference.png";
    ASSERT_TRUE(Magick("convert", "-size 64x48 gradient:teal-yellow -quality 95 " + Quote(source)));
    // Tags are written before the turn so that they have to be carried over to the new file.
    MustRun("exiftool -q -overwrite_original -Make=Vistrelle -DateTimeOriginal='2021:05:06 07:08:09' " +
            Quote(source));
    EXPECT_EQ(CanRotateImageFile(source.c_str()), kRotatable);
    ASSERT_EQ(RotateImageFile(source.c_str(), turned.c_str(), false), 1);
    // With -s3 exiftool prints bare values, one per line, in the order they were asked for.
    EXPECT_EQ(MustRun("exiftool -s3 -Make -DateTimeOriginal " + Quote(turned)),
              "Vistrelle\n2021:05:06 07:08:09\n");
    // Turned in its DCT blocks: the source's quality stays (it was 90 whatever the source when re-encoded).
    EXPECT_EQ(Identify("%w %h %Q", turned), "48 64 95");
    // The reference is a PNG, so it adds no second JPEG loss to the comparison.
    ASSERT_TRUE(Magick("convert", Quote(source) + " -rotate 90 " + Quote(reference)));
    // A lossy format: the turn must match ImageMagick's closely, not exactly.
    const CommandResult rmse = test_support::RunMagick(
        "compare", "-metric RMSE " + Quote(turned) + " " + Quote(reference) + " null:");
    // compare prints the error as an absolute value followed by a normalised one in brackets. The
    // text after the bracket is parsed, and stod stops at the closing one. The limit 0.02 is two
    // percent of the full range.
    const double normalised = std::stod(rmse.errors.substr(rmse.errors.find('(') + 1));
    EXPECT_LT(normalised, 0.02) << rmse.errors;
}

// The check and the turn must agree: a file gets a result of 1 and a target exactly when
// CanRotateImageFile says kRotatable, and otherwise 0 and no target.
TEST(EditFileRotation, SeveralFramesAndUnknownFormatsAreRefusedWithoutWriting) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string file;
        std::string make;  // empty: written below
        int check;
    };
    // Several xc: colours in one command become several pictures in one file: three frames in the
    // GIF, two pages in the TIFF. The last case has no file name here and is set up separately in
    // the loop. It is rotatable because the content counts, not the extension.
    const Case cases[] = {
        {"animated gif", "anim.gif", "-delay 10 -size 9x7 xc:red xc:blue xc:green -loop 0", kSeveralFrames},
        {"multi-page tiff", "pages.tif", "-size 9x7 xc:red xc:blue", kSeveralFrames},
        {"metafile", "drawing.wmf", "", kNotRotatable},
        {"missing file", "missing.png", "", kNotRotatable},
        {"png with a jpg name", "", "", kRotatable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = folder / c.file;
        if (!c.make.empty()) {
            ASSERT_TRUE(Magick("convert", c.make + " " + Quote(source)));
        }
        // Written by hand, as the row has no make string. The missing file has none either and is
        // left absent on purpose.
        if (c.file == "drawing.wmf") {
            // A placeable metafile header and an empty record list.
            WriteFileBytes(source, {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0,    0,    0, 0, 0x20, 0x03, 0x20, 0x03,
                                    0xE8, 0x03, 0,    0,    0, 0, 0x31, 0x13, 1, 0, 9,    0,    0,    3,
                                    3,    0,    0,    0,    0, 0, 3,    0,    0, 0, 0,    0});
        }
        if (c.file.empty()) {
            source = folder / "really-png.jpg";
            ASSERT_TRUE(Magick("convert", "-size 5x3 xc:red PNG24:" + Quote(source)));
        }
        EXPECT_EQ(CanRotateImageFile(source.c_str()), c.check);
        // Built from the case's name, so the target has no picture extension that could tell the
        // format.
        const std::string target = folder / ("out-" + std::string(c.name));
        EXPECT_EQ(RotateImageFile(source.c_str(), target.c_str(), false), c.check == kRotatable ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(target), c.check == kRotatable);
    }
}

// The target's folder does not exist, so the file cannot be created. The source itself is good,
// which leaves the write as the reason for the 0. One file per format takes each kind through its
// failed write.
TEST(EditFileRotation, AWriteThatCannotCompleteLeavesNoTarget) {
    TempFolder folder;
    for (const char* name : {"a.png", "b.gif", "c.tif", "d.bmp"}) {
        SCOPED_TRACE(name);
        const std::string source = folder / name;
        ASSERT_TRUE(Magick("convert", "-size 9x7 xc:red " + Quote(source)));
        const std::string target = folder / (std::string("no-such-folder/") + name);
        EXPECT_EQ(RotateImageFile(source.c_str(), target.c_str(), true), 0);
        EXPECT_FALSE(std::filesystem::exists(target));
        // A target the same as the source is refused: the caller writes to a temporary file.
        EXPECT_EQ(RotateImageFile(source.c_str(), source.c_str(), true), 0);
    }
}
