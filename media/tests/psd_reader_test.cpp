// The reader's entry, input primitives, header, resources and composite decoding, on documents built byte by
// byte in the tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "media/files/FilePSD.h"
#include "media/psd/PsdInternal.h"
#include "media/tests/psd_test_util.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/Require.h"

namespace {

// Takes the image data exactly as it will sit after the compression word: one whole plane after
// another, or a row table and packed runs, or a zlib stream. Nothing checks it against the width,
// height and channel count, which lets the tests build documents that state more than they hold.
// Mode, depth and compression keep the defaults of PsdDoc until a test sets them.
PsdDoc RgbDoc(int width, int height, const std::vector<uint8_t>& planes, uint16_t channels = 3) {
    PsdDoc doc;
    doc.width = width;
    doc.height = height;
    doc.channels = channels;
    doc.imageData = planes;
    return doc;
}

TEST(PsdOpenTest, ArgumentsAndMissingFiles) {
    // Starts as a junk non-null pointer, so the null check further down proves that a failed open
    // clears the caller's pointer instead of leaving it untouched.
    PsdContext* context = reinterpret_cast<PsdContext*>(1);
    EXPECT_EQ(PsdOpen("x", nullptr, PSD_READ_ALL), kPsdErrNoOutput);
    EXPECT_EQ(PsdOpen(nullptr, &context, PSD_READ_ALL), kPsdErrOpen);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(PsdOpen("/nonexistent/file.psd", &context, PSD_READ_ALL), kPsdErrOpen);
    // Freeing null is reported with -1 and does not crash. The memory tests below depend on this,
    // as they free the context even after an open that failed.
    EXPECT_EQ(PsdFree(nullptr), -1);
}

// Each case damages one spot of an otherwise valid 1x1 document. The depth case breaks two
// neighbouring fields at once, depth at offset 22 and mode at offset 24, and expects the depth
// error, which pins the order of the checks.
TEST(PsdHeaderTest, ChecksRunInOrder) {
    PsdTempDir dir;
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        int32_t expected;
    } cases[] = {
        {"signature", 0, {'8', 'B', 'P', 'T'}, kPsdErrSignature},
        {"large document version", 4, {0, 2}, kPsdErrVersion},
        {"depth 32 before mode 5", 22, {0, 32, 0, 5}, kPsdErrDepth},
        {"mode 5", 24, {0, 5}, kPsdErrColorMode},
        {"mode 6", 24, {0, 6}, kPsdErrColorMode},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = BuildPsd(RgbDoc(1, 1, {1, 2, 3}));
        // Overwrites in place, so the file keeps its length and the error can only come from the
        // changed field. An offset plus patch must stay inside the built bytes.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
        EXPECT_EQ(PsdStatusOf(dir, bytes), c.expected) << c.what;
    }
    std::vector<uint8_t> shortHeader = BuildPsd(RgbDoc(1, 1, {1, 2, 3}));
    // The header takes 26 bytes, so 25 is the longest file that still cuts it short. The empty
    // file below must give the same error, not a signature error.
    shortHeader.resize(25);
    EXPECT_EQ(PsdStatusOf(dir, shortHeader), kPsdErrShort);
    EXPECT_EQ(PsdStatusOf(dir, {}), kPsdErrShort);
}

TEST(PsdHeaderTest, HeaderModeReadsOnlyTheHeader) {
    PsdTempDir dir;
    std::vector<uint8_t> bytes = BuildPsd(RgbDoc(3, 2, std::vector<uint8_t>(18, 7)));
    bytes.resize(26);  // nothing after the header: the header read does not care
    PsdHandle doc(dir.Write("h.psd", bytes), PSD_READ_HEADER);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc->width, 3);
    EXPECT_EQ(doc->height, 2);
    EXPECT_EQ(doc->channelCount, 3);
    EXPECT_EQ(doc->depth, 8);
    // An empty composite is how a caller can tell that the pixels were not read; the status is 0
    // all the same.
    EXPECT_TRUE(doc->composite.empty());
}

// Tests both sides of the buffer limit. A read of 4096 bytes fills the buffer and leaves its count
// at 4096, while 4097 bytes go straight to the caller and leave the count at 0. Position and data
// must come out right on both paths, and later skips must work from either state.
TEST(PsdInputTest, ReadsUpToTheBufferSizeGoThroughTheBuffer) {
    PsdTempDir dir;
    std::vector<uint8_t> bytes(10000);
    // Because 7 is odd, the pattern takes 256 different values before it repeats, so data shifted
    // by a few bytes would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    const std::string path = dir.Write("raw.bin", bytes);
    for (int32_t count : {4096, 4097}) {
        // The context is set up by hand instead of by PsdOpen, so the test has to supply the file
        // and its size itself, and has to close the file at the end of each round.
        PsdContext context;
        context.file = std::fopen(path.c_str(), "rb");
        context.fileSize = static_cast<int32_t>(bytes.size());
        std::vector<uint8_t> out(count);
        EXPECT_EQ(PsdRead(count, &context, out.data()), count);
        EXPECT_EQ(context.position, count);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
        EXPECT_EQ(context.bufferCount, count == 4096 ? 4096 : 0) << count;
        // Skipping past the end stops at the end and is noted.
        EXPECT_EQ(PsdSkip(20000, &context), 10000 - count);
        // PsdSkip returns the distance really covered, 5904 or 5903 bytes here, not the 20000
        // asked for. The position is held at the file size, and the flag is the record that the
        // request went too far.
        EXPECT_EQ(context.position, 10000);
        EXPECT_TRUE(context.skippedPastEnd);
        // At the end of the file a number reads as 0 and a block read returns a count of 0. A zero
        // from PsdReadU32 is therefore not proof that four bytes were there.
        EXPECT_EQ(PsdReadU32(&context), 0u);
        EXPECT_EQ(PsdRead(4, &context, nullptr), 0);
        EXPECT_EQ(PsdSkip(0, &context), 0);
        std::fclose(context.file);
        context.file = nullptr;
    }
}

// A section length is checked against the file in both read modes, whether or not the caller wants
// the section's contents.
TEST(PsdInputTest, SectionsLongerThanTheFileFail) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(1, 1, {1, 2, 3});
    doc.layers = {1, 2, 3, 4};
    std::vector<uint8_t> bytes = BuildPsd(doc);
    // Layer section length patched to far past the end of the file.
    const size_t at = 26 + 4 + 4;
    // Offset 34 is the 26-byte header plus the two empty sections' length words. Setting the top
    // byte of the big-endian length to 0x10 makes it more than 268 million bytes.
    bytes[at] = 0x10;
    for (int32_t mode : {PSD_READ_ALL, PSD_READ_IMAGE})
        EXPECT_EQ(PsdStatusOf(dir, bytes, mode), kPsdErrShort);
    PsdDoc colors = RgbDoc(1, 1, {1, 2, 3});
    colors.colorModeData = {1, 2, 3};
    bytes = BuildPsd(colors);
    // The colour mode length follows the header directly, at offset 26. Its value of 3 becomes
    // 0x7F000003, still positive as a signed 32-bit number, so the test is about the file size and
    // not about a negative length.
    bytes[26] = 0x7F;
    EXPECT_EQ(PsdStatusOf(dir, bytes), kPsdErrShort);
}

// The same four planes are read twice, first without and then with alpha names, to show that the
// names alone decide whether trailing planes belong to the picture or become separate alpha
// channels.
TEST(PsdResourceTest, AlphaNamesSplitColourAndAlphaPlanes) {
    PsdTempDir dir;
    const std::vector<uint8_t> planes = {10, 20, 30, 40, 50, 60, 70, 80};  // 2x1, four planes
    PsdDoc doc = RgbDoc(2, 1, planes, 4);
    {
        PsdHandle plain(dir.Write("a.psd", BuildPsd(doc)), PSD_READ_IMAGE);
        ASSERT_EQ(plain.status, 0);
        EXPECT_EQ(plain->colorChannelCount, 4);
        // Without names the fourth plane is the transparency of the picture.
        EXPECT_EQ(plain->composite[0], 0x460A1E32u);
        // The second pixel takes the second byte of each plane: 80 as alpha (0x50), then 20, 40
        // and 60 as red, green and blue (0x14, 0x28, 0x3C).
        EXPECT_EQ(plain->composite[1], 0x5014283Cu);
    }
    PsdBytes names;
    // The names are stored back to back, each as a length byte and its text with no padding
    // between them. Padding after "Alpha" would shift the second name.
    names.U8(5).Text("Alpha").U8(2).Text("Xy");
    PsdBytes unicode;
    // Only one Unicode name is given for two channels. Names and identifiers are matched to
    // channels by their index, so the second channel must keep an empty Unicode name.
    unicode.Unicode(u"Alpha");
    PsdBytes ids;
    ids.U32(1234).U32(99);
    doc.resources = PsdResource(1006, names.data);
    const auto more = PsdResource(1045, unicode.data);
    doc.resources.insert(doc.resources.end(), more.begin(), more.end());
    const auto idBlock = PsdResource(1053, ids.data);
    doc.resources.insert(doc.resources.end(), idBlock.begin(), idBlock.end());
    PsdHandle named(dir.Write("b.psd", BuildPsd(doc)), PSD_READ_IMAGE);
    ASSERT_EQ(named.status, 0);
    // The first alpha resource counts two names: two of the four planes are alpha channels.
    ASSERT_EQ(named->alphaChannels.size(), 2u);
    // Four planes less two named ones leaves two colour planes. The named channels take the planes
    // after those in file order: the third plane goes to "Alpha" and the fourth to "Xy".
    EXPECT_EQ(named->colorChannelCount, 2);
    EXPECT_STREQ(named->alphaChannels[0].name, "Alpha");
    EXPECT_STREQ(named->alphaChannels[1].name, "Xy");
    EXPECT_EQ(named->alphaChannels[0].unicodeName, u"Alpha");
    EXPECT_TRUE(named->alphaChannels[1].unicodeName.empty());
    EXPECT_EQ(named->alphaChannels[0].identifier, 1234);
    EXPECT_EQ(named->alphaChannels[1].identifier, 99);
    EXPECT_EQ(named->alphaChannels[0].plane, (std::vector<uint8_t>{50, 60}));
    EXPECT_EQ(named->alphaChannels[1].plane, (std::vector<uint8_t>{70, 80}));
}

TEST(PsdResourceTest, OneAlphaNameLeavesThreeOpaqueColourPlanes) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(1, 1, {0x11, 0x22, 0x33, 0x44}, 4);
    PsdBytes names;
    names.U8(1).Text("A");
    doc.resources = PsdResource(1006, names.data);
    PsdHandle handle(dir.Write("c.psd", BuildPsd(doc)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    EXPECT_EQ(handle->colorChannelCount, 3);
    // With one name the fourth plane becomes a named channel and no longer acts as transparency,
    // so the pixel's alpha is 0xFF and not 0x44.
    EXPECT_EQ(handle->composite[0], 0xFF112233u);
    EXPECT_EQ(handle->alphaChannels[0].plane, std::vector<uint8_t>{0x44});
}

TEST(PsdResourceTest, SectionFramingAndNamePadding) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(1, 1, {1, 2, 3});
    {
        PsdHandle none(dir.Write("n.psd", BuildPsd(doc)), PSD_READ_ALL);
        ASSERT_EQ(none.status, 0);
        EXPECT_EQ(none->resources.globalAngle, 0);
        EXPECT_EQ(none->resources.globalAltitude, 0);
    }
    // Names of even length take a pad byte, odd ones none; 1037 and 1049 set the lighting values.
    PsdBytes blocks;
    // The length byte counts towards the padding: 1 + 4 is odd and takes a pad byte, 1 + 3 is even
    // and takes none. If the reader got either wrong, it would read the data length from the wrong
    // place and lose the blocks that follow.
    blocks.Text("8BIM").U16(1037).U8(4).Text("abcd").U8(0).U32(4).U32(77);
    blocks.Text("8BIM").U16(1049).U8(3).Text("abc").U32(4).U32(55);
    // An empty name is a zero length byte and a pad byte, written here as one U16. The data is 5
    // bytes, a counted string, and its odd length calls for one more pad byte that the stated size
    // leaves out.
    blocks.Text("8BIM").U16(1008).U16(0).U32(5).U8(4).Text("Note").U8(0);
    blocks.Zeros(3);  // trailing bytes too few for a block
    doc.resources = blocks.data;
    {
        PsdHandle handle(dir.Write("r.psd", BuildPsd(doc)), PSD_READ_ALL);
        ASSERT_EQ(handle.status, 0);
        EXPECT_EQ(handle->resources.globalAngle, 77);
        EXPECT_EQ(handle->resources.globalAltitude, 55);
        EXPECT_STREQ(handle->resources.caption, "Note");
        EXPECT_EQ(handle->composite[0], 0xFF010203u);
    }
    PsdDoc bad = doc;
    // Breaks the signature of the first block. Three stray bytes at the end of a section are
    // tolerated, but a full-sized block with a wrong signature fails the whole read.
    bad.resources[0] = 'X';
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(bad)), kPsdErrResource);
    // A block whose data runs past the section would swallow the next section.
    PsdDoc over = RgbDoc(1, 1, {1, 2, 3});
    PsdBytes longBlock;
    // The block claims 40 bytes of data and has 4.
    longBlock.Text("8BIM").U16(1037).U16(0).U32(40).U32(1);
    over.resources = longBlock.data;
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(over)), kPsdErrResource);
}

TEST(PsdResourceTest, DocumentValuesOfTheFullRead) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(1, 1, {1, 2, 3});
    PsdBytes resolution;
    // Resolutions are 16.16 fixed point. 72 << 16 is 72.0, and 0x00908000 is 0x90 = 144 plus
    // 0x8000 / 65536 = 0.5, so 144.5.
    resolution.U32(72 << 16).U16(1).U16(2).U32(0x00908000).U16(1).U16(2);
    PsdBytes grid;
    // The 2 is the number of guides; each guide then takes five bytes, a 32-bit location and a
    // direction byte. The location is expected back as stored, without scaling.
    grid.U32(1).U32(576).U32(576).U32(2).U32(100).U8(0).U32(200).U8(1);
    PsdBytes version;
    version.U32(1).U8(1).Unicode(u"Writer").Unicode(u"Reader").U32(1);
    PsdBytes path;
    // Path data is a series of 26-byte records, a 16-bit selector and 24 bytes of content.
    // Selector 0 opens a subpath and gives its knot count, here 2, so 22 zero bytes fill up the
    // record.
    path.U16(0).U16(2).Zeros(22);
    // Coordinates are 8.24 fixed point, so n << 24 reads back as n. The six numbers make three
    // points of two values each, and the last one becomes leaving[1] = 6.0. Selector 1 marks the
    // knot as linked.
    path.U16(1).U32(1 << 24).U32(2 << 24).U32(3 << 24).U32(4 << 24).U32(5 << 24).U32(6 << 24);
    path.U16(2).Zeros(24);
    path.U16(2).Zeros(24);  // one knot more than the subpath holds: ignored
    for (const auto& block :
         {PsdResource(1005, resolution.data), PsdResource(1032, grid.data), PsdResource(1057, version.data),
          PsdResource(2000, path.data), PsdResource(1060, {'<', 'x', '/', '>'})})
        doc.resources.insert(doc.resources.end(), block.begin(), block.end());
    PsdHandle handle(dir.Write("d.psd", BuildPsd(doc)), PSD_READ_ALL);
    ASSERT_EQ(handle.status, 0);
    const PsdResources& r = handle->resources;
    EXPECT_FLOAT_EQ(r.resolution.horizontal, 72.0f);
    EXPECT_FLOAT_EQ(r.resolution.vertical, 144.5f);
    ASSERT_EQ(r.guides.size(), 2u);
    EXPECT_EQ(r.guides[1].location, 200);
    EXPECT_EQ(r.guides[1].direction, 1);
    EXPECT_EQ(r.writerName, u"Writer");
    EXPECT_EQ(r.readerName, u"Reader");
    ASSERT_EQ(r.paths.size(), 1u);
    ASSERT_EQ(r.paths[0].subpaths.size(), 1u);
    // Three knot records follow the subpath, but its stated count of 2 is the limit.
    ASSERT_EQ(r.paths[0].subpaths[0].knots.size(), 2u);
    EXPECT_EQ(r.paths[0].subpaths[0].knots[0].linked, 1);
    EXPECT_FLOAT_EQ(r.paths[0].subpaths[0].knots[0].leaving[1], 6.0f);
    EXPECT_EQ(r.xmp, (std::vector<uint8_t>{'<', 'x', '/', '>'}));
    // The image read keeps none of them.
    PsdHandle image(dir.Write("d.psd", BuildPsd(doc)), PSD_READ_IMAGE);
    ASSERT_EQ(image.status, 0);
    EXPECT_FALSE(image->resources.hasResolution);
    EXPECT_TRUE(image->resources.paths.empty());
}

// Has ImageMagick write the JPEG to its standard output. The high quality setting keeps a flat
// colour close enough for the tolerance of 6 levels used below.
std::vector<uint8_t> MakeJpeg(const char* spec) {
    return PsdMagickBytes(std::string(spec) + " -quality 95 jpg:-");
}

TEST(PsdThumbnailTest, ThumbnailDecodesThroughTheJpegReader) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    const std::vector<uint8_t> jpeg = MakeJpeg("-size 16x12 xc:'#C01010'");
    ASSERT_FALSE(jpeg.empty());
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(1, 1, {1, 2, 3});
    PsdBytes thumb;
    // This header is 28 bytes: six 32-bit values and two 16-bit ones. A row of 16 pixels at 3
    // bytes is 48 bytes, and 12 rows make 576.
    thumb.U32(1).U32(16).U32(12).U32(48).U32(576).U32(static_cast<uint32_t>(jpeg.size())).U16(24).U16(1);
    thumb.Bytes(jpeg);
    if (thumb.size() % 2 == 0) thumb.U8(0);  // an odd data size
    doc.resources = PsdResource(1036, thumb.data);
    const std::string path = dir.Write("t.psd", BuildPsd(doc));
    {
        PsdHandle handle(path, PSD_READ_THUMBNAIL);
        ASSERT_EQ(handle.status, 0);
        EXPECT_EQ(handle->thumbnail.width, 16);
        // The stored JPEG runs from the end of the 28-byte header to the end of the padded
        // resource, not just for the size stated in the header. The + 1 is the pad byte of the
        // odd-sized block. With a 300-byte JPEG the block is 329 bytes and 302 are kept.
        EXPECT_EQ(handle->thumbnail.jpeg.size(), thumb.size() + 1 - 28);
        EXPECT_TRUE(handle->composite.empty());
    }
    CFilePSD file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr), 1);
    std::unique_ptr<CImgBlock> preview = file.ReadPreview(0, 0, 32, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->width, 16);
    EXPECT_EQ(preview->height, 12);
    BlockLock lock(preview.get());
    ASSERT_TRUE(lock);
    // Pixel bytes are in blue, green, red order, so index 2 is the red 0xC0 and index 1 the green
    // 0x10. The margin allows for JPEG loss.
    EXPECT_NEAR(lock.pixels()[2], 0xC0, 6);
    EXPECT_NEAR(lock.pixels()[1], 0x10, 6);
    // The first two arguments limit the size: with zeros the preview came back at its own 16x12,
    // with 8 and 8 it has to be made smaller.
    std::unique_ptr<CImgBlock> boxed = file.ReadPreview(8, 8, 32, nullptr);
    ASSERT_NE(boxed, nullptr);
    EXPECT_LE(boxed->width, 8);
}

TEST(PsdFileTest, OpenAndReadEdgeCases) {
    PsdTempDir dir;
    // One object goes through all the opens, so a failed open must leave it fit for the next.
    CFilePSD file;
    EXPECT_EQ(file.Open(nullptr, 0, nullptr), 0);
    EXPECT_EQ(file.Open(dir.File("missing.psd").c_str(), 0, nullptr), 0);
    const std::string empty = dir.Write("empty.psd", {});
    EXPECT_EQ(file.Open(empty.c_str(), 0, nullptr), 0);
    EXPECT_EQ(file.Open(empty.c_str(), 1, nullptr), 1);  // never written, so nothing to check

    PsdDoc doc = RgbDoc(2, 1, {1, 2, 3, 4, 5, 6});
    doc.depth = 16;
    // Two pixels in three planes of two bytes each need 12 bytes; the six 8-bit samples given
    // above would be half of that.
    doc.imageData.assign(12, 0x80);
    const std::string path = dir.Write("deep.psd", BuildPsd(doc));
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr), 1);
    EXPECT_EQ(file.bitsPerPixel, 48);
    CDIB target(32, 2, 2, false);
    EXPECT_EQ(file.Read(&target), 0);
    EXPECT_EQ(file.Read(nullptr), 0);
}

// ---- composite decoding ----

TEST(PsdCompositeTest, RunLengthRowsAndTheNoOpHeader) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(4, 1, {}, 1);
    doc.mode = 1;
    doc.compression = 1;
    PsdBytes data;
    data.U16(5);                  // one row of 5 compressed bytes
    // A run header n above 128 repeats the next byte 257 - n times, so 0xFE gives 3. One below 128
    // copies n + 1 bytes, so 0 gives 1. The value 128 does nothing and must not consume the byte
    // after it.
    data.U8(128).U8(0xFE).U8(9);  // no-op, then 9 three times
    data.U8(0).U8(4);             // one literal
    doc.imageData = data.data;
    PsdHandle handle(dir.Write("rle.psd", BuildPsd(doc)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    EXPECT_EQ(handle->composite, (std::vector<uint32_t>{0xFF090909, 0xFF090909, 0xFF090909, 0xFF040404}));
}

TEST(PsdCompositeTest, RunLengthStreamsThatOverrunStayInTheirRows) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(2, 2, {}, 1);
    doc.mode = 1;
    doc.compression = 1;
    PsdBytes data;
    // The table places the rows: the second starts 2 bytes after the first, however many pixels
    // the first row's runs claim. The 40 has to be cut to the 4 bytes that are left.
    data.U16(2).U16(40);           // the second row claims more than the file holds
    // 257 - 0xF0 is 17. Fifteen of these repeats have to be dropped, or they would spill into the
    // second row.
    data.U8(0xF0).U8(7);           // 17 repeats into a row of 2
    data.U8(1).U8(5).U8(6).U8(1);  // literal, then a literal cut short
    doc.imageData = data.data;
    PsdHandle handle(dir.Write("rle2.psd", BuildPsd(doc)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    EXPECT_EQ(handle->composite, (std::vector<uint32_t>{0xFF070707, 0xFF070707, 0xFF050505, 0xFF060606}));
}

TEST(PsdCompositeTest, ColourRules) {
    PsdTempDir dir;
    // Planes lie one after another, so the two-pixel CMYK case reads as C 0, 255, M 10, 200, Y 77,
    // 3, K 0, 0. Inks are stored inverted: 255 is no ink and 0 is full ink, which is why K = 0
    // gives black whatever the other inks say. In the multichannel case a stored 0 is expected as
    // level 1, not 0.
    struct Case {
        const char* what;
        uint16_t mode, depth, channels;
        int width;
        std::vector<uint8_t> planes;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"16-bit grey takes the high byte", 1, 16, 1, 1, {0x12, 0x34}, {0xFF121212}},
        {"grey with alpha", 1, 8, 2, 1, {0x40, 0x80}, {0x80404040}},
        {"cmyk no ink is white", 4, 8, 4, 1, {255, 255, 255, 255}, {0xFFFFFFFF}},
        {"cmyk full black is black", 4, 8, 4, 2, {0, 255, 10, 200, 77, 3, 0, 0}, {0xFF000000, 0xFF000000}},
        {"lab zero lightness is black", 9, 8, 4, 1, {0, 128, 128, 0x5A}, {0x5A000000}},
        {"bitmap width 10 uses two bytes", 0, 1, 1, 10, {0xA0, 0xFF}, {}},
        {"multichannel three inks", 7, 8, 3, 1, {255, 0, 128}, {0xFFFF0181}},
    };
    for (const Case& c : cases) {
        PsdDoc doc = RgbDoc(c.width, 1, c.planes, c.channels);
        doc.mode = c.mode;
        doc.depth = c.depth;
        PsdHandle handle(dir.Write("c.psd", BuildPsd(doc)), PSD_READ_IMAGE);
        ASSERT_EQ(handle.status, 0) << c.what;
        // The bitmap case leaves its expected list empty in the table and is compared with the ten
        // pixels spelled out here.
        if (c.mode == 0) {
            // A set bit is black. 0xA0 is 1010 0000, giving black, white, black and five whites.
            // Width 10 needs two bytes a row, and only the top two bits of 0xFF are pixels; the
            // other six are padding.
            const std::vector<uint32_t> expected = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
                                                    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                    0xFF000000, 0xFF000000};
            EXPECT_EQ(handle->composite, expected) << c.what;
        } else {
            EXPECT_EQ(handle->composite, c.expected) << c.what;
        }
    }
}

TEST(PsdCompositeTest, LabMatchesImageMagick) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    PsdTempDir dir;
    // L* 50 a* 20 b* -30, stored as bytes: L = 50 * 256 / 100, a and b offset by 128.
    PsdDoc doc = RgbDoc(1, 1, {128, 148, 98});
    doc.mode = 9;
    PsdHandle handle(dir.Write("lab.psd", BuildPsd(doc)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    // ImageMagick converts the same colour by its own route and returns three raw bytes, red,
    // green and blue, so the expected value does not come from the reader's formula.
    const std::vector<uint8_t> rgb =
        PsdMagickBytes("-size 1x1 xc:'cielab(50,20,-30)' -colorspace sRGB -depth 8 rgb:-");
    ASSERT_EQ(rgb.size(), 3u);
    const uint32_t p = handle->composite[0];
    // The byte packing truncates v x 256: within 3 levels of ImageMagick's own rounding.
    EXPECT_NEAR(int(p >> 16 & 0xFF), rgb[0], 3);
    EXPECT_NEAR(int(p >> 8 & 0xFF), rgb[1], 3);
    EXPECT_NEAR(int(p & 0xFF), rgb[2], 3);
}

TEST(PsdCompositeTest, IndexedUsesThePaletteCountAndTransparentIndex) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(4, 1, {0, 1, 2, 3}, 1);
    doc.mode = 2;
    doc.colorModeData.assign(768, 0);
    for (int i = 0; i < 256; ++i) {
        // The palette is three tables of 256 bytes, all reds, then all greens, then all blues, not
        // triples. Index 3 therefore reads bytes 3, 259 and 515: 0x1E, 0x03, 0x55. The reds wrap
        // past index 25, which the picture never uses.
        doc.colorModeData[i] = uint8_t(i * 10);
        doc.colorModeData[256 + i] = uint8_t(i);
        doc.colorModeData[512 + i] = 0x55;
    }
    {
        PsdHandle handle(dir.Write("i.psd", BuildPsd(doc)), PSD_READ_IMAGE);
        ASSERT_EQ(handle.status, 0);
        EXPECT_EQ(handle->composite, (std::vector<uint32_t>{0xFF000055, 0xFF0A0155, 0xFF140255, 0xFF1E0355}));
    }
    PsdBytes count, transparent;
    count.U16(3);
    transparent.U16(1);
    doc.resources = PsdResource(1046, count.data);
    const auto t = PsdResource(1047, transparent.data);
    doc.resources.insert(doc.resources.end(), t.begin(), t.end());
    PsdHandle handle(dir.Write("i2.psd", BuildPsd(doc)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    // Index 1 is the transparent one, and index 3 lies outside a palette of 3 colours. Both become
    // white with zero alpha, and their palette entries are ignored.
    EXPECT_EQ(handle->composite, (std::vector<uint32_t>{0xFF000055, 0x00FFFFFF, 0xFF140255, 0x00FFFFFF}));
}

TEST(PsdCompositeTest, ZlibWithAndWithoutPrediction) {
    PsdTempDir dir;
    // Two rows of 3 pixels, one plane; prediction stores differences within each row.
    const std::vector<uint8_t> plain = {10, 20, 30, 200, 100, 50};
    // Differences are taken modulo 256: 100 - 200 is -100, stored as 156, and 50 - 100 is stored
    // as 206. The second row starts again with its own 200, so the decoder must not carry the 30
    // over from the row above.
    const std::vector<uint8_t> predicted = {10, 10, 10, 200, 156, 206};
    for (auto [method, data] : {std::pair{2, plain}, std::pair{3, predicted}}) {
        PsdDoc doc = RgbDoc(3, 2, PsdZlib(data), 1);
        doc.mode = 1;
        doc.compression = uint16_t(method);
        PsdHandle handle(dir.Write("z.psd", BuildPsd(doc)), PSD_READ_IMAGE);
        ASSERT_EQ(handle.status, 0) << method;
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_EQ(handle->composite[i] & 0xFF, plain[i]) << method;
    }
    // 16-bit prediction carries from the low byte into the high byte.
    PsdDoc deep = RgbDoc(2, 1, PsdZlib({0x01, 0xFF, 0x00, 0x01}), 1);
    deep.mode = 1;
    deep.depth = 16;
    deep.compression = 3;
    PsdHandle handle(dir.Write("z16.psd", BuildPsd(deep)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    // The picture keeps the high byte of each sample. Adding the bytes separately would lose the
    // carry and give 0x01 for the second pixel too.
    EXPECT_EQ(handle->composite[0] & 0xFF, 0x01u);
    EXPECT_EQ(handle->composite[1] & 0xFF, 0x02u);  // 0x01FF + 0x0001 = 0x0200

    PsdDoc shortStream = RgbDoc(3, 2, PsdZlib({1, 2, 3}), 1);
    // The stream is valid but unpacks to 3 bytes where 3 x 2 pixels need 6. Too little output is
    // the same error as the broken stream below, unlike raw data, which may be cut short.
    shortStream.mode = 1;
    shortStream.compression = 2;
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(shortStream), PSD_READ_IMAGE), kPsdErrZlib);
    PsdDoc corrupt = RgbDoc(3, 2, {1, 2, 3, 4, 5}, 1);
    corrupt.compression = 2;
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(corrupt), PSD_READ_IMAGE), kPsdErrZlib);
    PsdDoc unknown = RgbDoc(1, 1, {1, 2, 3});
    unknown.compression = 4;
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(unknown), PSD_READ_IMAGE), kPsdErrCompression);
}

TEST(PsdCompositeTest, SizesThatDoNotFitAreRefused) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(30000, 30000, {1, 2, 3});
    // 30000 x 30000 is 900 million pixels, 3.6 billion bytes at four bytes each. The file also has
    // far too little data, so the memory error shows that the size limit is tested before the data
    // is measured.
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(doc), PSD_READ_IMAGE), kPsdErrMemory);
    doc.width = -5;
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(doc), PSD_READ_IMAGE), kPsdErrMemory);
    // A raw picture cut short decodes what is there.
    PsdDoc cut = RgbDoc(2, 1, {9, 9});
    PsdHandle handle(dir.Write("cut.psd", BuildPsd(cut)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    // Six bytes are needed and two are there. They fill the red plane; green and blue stay 0.
    EXPECT_EQ(handle->composite[0], 0xFF090000u);
}

// A document's stated size is checked against its data before planes are allocated: a 40-byte file that
// claims 4999 x 4999 with forty 16-bit channels (2 GB of planes) is refused without taking that memory.
TEST(PsdCompositeTest, PlanesTheDataCannotHoldAreNotAllocated) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(4999, 4999, {}, 40);
    doc.depth = 16;
    const std::string path = dir.Write("claims.psd", BuildPsd(doc));
    // The 40 bytes are the 26-byte header, three empty section lengths of 4 bytes and the 2-byte
    // compression word, which leaves no image data.
    ASSERT_EQ(std::filesystem::file_size(path), 40u);
    const test_support::PeakMemory image = test_support::MeasurePeakMemory([&] {
        PsdContext* context = nullptr;
        const int32_t status = PsdOpen(path.c_str(), &context, PSD_READ_IMAGE);
        PsdFree(context);
        return status;
    });
    EXPECT_EQ(image.result, kPsdErrShort);
    // A negative growth would pass the upper limit below without showing anything, so it is ruled
    // out first.
    ASSERT_GE(image.growthKb, 0);
    // The picture alone would take about 95 MB at four bytes a pixel, so staying under 64 MB shows
    // that it was not allocated.
    EXPECT_LT(image.growthKb, 64 * 1024);
    // Data for one plane of many keeps that plane: the converted picture is what the file holds.
    PsdDoc some = RgbDoc(2, 1, {7, 8, 9, 10}, 40);
    PsdHandle handle(dir.Write("some.psd", BuildPsd(some)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    // The four bytes fill two planes: 7 and 8 are red, 9 and 10 green. Blue has no data and reads
    // as 0, and the alpha stays opaque although the document states 40 channels.
    EXPECT_EQ(handle->composite, (std::vector<uint32_t>{0xFF070900u, 0xFF080A00u}));
}

// Files of a few dozen bytes that state thousands of pixels a side: whatever the compression, the data must
// be able to fill the first plane before planes and the picture are allocated.
TEST(PsdCompositeTest, StatedSizesTheDataCannotFillAreRefusedBeforeAllocating) {
    PsdTempDir dir;
    struct Case {
        const char* what;
        uint16_t mode, channels, compression;
        int32_t side;
        std::vector<uint8_t> data;
    } cases[] = {
        {"CMYK raw 8000", 4, 4, 0, 8000, std::vector<uint8_t>(10, 0)},
        {"CMYK raw 16000", 4, 4, 0, 16000, std::vector<uint8_t>(10, 0)},
        {"RGB run-length 8000", 3, 3, 1, 8000, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        // A full row table, but two bytes of runs for each row cannot fill rows of 8000.
        {"RGB run-length table only", 3, 3, 1, 8000, std::vector<uint8_t>(3 * 8000 * 2 + 64, 0)},
        {"grey zlib 8000", 1, 1, 2, 8000, PsdZlib({1, 2, 3})},
        {"no channels at all", 3, 0, 0, 8000, std::vector<uint8_t>(10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsdDoc doc = RgbDoc(c.side, c.side, {}, c.channels);
        doc.mode = c.mode;
        doc.compression = c.compression;
        doc.imageData = c.data;
        const std::string path = dir.Write("stated.psd", BuildPsd(doc));
        const test_support::PeakMemory image = test_support::MeasurePeakMemory([&] {
            PsdContext* context = nullptr;
            const int32_t status = PsdOpen(path.c_str(), &context, PSD_READ_ALL);
            PsdFree(context);
            return status;
        });
        // The cases fail in different ways, so only the refusal is required and not a particular
        // error code.
        EXPECT_NE(image.result, kPsdOk);
        ASSERT_GE(image.growthKb, 0);
        // One 8-bit plane of 8000 x 8000 is 64 million bytes, so even a single plane allocated too
        // early would break this limit.
        EXPECT_LT(image.growthKb, 16 * 1024);
        // The stills reader, whose callers allocate the picture before reading it, refuses it at Open.
        CFilePSD reader;
        EXPECT_EQ(reader.Open(path.c_str(), kMediaFileRead, nullptr), 0);
    }
    // Data that fills the first plane of a run-length picture is read as before.
    PsdDoc rle = RgbDoc(2, 1, {}, 3);
    rle.compression = 1;
    // Three planes of one row give a table of three counts, each 2. In every row 0xFF repeats the
    // next byte 257 - 255 = 2 times, which fills the width: 9 for red, 8 for green, 7 for blue.
    rle.imageData = {0, 2, 0, 2, 0, 2, 0xFF, 9, 0xFF, 8, 0xFF, 7};
    PsdHandle handle(dir.Write("rle.psd", BuildPsd(rle)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    EXPECT_EQ(handle->composite, (std::vector<uint32_t>{0xFF090807u, 0xFF090807u}));
}

// Code that walks the layers can count on finding one even in a flat document, provided the read
// mode asks for layers.
TEST(PsdCompositeTest, DocumentsWithoutLayersGetOneLayerCopy) {
    PsdTempDir dir;
    const std::vector<uint8_t> bytes = BuildPsd(RgbDoc(2, 1, {1, 2, 3, 4, 5, 6}));
    {
        PsdHandle all(dir.Write("o.psd", bytes), PSD_READ_ALL);
        ASSERT_EQ(all.status, 0);
        ASSERT_EQ(all->layerCount, 1);
        const PsdLayer& layer = all->layers[0];
        EXPECT_EQ(layer.pixels, all->composite);
        EXPECT_EQ(layer.right, 2);
        EXPECT_EQ(layer.bottom, 1);
        EXPECT_EQ(layer.sectionBlendMode, kPsdBlendPassThrough);
        EXPECT_EQ(layer.channels.size(), 3u);
    }
    PsdHandle layers(dir.Write("o.psd", bytes), PSD_READ_LAYERS);
    ASSERT_EQ(layers.status, 0);
    ASSERT_EQ(layers->layerCount, 1);
    // The layer's pixels come from the composite data, yet in this mode the composite itself is
    // not handed out, so callers must take the pixels from the layer.
    EXPECT_TRUE(layers->composite.empty());
    EXPECT_EQ(layers->layers[0].pixels, (std::vector<uint32_t>{0xFF010305, 0xFF020406}));
    PsdHandle image(dir.Write("o.psd", bytes), PSD_READ_IMAGE);
    EXPECT_EQ(image->layerCount, 0);
    // A bare 17 as the mode is no error: the document opens with status 0 and has no layers.
    PsdHandle other(dir.Write("o.psd", bytes), 17);
    ASSERT_EQ(other.status, 0);
    EXPECT_EQ(other->layerCount, 0);
}

TEST(PsdExifTest, ExifResourceReachesLibexif) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(1, 1, {1, 2, 3});
    PsdBytes tiff;
    // A minimal big-endian TIFF block with no Exif marker in front: the directory at offset 8 has
    // one text entry. "Cam" and its zero byte are 4 bytes, so they sit in the entry itself, and
    // the closing 0 says that no directory follows.
    tiff.Text("MM").U16(42).U32(8).U16(1).U16(0x010F).U16(2).U32(4).Text("Cam").U8(0).U32(0);
    doc.resources = PsdResource(1058, tiff.data);
    PsdHandle handle(dir.Write("e.psd", BuildPsd(doc)), PSD_READ_EXIF);
    ASSERT_EQ(handle.status, 0);
    EXPECT_TRUE(handle->hasExif);
    EXPECT_NE(handle->exif, nullptr);
    EXPECT_TRUE(handle->composite.empty());
}

}  // namespace

namespace {

// The first two pixels share L, a and b and differ only in alpha, 255 and 128. A converter that
// reuses the last colour for equal neighbours must still take the alpha from each pixel; the third
// pixel changes everything.
TEST(PsdCompositeTest, LabRunsOfOneColourAndChanges) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(3, 1, {200, 200, 90, 100, 100, 160, 150, 150, 60, 255, 128, 7}, 4);
    doc.mode = 9;
    PsdHandle handle(dir.Write("lab3.psd", BuildPsd(doc)), PSD_READ_IMAGE);
    ASSERT_EQ(handle.status, 0);
    // Lightness is scaled from bytes to 0..100 by truncating: 200 * 100 >> 8 is 78, and 90 * 100
    // >> 8 is 35. Rounding it another way could give a different colour and fail the exact
    // comparison.
    const uint32_t first = PsdLabToArgb((200 * 100) >> 8, 100 - 128, 150 - 128, 255);
    const uint32_t last = PsdLabToArgb((90 * 100) >> 8, 160 - 128, 60 - 128, 7);
    EXPECT_EQ(handle->composite, (std::vector<uint32_t>{first, (first & 0xFFFFFF) | 0x80000000u, last}));
}

}  // namespace

namespace {

TEST(PsdResourceTest, SlicesUrlsSamplersAndPrintValues) {
    PsdTempDir dir;
    PsdDoc doc = RgbDoc(1, 1, {1, 2, 3});
    PsdBytes slices;
    // The outer rectangle is stored as top, left, bottom, right, so the third value, 10, is
    // sliceBottom. The last number is the count of slices.
    slices.U32(6).U32(0).U32(0).U32(10).U32(20).Unicode(u"Group").U32(1);
    // After the slice's name and type its own rectangle ends with the bottom edge, 5. The four
    // empty strings after it still have to be read, or the HTML flag and the alignments would be
    // taken from the wrong bytes.
    slices.U32(7).U32(0).U32(1).U32(99).Unicode(u"s").U32(1).U32(2).U32(3).U32(4).U32(5);
    slices.Unicode(u"").Unicode(u"").Unicode(u"").Unicode(u"").U8(1).Unicode(u"").U32(1).U32(2);
    // The four bytes are put together lowest first, giving 0x40302010, unlike the big-endian
    // numbers around them.
    slices.U8(0x10).U8(0x20).U8(0x30).U8(0x40);
    PsdBytes urls;
    urls.U32(1).U32(5).U32(0).Unicode(u"http://x");
    PsdBytes samplers;
    // The vertical position comes first, so x is the second number, 40.
    samplers.U32(1).U32(1).U32(30).U32(40).U16(2);
    PsdBytes scale;
    // The three values are raw IEEE floats, 1.0, 2.0 and 100.0, and the print scale is the last of
    // them.
    scale.U16(2).U32(0x3F800000).U32(0x40000000).U32(0x42C80000);
    PsdBytes aspect;
    aspect.U32(1).F64(1.5);
    PsdBytes print;
    print.U16(1).U8(1).U8(0).U32(7).U16(2);
    for (const auto& block :
         {PsdResource(1050, slices.data), PsdResource(1054, urls.data), PsdResource(1038, samplers.data),
          PsdResource(1062, scale.data), PsdResource(1064, aspect.data), PsdResource(10000, print.data)})
        doc.resources.insert(doc.resources.end(), block.begin(), block.end());
    PsdHandle handle(dir.Write("s.psd", BuildPsd(doc)), PSD_READ_ALL);
    ASSERT_EQ(handle.status, 0);
    const PsdResources& r = handle->resources;
    ASSERT_EQ(r.slices.size(), 1u);
    EXPECT_EQ(r.sliceBottom, 10);
    EXPECT_EQ(r.slices[0].associatedLayerId, 99);
    EXPECT_EQ(r.slices[0].bottom, 5);
    EXPECT_EQ(r.slices[0].cellTextIsHtml, 1);
    EXPECT_EQ(r.slices[0].verticalAlignment, 2);
    EXPECT_EQ(r.slices[0].color, 0x40302010u);
    ASSERT_EQ(r.urls.size(), 1u);
    EXPECT_EQ(r.urls[0].url, u"http://x");
    ASSERT_EQ(r.colorSamplers.size(), 1u);
    EXPECT_EQ(r.colorSamplers[0].x, 40);
    EXPECT_EQ(r.colorSamplers[0].colorSpace, 2);
    EXPECT_FLOAT_EQ(r.printScale, 100.0f);
    EXPECT_DOUBLE_EQ(r.pixelAspectRatio, 1.5);
    EXPECT_EQ(r.centreCropMarks, 1);
    EXPECT_EQ(r.bleedWidth, 7u);
    // A count far beyond the data is cut to what the resource can hold.
    PsdDoc many = RgbDoc(1, 1, {1, 2, 3});
    PsdBytes guides;
    // After the 16 bytes of fixed fields only 5 are left, and a guide takes 5, so one guide is
    // kept. Trusting the count would mean making room for two billion entries.
    guides.U32(1).U32(1).U32(1).U32(0x7FFFFFFF).U32(5).U8(1);
    many.resources = PsdResource(1032, guides.data);
    PsdHandle bounded(dir.Write("g.psd", BuildPsd(many)), PSD_READ_ALL);
    ASSERT_EQ(bounded.status, 0);
    EXPECT_EQ(bounded->resources.guides.size(), 1u);
}

}  // namespace
