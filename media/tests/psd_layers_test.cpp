// Layer records, their simple tagged blocks, layer pixels and masks, folders, the 16-bit layer block and the
// document patterns, on documents built in the tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "media/tests/psd_test_util.h"
#include "tests/support/PeakMemory.h"

namespace {

PsdDoc DocWithLayers(const std::vector<uint8_t>& section, int width = 2, int height = 2) {
    PsdDoc doc;
    doc.width = width;
    doc.height = height;
    doc.layers = section;
    doc.imageData.assign(size_t(width) * height * 3, 0x11);
    return doc;
}

PsdTestLayer RgbLayer(int top, int left, int bottom, int right, uint8_t r, uint8_t g, uint8_t b) {
    PsdTestLayer layer;
    layer.top = top;
    layer.left = left;
    layer.bottom = bottom;
    layer.right = right;
    const size_t n = size_t(bottom - top) * (right - left);
    layer.channels = {{0, PsdRawChannel(std::vector<uint8_t>(n, r))},
                      {1, PsdRawChannel(std::vector<uint8_t>(n, g))},
                      {2, PsdRawChannel(std::vector<uint8_t>(n, b))}};
    return layer;
}

// Opens the document whole, measuring the memory the reader takes: the result is 1 when `expected` holds for
// what was read, -1 when it does not, else the reader's status.
test_support::PeakMemory OpenMeasured(const std::string& path,
                                      const std::function<bool(const PsdContext&)>& expected) {
    return test_support::MeasurePeakMemory([&] {
        PsdContext* context = nullptr;
        const int32_t status = PsdOpen(path.c_str(), &context, PSD_READ_ALL);
        const bool read = status == 0 && expected(*context);
        PsdFree(context);
        return read ? 1 : status == 0 ? -1 : status;
    });
}

std::vector<uint8_t> OneRange() {
    PsdBytes b;
    b.U16(0).U16(0xFFFF).U16(0).U16(0xFFFF).U16(1).U16(2).U16(3).U16(4);
    return b.data;
}

TEST(PsdLayerTest, RecordsPixelsAndNegativeCount) {
    PsdTempDir dir;
    PsdTestLayer a = RgbLayer(0, 0, 1, 2, 0x10, 0x20, 0x30);
    a.channels.push_back({-1, PsdRawChannel({0x80, 0x40})});
    a.blendKey = "mul ";
    a.opacity = 128;
    a.flags = 0x02 | 0x01;
    a.name = "Hello";  // five bytes take 1 + 7 in the file
    a.ranges = OneRange();
    PsdTestLayer b = RgbLayer(1, 1, 2, 2, 1, 2, 3);
    b.name = "";
    PsdTestLayer empty;
    empty.bottom = empty.right = 0;
    empty.channels = {{0, PsdRawChannel({9, 9, 9})}};  // data with no pixels to go to
    PsdHandle doc(
        dir.Write("l.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({a, b, empty}, -3))))),
        PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    ASSERT_EQ(doc->layerCount, 3);
    const PsdLayer& la = doc->layers[0];
    EXPECT_STREQ(la.name, "Hello");
    EXPECT_EQ(la.blendMode, 3);
    EXPECT_EQ(la.opacity, 128);
    EXPECT_EQ(la.visible, 0);
    EXPECT_EQ(la.transparencyProtected, 1);
    ASSERT_EQ(la.sourceBlack.size(), 1u);
    EXPECT_EQ(la.sourceWhite[0], 2);
    EXPECT_EQ(la.destWhite[0], 4);
    EXPECT_EQ(la.pixels, (std::vector<uint32_t>{0x80102030, 0x40102030}));
    EXPECT_EQ(doc->layers[1].pixels, std::vector<uint32_t>{0xFF010203});
    EXPECT_TRUE(doc->layers[2].pixels.empty());
    // The composite still comes from the image data.
    EXPECT_EQ(doc->composite[0], 0xFF111111u);
}

TEST(PsdLayerTest, RecordFailures) {
    PsdTempDir dir;
    struct Case {
        const char* what;
        PsdTestLayer layer;
        int32_t expected;
    };
    std::vector<Case> cases;
    PsdTestLayer base = RgbLayer(0, 0, 1, 1, 1, 2, 3);
    Case c{"blend signature", base, kPsdErrBlendSignature};
    c.layer.blendSignature = "8BIX";
    cases.push_back(c);
    c = {"blending ranges without a channel entry", base, kPsdErrBlendingRanges};
    c.layer.ranges.assign(8, 0);
    cases.push_back(c);
    c = {"tagged block signature", base, kPsdErrBlockSignature};
    c.layer.blocks = PsdTagged("lyid", {0, 0, 0, 1});
    c.layer.blocks[3] = 'X';
    cases.push_back(c);
    c = {"section divider signature", base, kPsdErrSectionSignature};
    c.layer.blocks = PsdTagged("lsct", {0, 0, 0, 1, 'X', 'B', 'I', 'M', 'n', 'o', 'r', 'm'});
    cases.push_back(c);
    c = {"channel compression", base, kPsdErrCompression};
    c.layer.channels[1].data = {0, 7, 1};
    cases.push_back(c);
    c = {"zip data that does not inflate", base, kPsdErrZlib};
    c.layer.channels[1].data = {0, 2, 1, 2, 3};
    cases.push_back(c);
    for (const Case& k : cases) {
        const auto bytes = BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({k.layer}))));
        EXPECT_EQ(PsdStatusOf(dir, bytes), k.expected) << k.what;
        // The image read never looks at layers.
        EXPECT_EQ(PsdStatusOf(dir, bytes, PSD_READ_IMAGE), 0) << k.what;
    }
    // A channel that claims more data than the file holds.
    PsdTestLayer longer = base;
    const auto section = PsdLayerSection(PsdLayerInfo({longer}));
    PsdDoc doc = DocWithLayers(section);
    auto bytes = BuildPsd(doc);
    // Patch the first channel length (after the rectangle and channel count of the only record).
    const size_t at = 26 + 4 + 4 + 4 + 4 + 2 + 16 + 2 + 2;
    bytes[at] = 0x01;
    EXPECT_EQ(PsdStatusOf(dir, bytes), kPsdErrShort);

    // A global layer mask whose length runs past the end of the file.
    PsdBytes overlong;
    overlong.Bytes(PsdLayerInfo({base})).U32(0x00100000).Zeros(14);
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(DocWithLayers(overlong.data))), kPsdErrShort);
}

TEST(PsdLayerTest, MaskOf36BytesUsesTheRealRectangle) {
    PsdTempDir dir;
    PsdTestLayer layer = RgbLayer(0, 0, 1, 1, 1, 2, 3);
    PsdBytes mask;
    mask.U32(0).U32(0).U32(5).U32(5).U8(0).U8(0x02);     // the first (vector) rectangle, disabled
    mask.U8(0x04).U8(0x7F).U32(1).U32(1).U32(2).U32(3);  // the real one: 1x2, inverted
    layer.mask = mask.data;
    layer.channels.push_back({-2, PsdRawChannel({0xAA, 0xBB})});
    PsdHandle doc(dir.Write("m.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({layer}))))),
                  PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    const PsdLayer& l = doc->layers[0];
    EXPECT_EQ(l.maskTop, 1);
    EXPECT_EQ(l.maskWidth, 2);
    EXPECT_EQ(l.maskHeight, 1);
    EXPECT_EQ(l.maskDefaultColor, 0x7F);
    EXPECT_EQ(l.maskInvert, 1);
    EXPECT_EQ(l.maskDisabled, 0);
    EXPECT_EQ(l.userMask, (std::vector<uint8_t>{0xAA, 0xBB}));
    EXPECT_EQ(l.pixels, std::vector<uint32_t>{0xFF010203});
}

TEST(PsdLayerTest, SimpleBlocksAndFolders) {
    PsdTempDir dir;
    // Records from last to first: folder F, layer A, section end, layer B.
    PsdTestLayer b = RgbLayer(0, 0, 1, 1, 1, 1, 1);
    PsdTestLayer end = RgbLayer(0, 0, 0, 0, 0, 0, 0);
    end.channels.clear();
    end.blocks = PsdTagged("lsct", {0, 0, 0, 3});
    PsdTestLayer a = RgbLayer(0, 0, 1, 1, 2, 2, 2);
    PsdBytes blocks;
    blocks.Bytes(PsdTagged("luni", PsdBytes().Unicode(u"Änne").data));
    blocks.Bytes(PsdTagged("lyid", {0, 0, 0, 42}));
    blocks.Bytes(PsdTagged("lspf", {0, 0, 0, 5}));
    blocks.Bytes(PsdTagged("clbl", {0, 0, 0, 0}));
    blocks.Bytes(PsdTagged("knko", {1, 0, 0, 0}));
    blocks.Bytes(PsdTagged("iOpa", {0x40, 0, 0, 0}));
    blocks.Bytes(PsdTagged("lclr", {1, 2, 3, 4, 0, 0, 0, 0}));
    blocks.Bytes(PsdTagged("fxrp", PsdBytes().F64(12.7).F64(-3.2).data));
    blocks.Bytes(PsdTagged("brst", {0, 0, 0, 1}));
    blocks.Bytes(PsdTagged("zzzz", {1, 2, 3}));  // unknown: passed over by its padded length
    a.blocks = blocks.data;
    PsdTestLayer folder = RgbLayer(0, 0, 0, 0, 0, 0, 0);
    folder.channels.clear();
    folder.blocks = PsdTagged("lsct", {0, 0, 0, 1, '8', 'B', 'I', 'M', 'd', 'i', 'f', 'f'});
    const auto bytes = BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({b, end, a, folder}))));
    PsdHandle doc(dir.Write("f.psd", bytes), PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    ASSERT_EQ(doc->layerCount, 4);
    const PsdLayer& la = doc->layers[2];
    EXPECT_EQ(la.unicodeName, u"Änne");
    EXPECT_EQ(la.layerId, 42);
    EXPECT_EQ(la.protectTransparency, 1);
    EXPECT_EQ(la.protectPosition, 1);
    EXPECT_EQ(la.blendClipped, 0);
    EXPECT_EQ(la.knockout, 1);
    EXPECT_EQ(la.fillOpacity, 0x40);
    EXPECT_EQ(la.sheetColor, 0xFF010203u);
    EXPECT_EQ(la.referenceX, 12);
    EXPECT_EQ(la.referenceY, -3);
    EXPECT_EQ(la.channels[1].restricted, 1);
    EXPECT_EQ(la.channels[0].restricted, 0);
    EXPECT_EQ(doc->layers[3].type, kPsdLayerFolder);
    EXPECT_EQ(doc->layers[3].sectionBlendMode, 17);
    EXPECT_EQ(doc->layers[1].type, kPsdLayerSectionEnd);
    EXPECT_EQ(doc->layers[1].sectionBlendMode, kPsdBlendPassThrough);
    EXPECT_EQ(la.folder, 3);
    EXPECT_EQ(doc->layers[0].folder, -1);
}

TEST(PsdLayerTest, ChannelEdgeCasesAndCompressedChannels) {
    PsdTempDir dir;
    PsdTestLayer layer;
    layer.bottom = 2;
    layer.right = 3;
    const std::vector<uint8_t> red = {1, 2, 3, 4, 5, 6};
    PsdBytes rle;
    rle.U16(1).U16(2).U16(2).U8(0xFE).U8(7).U8(0xFE).U8(8);
    PsdBytes predicted;
    predicted.U16(3).Bytes(PsdZlib({10, 1, 1, 20, 2, 2}));
    layer.channels = {{0, PsdRawChannel(red)}, {1, rle.data}, {2, predicted.data}, {-1, {0, 0}}};
    const auto bytes = BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({layer}))));
    PsdHandle doc(dir.Write("c.psd", bytes), PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    // The transparency channel of length 2 keeps its plane unset (zero).
    EXPECT_EQ(doc->layers[0].pixels, (std::vector<uint32_t>{0x0001070A, 0x0002070B, 0x0003070C, 0x00040814,
                                                            0x00050816, 0x00060818}));
}

// A layer record may claim any rectangle; planes and pixels are allocated only for channels whose data can
// fill them, so a small file cannot make the reader take gigabytes.
TEST(PsdLayerTest, ChannelsWithoutDataAllocateNoPlanes) {
    PsdTempDir dir;
    PsdTestLayer huge;
    huge.bottom = huge.right = 12000;
    huge.channels = {{-1, {0, 0}}, {0, {0, 0}}, {1, {0, 1}}, {2, {0, 0}}};
    PsdTestLayer small = RgbLayer(0, 0, 1, 2, 5, 6, 7);
    const std::string path =
        dir.Write("huge.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({huge, small})))));
    ASSERT_LT(std::filesystem::file_size(path), 1024u);
    const test_support::PeakMemory peak = OpenMeasured(path, [](const PsdContext& context) {
        return context.layers.size() == 2 && context.layers[0].pixels.empty() &&
               context.layers[1].pixels == std::vector<uint32_t>{0xFF050607, 0xFF050607};
    });
    EXPECT_EQ(peak.result, 1);
    ASSERT_GE(peak.growthKb, 0);
    EXPECT_LT(peak.growthKb, 64 * 1024);

    // Stated channel lengths beyond the file are refused before anything is allocated for them.
    PsdTestLayer claims = RgbLayer(0, 0, 1, 1, 1, 2, 3);
    std::vector<uint8_t> info = PsdLayerInfo({claims});
    PsdDoc doc = DocWithLayers(PsdLayerSection(info));
    std::vector<uint8_t> bytes = BuildPsd(doc);
    // The first channel's length field (after count, rectangle, channel count and id) says 2 GB.
    const size_t at = 26 + 4 + 4 + 4 + 4 + 2 + 16 + 2 + 2;
    ASSERT_EQ(bytes[at + 3], 3);
    bytes[at] = 0x7F;
    EXPECT_EQ(PsdStatusOf(dir, bytes), kPsdErrShort);
}

// A small layer whose mask rectangle states 5000 x 5000 with two bytes of mask data: the mask cannot be
// filled, so the layer keeps no mask and its planes are the layer's size, not the mask's.
TEST(PsdLayerTest, AMaskTheDataCannotFillAllocatesNoPlanesForIt) {
    PsdTempDir dir;
    PsdTestLayer layer = RgbLayer(0, 0, 1, 1, 1, 2, 3);
    PsdBytes mask;
    mask.U32(0).U32(0).U32(5000).U32(5000).U8(0).U8(0).U16(0);
    layer.mask = mask.data;
    layer.channels.push_back({-2, PsdRawChannel({0xAA, 0xBB})});
    const std::string path =
        dir.Write("mask.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({layer})))));
    ASSERT_LT(std::filesystem::file_size(path), 1024u);
    const test_support::PeakMemory peak = OpenMeasured(path, [](const PsdContext& context) {
        return context.layers.size() == 1 && context.layers[0].maskWidth == 5000 &&
               context.layers[0].userMask.empty() &&
               context.layers[0].pixels == std::vector<uint32_t>{0xFF010203};
    });
    EXPECT_EQ(peak.result, 1);
    ASSERT_GE(peak.growthKb, 0);
    EXPECT_LT(peak.growthKb, 16 * 1024);
}

// An odd layer info length that ends the section has no pad byte after it: the composite that follows is
// read from its true start.
TEST(PsdLayerTest, OddLayerInfoAtTheSectionEndIsNotPaddedPastIt) {
    PsdTempDir dir;
    PsdTestLayer layer = RgbLayer(0, 0, 1, 1, 4, 5, 6);
    std::vector<uint8_t> info = PsdLayerInfo({layer});
    const uint32_t padded =
        (uint32_t(info[0]) << 24) | (uint32_t(info[1]) << 16) | (uint32_t(info[2]) << 8) | info[3];
    ASSERT_EQ(padded % 2, 0u);
    ASSERT_EQ(info.back(), 0);  // the helper's pad byte: an odd length underneath
    info.pop_back();
    info[3] = static_cast<uint8_t>(padded - 1);
    PsdDoc doc;
    doc.width = doc.height = 1;
    doc.layers = info;  // no global mask info: the section ends with the layer info
    doc.imageData = {1, 2, 3};
    {
        PsdHandle handle(dir.Write("odd.psd", BuildPsd(doc)), PSD_READ_ALL);
        ASSERT_EQ(handle.status, 0);
        ASSERT_EQ(handle->layerCount, 1);
        EXPECT_EQ(handle->layers[0].pixels, std::vector<uint32_t>{0xFF040506});
        EXPECT_EQ(handle->composite, std::vector<uint32_t>{0xFF010203});
    }
    // Where the section goes on, the pad byte is there and is passed over.
    PsdDoc padded2 = doc;
    padded2.layers = PsdLayerSection(PsdLayerInfo({layer}));
    PsdHandle handle(dir.Write("even.psd", BuildPsd(padded2)), PSD_READ_ALL);
    ASSERT_EQ(handle.status, 0);
    EXPECT_EQ(handle->composite, std::vector<uint32_t>{0xFF010203});
}

TEST(PsdLayerTest, SixteenBitLayerBlockReplacesTheLayers) {
    PsdTempDir dir;
    PsdTestLayer deep = RgbLayer(0, 0, 1, 1, 0, 0, 0);
    for (auto& channel : deep.channels)
        channel.data = PsdRawChannel({0xAB, 0xCD});
    PsdBytes extra;
    extra.Text("8BIM").Text("Lr16").Bytes(PsdLayerInfo({deep}));
    PsdDoc doc = DocWithLayers(PsdLayerSection(PsdLayerInfo({}), extra.data), 1, 1);
    doc.depth = 16;
    doc.imageData.assign(6, 0x22);
    PsdHandle handle(dir.Write("d.psd", BuildPsd(doc)), PSD_READ_ALL);
    ASSERT_EQ(handle.status, 0);
    ASSERT_EQ(handle->layerCount, 1);
    EXPECT_EQ(handle->layers[0].pixels, std::vector<uint32_t>{0xFFABABAB});
}

std::vector<uint8_t> Pattern(uint32_t version, uint32_t mode, int w, int h,
                             const std::vector<std::vector<uint8_t>>& planes, uint32_t pad = 0,
                             uint8_t method = 0) {
    PsdBytes b;
    const size_t length = b.Begin();
    b.U32(version).U32(mode).U16(h).U16(w).Unicode(u"Dots").U8(4).Text("id-1");
    b.U32(3).U32(0).U32(0).U32(0).U32(h).U32(w).U32(static_cast<uint32_t>(planes.size() + 1));
    b.U32(1).U32(10);  // a channel record shorter than 23 bytes: passed over
    for (const auto& plane : planes) {
        b.U32(1).U32(static_cast<uint32_t>(23 + plane.size())).U32(8).Zeros(18).U8(method).Bytes(plane);
    }
    b.Zeros(pad);
    b.End(length);
    // Writers pad each pattern to a multiple of 4 bytes without counting the padding in its length.
    while ((b.size() - 4) % 4)
        b.U8(0xEE);
    return b.data;
}

TEST(PsdPatternTest, PatternsDecodeByTheirOwnMode) {
    PsdTempDir dir;
    PsdBytes patterns;
    // An RGB pattern with three planes, whose stated length is not a multiple of 4.
    std::vector<uint8_t> rgb;
    for (uint32_t pad = 0; rgb.empty() || rgb[3] % 4 == 0; ++pad)
        rgb = Pattern(1, 3, 2, 1, {{1, 2}, {3, 4}, {5, 6}}, pad);
    patterns.Bytes(rgb);
    patterns.Bytes(Pattern(1, 3, 1, 1, {{9}, {8}, {7}, {0x33}}));
    patterns.Bytes(Pattern(1, 1, 2, 1, {{0x40, 0x41}}));
    PsdBytes block;
    block.Text("8BIM").Text("Patt").U32(static_cast<uint32_t>(patterns.size())).Bytes(patterns.data);
    PsdHandle doc(dir.Write("p.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({}), block.data)))),
                  PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    ASSERT_EQ(doc->patterns.size(), 3u);
    EXPECT_EQ(doc->patterns[0].name, u"Dots");
    EXPECT_STREQ(doc->patterns[0].identifier, "id-1");
    EXPECT_EQ(doc->patterns[0].pixels, (std::vector<uint32_t>{0xFF010305, 0xFF020406}));
    EXPECT_EQ(doc->patterns[1].decodedChannels, 4);
    EXPECT_EQ(doc->patterns[1].pixels, std::vector<uint32_t>{0x33090807});
    EXPECT_EQ(doc->patterns[2].pixels, (std::vector<uint32_t>{0xFF404040, 0xFF414141}));
}

TEST(PsdPatternTest, BadPatternsDoNotStopTheOthersButSetTheResult) {
    PsdTempDir dir;
    PsdBytes patterns;
    patterns.Bytes(Pattern(2, 3, 1, 1, {{1}, {2}, {3}}));  // version 2
    patterns.Bytes(Pattern(1, 3, 1, 1, {{1}, {2}, {3}}));
    PsdBytes block;
    block.Text("8BIM").Text("Pat2").U32(static_cast<uint32_t>(patterns.size())).Bytes(patterns.data);
    PsdHandle doc(dir.Write("p.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({}), block.data)))),
                  PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc->patterns.size(), 1u);
    const std::vector<uint8_t> mode6 = Pattern(1, 6, 1, 1, {{1}});
    PsdBytes bad;
    bad.Text("8BIM").Text("Patt").U32(static_cast<uint32_t>(mode6.size())).Bytes(mode6);
    EXPECT_EQ(PsdStatusOf(dir, BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({}), bad.data)))),
              kPsdErrColorMode);
}

}  // namespace

namespace {

TEST(PsdPatternTest, EmptyPatternWithChannelDataDecodesNothing) {
    PsdTempDir dir;
    const std::vector<uint8_t> empty = Pattern(1, 3, 0, 0, {{1, 2, 3}});
    PsdBytes block;
    block.Text("8BIM").Text("Patt").U32(static_cast<uint32_t>(empty.size())).Bytes(empty);
    PsdHandle doc(dir.Write("e.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({}), block.data)))),
                  PSD_READ_ALL);
    ASSERT_EQ(doc.status, 0);
    ASSERT_EQ(doc->patterns.size(), 1u);
    EXPECT_TRUE(doc->patterns[0].pixels.empty());
}

// A pattern may claim 20000 x 20000 pixels in a block of a hundred bytes: channels whose data cannot fill a
// plane are passed over, and a pattern that decoded nothing allocates no pixels.
TEST(PsdPatternTest, PatternsClaimingMoreThanTheirDataAllocateNothing) {
    PsdTempDir dir;
    PsdBytes patterns;
    patterns.Bytes(Pattern(1, 3, 20000, 20000, {{1}, {2}, {3}}));
    patterns.Bytes(Pattern(1, 3, 1, 1, {{1}, {2}, {3}}));
    PsdBytes block;
    block.Text("8BIM").Text("Patt").U32(static_cast<uint32_t>(patterns.size())).Bytes(patterns.data);
    const std::string path =
        dir.Write("p.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({}), block.data))));
    const test_support::PeakMemory peak = OpenMeasured(path, [](const PsdContext& context) {
        return context.patterns.size() == 2 && context.patterns[0].pixels.empty() &&
               context.patterns[1].pixels == std::vector<uint32_t>{0xFF010203};
    });
    EXPECT_EQ(peak.result, 1);
    ASSERT_GE(peak.growthKb, 0);
    EXPECT_LT(peak.growthKb, 64 * 1024);

    // A channel of a compression method the reader does not know is refused before its planes exist.
    const std::vector<uint8_t> unknown = Pattern(1, 3, 20000, 20000, {{1}}, 0, 7);
    PsdBytes unknownBlock;
    unknownBlock.Text("8BIM").Text("Patt").U32(static_cast<uint32_t>(unknown.size())).Bytes(unknown);
    const std::string unknownPath =
        dir.Write("u.psd", BuildPsd(DocWithLayers(PsdLayerSection(PsdLayerInfo({}), unknownBlock.data))));
    const test_support::PeakMemory refused = test_support::MeasurePeakMemory([&] {
        PsdContext* context = nullptr;
        const int32_t status = PsdOpen(unknownPath.c_str(), &context, PSD_READ_ALL);
        PsdFree(context);
        return status;
    });
    EXPECT_EQ(refused.result, kPsdErrCompression);
    ASSERT_GE(refused.growthKb, 0);
    EXPECT_LT(refused.growthKb, 64 * 1024);
}

}  // namespace
