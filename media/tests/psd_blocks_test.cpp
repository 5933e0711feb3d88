// Adjustment, fill, type and effect blocks of layer records, built byte by byte (no outside tool writes
// them).
#include <gtest/gtest.h>

#include <functional>

#include "media/tests/psd_test_util.h"

namespace {

// Reads a document with one layer carrying `blocks`; returns the status and keeps the handle.
struct LayerRead {
    // Members are destroyed in reverse order, so the handle goes before the directory that holds
    // its file. Keep dir declared ahead of handle.
    PsdTempDir dir;
    std::unique_ptr<PsdHandle> handle;
    // Builds a 1x1 document in a temporary file and opens it at once. A failed parse does not stop
    // the constructor; it shows only in status(), so the error tests can read the code straight
    // from a temporary LayerRead.
    explicit LayerRead(const std::vector<uint8_t>& blocks) {
        PsdTestLayer layer;
        // One byte per channel matches the 1x1 size, for channel ids 0, 1 and 2. The pixels only
        // have to be valid here; the tests look at the blocks.
        layer.channels = {{0, PsdRawChannel({1})}, {1, PsdRawChannel({2})}, {2, PsdRawChannel({3})}};
        layer.blocks = blocks;
        PsdDoc doc;
        doc.width = doc.height = 1;
        doc.layers = PsdLayerSection(PsdLayerInfo({layer}));
        doc.imageData = {1, 2, 3};
        handle = std::make_unique<PsdHandle>(dir.Write("b.psd", BuildPsd(doc)), PSD_READ_ALL);
    }
    int32_t status() const { return handle->status; }
    // Throws when no layer was read, so check status() first. The reference points into the handle
    // and dies with this LayerRead.
    const PsdLayer& layer() const { return (*handle)->layers.at(0); }
    template <class T>
    const T& record(size_t index = 0) const {
        // Selects the record by type: std::get throws if the entry holds another kind, so a block
        // parsed into the wrong record fails the test. The index counts info entries in the list,
        // not block kinds.
        return std::get<T>(*layer().info.at(index).record);
    }
};

// Builds a version 2 payload of 2 + 29 * 10 = 292 bytes. Record i has input ceiling 255 - i and
// gamma 100 + i in hundredths, so a record read from the wrong offset shows up: record 3 must give
// 252 and 1.03.
std::vector<uint8_t> Levels(size_t trailing = 0, bool extra = false) {
    PsdBytes b;
    b.U16(2);
    for (int i = 0; i < 29; ++i)
        b.U16(i).U16(255 - i).U16(0).U16(255).U16(100 + i);
    // The count of 30 includes the 29 records before it, so exactly one extra record follows. This
    // part takes 4 + 2 + 2 + 10 = 18 bytes, and its last value, 250, reads back as gamma 2.5.
    if (extra) b.Text("Lvls").U16(3).U16(30).U16(1).U16(2).U16(3).U16(4).U16(250);
    b.Zeros(trailing);
    return b.data;
}

TEST(PsdAdjustmentTest, Levels) {
    {
        LayerRead read(PsdTagged("levl", Levels()));
        // ASSERT leaves the test on failure, before layer() and record() reach into a list that
        // may be empty. The other tests follow the same order.
        ASSERT_EQ(read.status(), 0);
        EXPECT_EQ(read.layer().type, kPsdLayerLevels);
        EXPECT_EQ(read.layer().adjustment, 1);
        const auto& levels = read.record<PsdLevels>();
        EXPECT_EQ(read.layer().info[0].kind, kPsdInfoLevels);
        EXPECT_EQ(levels.records[3].inputCeiling, 252);
        EXPECT_FLOAT_EQ(levels.records[3].gamma, 1.03f);
        EXPECT_TRUE(levels.extra.empty());
    }
    {
        LayerRead read(PsdTagged("levl", Levels(0, true)));
        ASSERT_EQ(read.status(), 0);
        ASSERT_EQ(read.record<PsdLevels>().extra.size(), 1u);
        EXPECT_FLOAT_EQ(read.record<PsdLevels>().extra[0].gamma, 2.5f);
    }
    // 292 is already a multiple of 4, so two more bytes can't be padding, and with no extra part
    // to explain them the length is refused.
    EXPECT_EQ(LayerRead(PsdTagged("levl", Levels(2))).status(), kPsdErrLevelsLength);
    std::vector<uint8_t> v1 = Levels();
    // Values are stored high byte first, so index 1 is the low byte of the version.
    v1[1] = 1;
    EXPECT_EQ(LayerRead(PsdTagged("levl", v1)).status(), kPsdErrLevelsVersion);
}

// Mask 0x7 announces curves for channels 0, 1 and 2, each with a point count and two points, 10
// bytes in all. Points are stored output first: the pair 255, 200 + c reads back as input 200 + c.
// A negative extraCount leaves out the "Crv " part, while 0 writes it with no curves.
std::vector<uint8_t> Curves(int extraCount) {
    PsdBytes b;
    b.U8(0).U16(1).U32(0x7);
    for (int c = 0; c < 3; ++c)
        b.U16(2).U16(0).U16(0).U16(255).U16(200 + c);
    if (extraCount >= 0) {
        b.Text("Crv ").U16(4).U32(extraCount);
        // In the extra part each curve names its channel itself, where the first part relies on
        // the mask bits.
        for (int c = 0; c < extraCount; ++c)
            b.U16(c).U16(2).U16(0).U16(0).U16(255).U16(200 + c);
    }
    return b.data;
}

TEST(PsdAdjustmentTest, CurvesAndTheirExtraBlock) {
    {
        LayerRead read(PsdTagged("curv", Curves(-1)));
        ASSERT_EQ(read.status(), 0);
        const auto& curves = read.record<PsdCurves>().curves;
        ASSERT_EQ(curves.size(), 3u);
        EXPECT_EQ(curves[2].channel, 2);
        EXPECT_EQ(curves[2].pointCount, 2);
        EXPECT_EQ(curves[2].input[1], 202);
        EXPECT_EQ(read.layer().adjustment, 1);
    }
    {
        LayerRead read(PsdTagged("curv", Curves(3)));
        ASSERT_EQ(read.status(), 0);
        EXPECT_EQ(read.layer().adjustment, 1);
    }
    {
        // Two extra curves against three in the first part: the block is still read and the layer
        // still becomes a Curves layer, but it is not marked as an adjustment. With three, or with
        // no extra part, the mark is set.
        LayerRead read(PsdTagged("curv", Curves(2)));
        ASSERT_EQ(read.status(), 0);
        EXPECT_EQ(read.layer().type, kPsdLayerCurves);
        EXPECT_EQ(read.layer().adjustment, 0);
    }
    std::vector<uint8_t> badKey = Curves(3);
    // Offset 37 is the first letter of "Crv ": 1 flag byte and 2 version bytes, the 4-byte mask,
    // then three curves of 10 bytes.
    badKey[3 + 3 * 10 + 4] = 'X';
    EXPECT_EQ(LayerRead(PsdTagged("curv", badKey)).status(), kPsdErrCurvesKey);
}

TEST(PsdAdjustmentTest, SimpleAdjustmentsSetTypeAndRecord) {
    PsdBytes balance;
    // The nine values are stored in groups of three, one value for each colour axis. Axis arrays
    // therefore take every third number: cyanRed gets 1, 4, 7 and not 1, 2, 3.
    for (int v = 1; v <= 9; ++v)
        balance.U16(v);
    balance.U16(0x0101);
    LayerRead read(PsdTagged("blnc", balance.data));
    ASSERT_EQ(read.status(), 0);
    const auto& b = read.record<PsdColorBalance>();
    EXPECT_EQ(std::vector<int16_t>(b.cyanRed, b.cyanRed + 3), (std::vector<int16_t>{1, 4, 7}));
    EXPECT_EQ(std::vector<int16_t>(b.magentaGreen, b.magentaGreen + 3), (std::vector<int16_t>{2, 5, 8}));
    EXPECT_EQ(std::vector<int16_t>(b.yellowBlue, b.yellowBlue + 3), (std::vector<int16_t>{3, 6, 9}));
    EXPECT_EQ(b.preserveLuminosity, 1);

    struct Case {
        const char* key;
        std::vector<uint8_t> payload;
        int32_t type;
        int32_t kind;
    };
    // These payloads are mostly zeros: the loop below checks only status, type, adjustment mark
    // and kind. What matters is the version and the full length, such as 2 + 1 + 1 + 12 + 6 * 14 =
    // 100 bytes for "hue2".
    PsdBytes hue, selective, mixer, photo, gradientMap;
    hue.U16(2).U8(1).U8(0).Zeros(12).Zeros(6 * 14);
    selective.U16(1).U16(1).Zeros(80);
    mixer.U16(1).U16(1).Zeros(40);
    photo.U16(3).U32(0x112233).U32(0x445566).U32(0x778899).U32(25).U8(1).U8(0);
    // One colour stop follows the name (location 0, midpoint 50, a colour space with four 16-bit
    // components, a type), then one transparency stop at 4096 with midpoint 50 and opacity 100.
    gradientMap.U16(1).U8(1).U8(0).Unicode(u"Map").U16(1).U32(0).U32(50);
    gradientMap.U16(0).U16(0xFF00).U16(0x8000).U16(0x1000).U16(0).U16(0);
    gradientMap.U16(1).U32(4096).U32(50).U16(100).U16(0).U16(0);
    const Case cases[] = {
        {"brit", {0, 10, 0, 20, 0, 30, 1}, kPsdLayerBrightness, kPsdInfoBrightness},
        {"hue2", hue.data, kPsdLayerHue, kPsdInfoHue},
        {"selc", selective.data, kPsdLayerSelective, kPsdInfoSelective},
        {"thrs", {0, 128, 0, 0}, kPsdLayerThreshold, kPsdInfoThreshold},
        {"post", {0, 4, 0, 0}, kPsdLayerPosterize, kPsdInfoPosterize},
        {"mixr", mixer.data, kPsdLayerMixer, kPsdInfoMixer},
        {"phfl", photo.data, kPsdLayerPhotoFilter, kPsdInfoPhotoFilter},
        {"grdm", gradientMap.data, kPsdLayerGradientMap, kPsdInfoGradientMap},
        {"nvrt", {}, kPsdLayerInvert, kPsdInfoInvert},
    };
    // Each case gets its own document, so info must hold exactly one entry. That includes "nvrt",
    // whose payload is empty but which still has to leave an entry of its kind.
    for (const Case& c : cases) {
        LayerRead one(PsdTagged(c.key, c.payload));
        ASSERT_EQ(one.status(), 0) << c.key;
        EXPECT_EQ(one.layer().type, c.type) << c.key;
        EXPECT_EQ(one.layer().adjustment, 1) << c.key;
        ASSERT_EQ(one.layer().info.size(), 1u) << c.key;
        EXPECT_EQ(one.layer().info[0].kind, c.kind) << c.key;
    }
    LayerRead photoRead(PsdTagged("phfl", photo.data));
    // The stored 0x778899 comes back without its lowest byte.
    EXPECT_EQ(photoRead.record<PsdPhotoFilter>().color[2], 0x7788);
    LayerRead mapRead(PsdTagged("grdm", gradientMap.data));
    const auto& map = mapRead.record<PsdGradientMap>();
    EXPECT_EQ(map.name, u"Map");
    ASSERT_EQ(map.colorStops.size(), 1u);
    // The high byte of each 16-bit component is kept, under an opaque alpha: 0xFF00, 0x8000,
    // 0x1000 become FF, 80, 10.
    EXPECT_EQ(map.colorStops[0].color, 0xFFFF8010u);
    // The file stores 0 here and the record holds 2, the same value a "UsrS" stop gets from a
    // gradient descriptor.
    EXPECT_EQ(map.colorStops[0].type, 2);
    ASSERT_EQ(map.transparencyStops.size(), 1u);
    EXPECT_EQ(map.transparencyStops[0].opacity, 100);

    // These payloads end right after the version, so the expected codes also require the version
    // to be tested before the rest is read or its length judged. "curv" has one byte ahead of its
    // version.
    struct Bad {
        const char* key;
        std::vector<uint8_t> payload;
        int32_t expected;
    } bad[] = {{"hue2", {0, 1}, kPsdErrHueVersion},         {"selc", {0, 2}, kPsdErrSelectiveVersion},
               {"mixr", {0, 2}, kPsdErrMixerVersion},       {"phfl", {0, 1}, kPsdErrPhotoFilterVersion},
               {"grdm", {0, 0}, kPsdErrGradientMapVersion}, {"curv", {0, 0, 2}, kPsdErrCurvesVersion}};
    for (const Bad& b2 : bad)
        EXPECT_EQ(LayerRead(PsdTagged(b2.key, b2.payload)).status(), b2.expected) << b2.key;
}

// Blocks as other writers store them: Levels with an extra part padded to 4 bytes, the Photo Filter of
// version 2 with a colour structure instead of XYZ values.
TEST(PsdAdjustmentTest, PaddedLevelsAndTheColourStructurePhotoFilter) {
    std::vector<uint8_t> padded = Levels(0, true);
    ASSERT_EQ(padded.size() % 4, 2u);
    // 310 bytes grow to 312, the next multiple of 4. The second resize below makes it 316, leaving
    // six bytes after the extra record, which is too many to be padding.
    padded.resize(padded.size() + 2);
    {
        LayerRead read(PsdTagged("levl", padded));
        ASSERT_EQ(read.status(), 0);
        ASSERT_EQ(read.record<PsdLevels>().extra.size(), 1u);
        EXPECT_FLOAT_EQ(read.record<PsdLevels>().extra[0].gamma, 2.5f);
    }
    padded.resize(padded.size() + 4);  // more than padding
    EXPECT_EQ(LayerRead(PsdTagged("levl", padded)).status(), kPsdErrLevelsLength);

    PsdBytes photo;
    // In this version a colour space and four 16-bit components stand where version 3 has three
    // 32-bit values. Density and the luminosity flag follow in both, so choosing the wrong layout
    // would also spoil those two.
    photo.U16(2).U16(0).U16(0xFF00).U16(0x8000).U16(0x1000).U16(0).U32(40).U8(1).U8(0);
    LayerRead read(PsdTagged("phfl", photo.data));
    ASSERT_EQ(read.status(), 0);
    EXPECT_EQ(read.layer().type, kPsdLayerPhotoFilter);
    const auto& filter = read.record<PsdPhotoFilter>();
    EXPECT_EQ(filter.version, 2);
    EXPECT_EQ(filter.argb, 0xFFFF8010u);
    EXPECT_EQ(filter.density, 40);
    EXPECT_EQ(filter.preserveLuminosity, 1);
    EXPECT_EQ(LayerRead(PsdTagged("phfl", {0, 1})).status(), kPsdErrPhotoFilterVersion);
}

// Later writers raise these versions and keep the layout; versions before the layout stay refused.
TEST(PsdAdjustmentTest, NewerVersionsWithTheSameLayoutAreRead) {
    std::vector<uint8_t> levels = Levels(0, true);
    levels[1] = 3;
    PsdBytes photo, gradientMap;
    photo.U16(4).U32(0x112233).U32(0x445566).U32(0x778899).U32(25).U8(1).U8(0);
    // Here version 3 carries a four-byte method key between the two flags and the name. A reader
    // that didn't expect it would take "Perc" for the length of the name.
    gradientMap.U16(3).U8(1).U8(0).Text("Perc").Unicode(u"Map").U16(1).U32(0).U32(50);
    gradientMap.U16(0).U16(0xFF00).U16(0x8000).U16(0x1000).U16(0).U16(0);
    gradientMap.U16(0).U16(0).U16(0);
    {
        LayerRead read(PsdTagged("levl", levels));
        ASSERT_EQ(read.status(), 0);
        EXPECT_EQ(read.layer().type, kPsdLayerLevels);
        ASSERT_EQ(read.record<PsdLevels>().extra.size(), 1u);
    }
    {
        std::vector<uint8_t> extraVersion = Levels(0, true);
        // The base records end at 2 + 290 = 292, the key fills 292 to 295, and the version's low
        // byte is at 297.
        extraVersion[2 + 290 + 5] = 4;  // the "Lvls" part's version
        LayerRead read(PsdTagged("levl", extraVersion));
        ASSERT_EQ(read.status(), 0);
        EXPECT_FLOAT_EQ(read.record<PsdLevels>().extra[0].gamma, 2.5f);
    }
    {
        LayerRead read(PsdTagged("phfl", photo.data));
        ASSERT_EQ(read.status(), 0);
        EXPECT_EQ(read.record<PsdPhotoFilter>().color[2], 0x7788);
        EXPECT_EQ(read.record<PsdPhotoFilter>().density, 25);
    }
    {
        LayerRead read(PsdTagged("grdm", gradientMap.data));
        ASSERT_EQ(read.status(), 0);
        EXPECT_EQ(read.record<PsdGradientMap>().method, 0x50657263u);  // "Perc"
        EXPECT_EQ(read.record<PsdGradientMap>().name, u"Map");
        ASSERT_EQ(read.record<PsdGradientMap>().colorStops.size(), 1u);
        EXPECT_EQ(read.record<PsdGradientMap>().colorStops[0].color, 0xFFFF8010u);
    }
    std::vector<uint8_t> oldLevels = Levels();
    oldLevels[1] = 1;
    EXPECT_EQ(LayerRead(PsdTagged("levl", oldLevels)).status(), kPsdErrLevelsVersion);
    std::vector<uint8_t> oldExtra = Levels(0, true);
    // Version 2 is accepted for the block itself but refused for the extra part, which has an
    // error code of its own.
    oldExtra[2 + 290 + 5] = 2;
    EXPECT_EQ(LayerRead(PsdTagged("levl", oldExtra)).status(), kPsdErrLevelsExtraVersion);
}

TEST(PsdAdjustmentTest, AtMostTwentyInfoEntries) {
    // Going over the limit is not an error: the read succeeds and the list simply stops at
    // kPsdMaxInfoEntries.
    PsdBytes blocks;
    for (int i = 0; i < 23; ++i)
        blocks.Bytes(PsdTagged("thrs", {0, uint8_t(i), 0, 0}));
    LayerRead read(blocks.data);
    ASSERT_EQ(read.status(), 0);
    EXPECT_EQ(read.layer().info.size(), size_t(kPsdMaxInfoEntries));
}

// ---- descriptors ----

void Rgb(PsdBytes& b, double r, double g, double bl) {
    // Writes the body of a colour object; the caller must already have written its key and "Objc".
    // The zero before "RGBC" is a length, and zero stands for a four-character id. Longer ids
    // carry their real length, as "strokeEmboss" does with 12 further down.
    b.Unicode(u"").U32(0).Text("RGBC").U32(3);
    b.Key("Rd  ").Text("doub").F64(r).Key("Grn ").Text("doub").F64(g).Key("Bl  ").Text("doub").F64(bl);
}

// Tags each value as a percentage, even where a test passes an angle or a size. The angle 90 still
// reads back as 90, so what happens to a value depends on its key here, not on this tag.
void UnitDouble(PsdBytes& b, const std::string& key, double value) {
    b.Key(key).Text("UntF").Text("#Prc").F64(value);
}

TEST(PsdFillTest, SolidGradientAndPatternFills) {
    PsdBytes solid;
    solid.U32(16).Unicode(u"").U32(0).Text("null").U32(1).Key("Clr ").Text("Objc");
    Rgb(solid, 250.7, 128, 1);
    {
        LayerRead read(PsdTagged("SoCo", solid.data));
        ASSERT_EQ(read.status(), 0);
        EXPECT_EQ(read.layer().type, kPsdLayerSolidColor);
        EXPECT_EQ(read.layer().adjustment, 0);
        // Components are cut, not rounded: 250.7 gives 250, which is FA, where rounding would give
        // FB.
        EXPECT_EQ(read.record<PsdSolidColor>().color, 0xFFFA8001u);
    }
    PsdBytes plain;
    // Only dither is present, so the scale of 100 and the align flag checked below are defaults
    // that the reader fills in.
    plain.U32(16).Unicode(u"").U32(0).Text("null").U32(1).Key("Dthr").Text("bool").U8(1);
    {
        LayerRead read(PsdTagged("GdFl", plain.data));
        ASSERT_EQ(read.status(), 0);
        const auto& fill = read.record<PsdGradientFill>();
        EXPECT_EQ(fill.scale, 100);
        EXPECT_EQ(fill.align, 1);
        EXPECT_EQ(fill.dither, 1);
        EXPECT_EQ(read.layer().type, kPsdLayerGradientFill);
    }
    PsdBytes gradient;
    // The 5 must match the number of keys written below: Scl, Type, Rvrs, xtra and Grad. A reader
    // relies on this count to know where the descriptor ends, so change both together.
    gradient.U32(16).Unicode(u"").U32(0).Text("null").U32(5);
    UnitDouble(gradient, "Scl ", 80.9);
    gradient.Key("Type").Text("enum").U32(0).Text("GrdT").U32(0).Text("Rdl ");
    gradient.Key("Rvrs").Text("bool").U8(1);
    // An unknown key with a list of mixed types. Its size isn't stored, so the reader has to walk
    // through both items to find where "Grad" begins.
    gradient.Key("xtra").Text("VlLs").U32(2).Text("long").U32(5).Text("TEXT").Unicode(u"skip me");
    gradient.Key("Grad").Text("Objc").Unicode(u"").U32(0).Text("Grdn").U32(3);
    gradient.Key("Nm  ").Text("TEXT").Unicode(u"Sunset");
    gradient.Key("Intr").Text("doub").F64(4096);
    gradient.Key("Clrs").Text("VlLs").U32(1);
    gradient.Text("Objc").Unicode(u"").U32(0).Text("Clrt").U32(4).Key("Clr ").Text("Objc");
    Rgb(gradient, 1, 2, 3);
    gradient.Key("Type").Text("enum").U32(0).Text("Clry").U32(0).Text("UsrS");
    gradient.Key("Lctn").Text("long").U32(2048).Key("Mdpn").Text("long").U32(50);
    {
        LayerRead read(PsdTagged("GdFl", gradient.data));
        ASSERT_EQ(read.status(), 0);
        const auto& fill = read.record<PsdGradientFill>();
        // The fraction is dropped, so 80.9 becomes 80.
        EXPECT_EQ(fill.scale, 80);
        EXPECT_EQ(fill.type, 1);
        EXPECT_EQ(fill.reverse, 1);
        EXPECT_EQ(fill.gradient.name, u"Sunset");
        EXPECT_EQ(fill.gradient.interpolation, 4096);
        ASSERT_EQ(fill.gradient.colorStops.size(), 1u);
        EXPECT_EQ(fill.gradient.colorStops[0].color, 0xFF010203u);
        EXPECT_EQ(fill.gradient.colorStops[0].type, 2);
        EXPECT_EQ(fill.gradient.colorStops[0].location, 2048);
        EXPECT_EQ(fill.gradient.colorStops[0].midpoint, 50);
    }
    PsdBytes pattern;
    pattern.U32(16).Unicode(u"").U32(0).Text("null").U32(2);
    pattern.Key("Ptrn").Text("Objc").Unicode(u"").U32(0).Text("Ptrn").U32(2);
    pattern.Key("Nm  ").Text("TEXT").Unicode(u"Bubbles").Key("Idnt").Text("TEXT").Unicode(u"abc-1");
    UnitDouble(pattern, "Scl ", 50);
    {
        LayerRead read(PsdTagged("PtFl", pattern.data));
        ASSERT_EQ(read.status(), 0);
        const auto& fill = read.record<PsdPatternFill>();
        EXPECT_EQ(fill.pattern.name, u"Bubbles");
        // The identifier is stored as Unicode text like the name, but the record keeps it as a
        // plain char string.
        EXPECT_STREQ(fill.pattern.identifier, "abc-1");
        EXPECT_EQ(fill.scale, 50);
        EXPECT_EQ(read.layer().type, kPsdLayerPatternFill);
    }
    // Descriptor version 15 instead of 16, with nothing after it: each fill kind must report its
    // own version error before it tries to read a descriptor.
    for (auto [key, expected] :
         {std::pair{"SoCo", kPsdErrSolidColorVersion}, std::pair{"GdFl", kPsdErrGradientFillVersion},
          std::pair{"PtFl", kPsdErrPatternFillVersion}})
        EXPECT_EQ(LayerRead(PsdTagged(key, {0, 0, 0, 15})).status(), expected) << key;
}

// Grey, CMYK and duotone documents keep their stop colours as grey or CMYK objects, and Lab ones as Lab:
// each is read by its own keys, and what follows the colour stays in step.
TEST(PsdFillTest, GradientStopColoursFollowTheColourObject) {
    struct Case {
        const char* name;
        // Writes only the colour object's body, as Rgb does, so that each case can plug in its own
        // class and number of items.
        std::function<void(PsdBytes&)> color;
        uint32_t expected;
    };
    // Expected values are opaque ARGB. Grey counts as ink: 25 percent leaves 75 percent light,
    // 0.75 * 255 = 191, which is BF. Full magenta and yellow without cyan or black give pure red,
    // and Lab with zero lightness gives black.
    const Case cases[] = {
        {"grey",
         [](PsdBytes& b) { b.Unicode(u"").U32(0).Text("Grsc").U32(1).Key("Gry ").Text("doub").F64(25); },
         0xFFBFBFBFu},
        {"cmyk",
         [](PsdBytes& b) {
             b.Unicode(u"").U32(0).Text("CMYC").U32(4);
             b.Key("Cyn ").Text("doub").F64(0).Key("Mgnt").Text("doub").F64(100);
             b.Key("Ylw ").Text("doub").F64(100).Key("Blck").Text("doub").F64(0);
         },
         0xFFFF0000u},
        {"lab",
         [](PsdBytes& b) {
             b.Unicode(u"").U32(0).Text("LbCl").U32(3);
             b.Key("Lmnc").Text("doub").F64(0).Key("A   ").Text("doub").F64(0).Key("B   ").Text("doub").F64(
                 0);
         },
         0xFF000000u},
        {"rgb_out_of_order",
         [](PsdBytes& b) {
             // Blue, red, green order with 3, 1, 2 must still give 010203, so components have to
             // be matched by key and not by position.
             b.Unicode(u"").U32(0).Text("RGBC").U32(3);
             b.Key("Bl  ").Text("doub").F64(3).Key("Rd  ").Text("doub").F64(1).Key("Grn ").Text("doub").F64(
                 2);
         },
         0xFF010203u},
    };
    for (const Case& c : cases) {
        PsdBytes gradient;
        gradient.U32(16).Unicode(u"").U32(0).Text("null").U32(2);
        gradient.Key("Grad").Text("Objc").Unicode(u"").U32(0).Text("Grdn").U32(2);
        gradient.Key("Clrs").Text("VlLs").U32(2);
        // Two stops, because the second can be found only if the first colour object was consumed
        // exactly, whatever its item count. Location, midpoint and type differ between them, so a
        // stop read twice would be noticed.
        for (int stop = 0; stop < 2; ++stop) {
            gradient.Text("Objc").Unicode(u"").U32(0).Text("Clrt").U32(4).Key("Clr ").Text("Objc");
            c.color(gradient);
            gradient.Key("Type").Text("enum").U32(0).Text("Clry").U32(0).Text(stop ? "BckC" : "UsrS");
            gradient.Key("Lctn").Text("long").U32(2048 * stop).Key("Mdpn").Text("long").U32(50 + stop);
        }
        // The name and the scale come after the stops on purpose: both are wrong if the reader
        // lost its place in a colour.
        gradient.Key("Nm  ").Text("TEXT").Unicode(u"After");
        UnitDouble(gradient, "Scl ", 75);
        LayerRead read(PsdTagged("GdFl", gradient.data));
        ASSERT_EQ(read.status(), 0) << c.name;
        const auto& fill = read.record<PsdGradientFill>();
        ASSERT_EQ(fill.gradient.colorStops.size(), 2u) << c.name;
        for (int stop = 0; stop < 2; ++stop) {
            EXPECT_EQ(fill.gradient.colorStops[stop].color, c.expected) << c.name;
            EXPECT_EQ(fill.gradient.colorStops[stop].type, stop ? 1 : 2) << c.name;
            EXPECT_EQ(fill.gradient.colorStops[stop].location, 2048 * stop) << c.name;
            EXPECT_EQ(fill.gradient.colorStops[stop].midpoint, 50 + stop) << c.name;
        }
        EXPECT_EQ(fill.gradient.name, u"After") << c.name;
        EXPECT_EQ(fill.scale, 75) << c.name;
    }
}

TEST(PsdFillTest, TypeToolBlock) {
    // This block has no keys, so fields are known only by their position and one wrong width
    // shifts whatever follows. The colour and anti-alias flag at the very end are therefore the
    // best sign that the whole layout was followed.
    PsdBytes type;
    for (int i = 0; i < 6; ++i)
        type.F64(i);
    // The three strings have a one-byte length in front. The first is read as the font name and
    // the third as the style name; the 2 further on counts the design values 7 and 8.
    type.U16(1)
        .U16(1)
        .U32(0)
        .U8(5)
        .Text("Arial")
        .U8(5)
        .Text("Arial")
        .U8(4)
        .Text("Bold")
        .U16(0)
        .U32(2)
        .U32(7)
        .U32(8);
    type.U16(1).U16(1).U16(1).U32(12).U32(0).U32(0).U32(14).U32(0).U8(1).U8(0).U8(0);
    type.U16(0).U32(100).U32(5).U32(10).U32(20).U32(0).U32(5);
    type.U16(1).U32(5).U16(0).U16(1).U16(0).U16(0);
    type.U16(0).U16(0xFF00).U16(0).U16(0).U16(0).U8(1);
    LayerRead read(PsdTagged("tySh", type.data));
    ASSERT_EQ(read.status(), 0);
    const auto& tool = read.record<PsdTypeTool>();
    ASSERT_EQ(tool.faces.size(), 1u);
    EXPECT_STREQ(tool.faces[0].fontName, "Arial");
    EXPECT_STREQ(tool.faces[0].styleName, "Bold");
    EXPECT_EQ(tool.faces[0].designVector, (std::vector<int32_t>{7, 8}));
    ASSERT_EQ(tool.styles.size(), 1u);
    EXPECT_EQ(tool.styles[0].size, 12);
    EXPECT_EQ(tool.characterCount, 5);
    ASSERT_EQ(tool.lines.size(), 1u);
    EXPECT_EQ(tool.lines[0].alignment, 1);
    EXPECT_EQ(tool.color, 0xFFFF0000u);
    EXPECT_EQ(tool.antiAlias, 1);
    // A type block leaves the layer's type at normal, unlike the fill and adjustment blocks above.
    EXPECT_EQ(read.layer().type, kPsdLayerNormal);
}

// ---- effects ----

void Color(PsdBytes& b, int space, int c0, int c1, int c2) {
    // Puts each 8-bit level in the high byte of a 16-bit component, the byte the reader keeps: 10
    // is written as 0x0A00 and reads back as 0A. The trailing zero is the fourth component, which
    // is present even for three-part colours.
    b.U16(space).U16(c0 << 8).U16(c1 << 8).U16(c2 << 8).U16(0);
}

TEST(PsdEffectsTest, LegacyEffectsBlock) {
    PsdBytes fx;
    fx.U16(0).U16(3);
    // The size of 7 covers what follows it: 4 + 1 + 2 bytes. The single 1 is the visibility flag.
    fx.Text("8BIM").Text("cmnS").U32(7).U32(0).U8(1).U16(0);
    PsdBytes shadow;
    shadow.U32(2).U32(7).U32(60).U32(135).U32(9);
    Color(shadow, 0, 10, 20, 30);
    shadow.Text("8BIM").Text("mul ").U8(1).U8(0).U8(75);
    // This second colour ends up in nativeColor. It differs from the first so that a swap of the
    // two would fail.
    Color(shadow, 0, 1, 2, 3);
    fx.Text("8BIM").Text("dsdw").U32(static_cast<uint32_t>(shadow.size())).Bytes(shadow.data);
    PsdBytes fill;
    fill.U32(2).Text("8BIM").Text("scrn");
    Color(fill, 0, 255, 0, 0);
    fill.U8(200).U8(1);
    Color(fill, 0, 255, 0, 0);
    fx.Text("8BIM").Text("sofi").U32(static_cast<uint32_t>(fill.size())).Bytes(fill.data);
    LayerRead read(PsdTagged("lrFX", fx.data));
    ASSERT_EQ(read.status(), 0);
    ASSERT_EQ(read.layer().info.size(), 1u);
    EXPECT_EQ(read.layer().info[0].kind, kPsdInfoLegacyEffects);
    const auto& effects = read.record<PsdEffects>();
    // The count comes from the block's header, so the common state entry is included along with
    // the shadow and the fill.
    EXPECT_EQ(effects.effectCount, 3);
    EXPECT_EQ(effects.effectsVisible, 1);
    EXPECT_EQ(effects.dropShadow.size, 7);
    EXPECT_EQ(effects.dropShadow.choke, 60);
    EXPECT_EQ(effects.dropShadow.angle, 135);
    EXPECT_EQ(effects.dropShadow.distance, 9);
    EXPECT_EQ(effects.dropShadow.color, 0xFF0A141Eu);
    EXPECT_EQ(effects.dropShadow.nativeColor, 0xFF010203u);
    EXPECT_EQ(effects.dropShadow.mode, 3);
    // Opacity stays as stored in this block. The descriptor form below scales percentages to
    // 0..255 instead.
    EXPECT_EQ(effects.dropShadow.opacity, 75);
    EXPECT_EQ(effects.present[kPsdFxDropShadow], 1);
    EXPECT_EQ(effects.read[kPsdFxSolidFill], 1);
    EXPECT_EQ(effects.solidFill.mode, 7);
    EXPECT_EQ(effects.solidFill.opacity, 200);
    EXPECT_EQ(effects.present[kPsdFxBevel], 0);

    EXPECT_EQ(LayerRead(PsdTagged("lrFX", {0, 1, 0, 0})).status(), kPsdErrEffectsVersion);
    PsdBytes unknown;
    // An unknown effect key is an error, even with an empty body that could easily be skipped.
    unknown.U16(0).U16(1).Text("8BIM").Text("what").U32(0);
    EXPECT_EQ(LayerRead(PsdTagged("lrFX", unknown.data)).status(), kPsdErrEffectsKey);
    PsdBytes unsigned_;
    // The key is valid and only the signature is wrong, so the error must come from the signature
    // check.
    unsigned_.U16(0).U16(1).Text("8BIX").Text("cmnS").U32(0);
    EXPECT_EQ(LayerRead(PsdTagged("lrFX", unsigned_.data)).status(), kPsdErrEffectsSignature);
}

// Writes one curve item for a shadow: a name and a list of points, x as input level and y as
// output level. It counts as a single item in the caller's total, however many points it has.
void Contour(PsdBytes& b, const std::string& key, const std::vector<std::pair<double, double>>& points) {
    b.Key(key).Text("Objc").Unicode(u"").U32(0).Text("ShpC").U32(2);
    b.Key("Nm  ").Text("TEXT").Unicode(u"Custom");
    b.Key("Crv ").Text("VlLs").U32(static_cast<uint32_t>(points.size()));
    for (auto [x, y] : points) {
        b.Text("Objc").Unicode(u"").U32(0).Text("CrPt").U32(2);
        b.U32(0).Text("Hrzn").Text("doub").F64(x).U32(0).Text("Vrtc").Text("doub").F64(y);
    }
}

// Wraps a drop shadow in a complete "lfx2" payload with the master switch off. shadowItems must
// equal the number of keys the callback writes, since it is stored as the object's item count and
// nothing here checks it.
std::vector<uint8_t> ObjectEffects(const std::function<void(PsdBytes&)>& dropShadowItems, int shadowItems) {
    PsdBytes fx;
    fx.U32(0).U32(16).Unicode(u"").U32(0).Text("null").U32(3);
    UnitDouble(fx, "Scl ", 100);
    fx.Key("masterFXSwitch").Text("bool").U8(0);
    fx.Key("DrSh").Text("Objc").Unicode(u"").U32(0).Text("DrSh").U32(shadowItems);
    dropShadowItems(fx);
    return fx.data;
}

TEST(PsdEffectsTest, ObjectEffectsKeepDefaultsAndTheMasterSwitch) {
    LayerRead read(
        PsdTagged("lfx2", ObjectEffects([](PsdBytes& b) { b.Key("enab").Text("bool").U8(1); }, 1)));
    ASSERT_EQ(read.status(), 0);
    EXPECT_EQ(read.layer().info[0].kind, kPsdInfoEffects);
    const auto& effects = read.record<PsdEffects>();
    // Only the shadow is counted. The scale and the master switch are descriptor items too, but
    // not effects.
    EXPECT_EQ(effects.effectCount, 1);
    EXPECT_EQ(effects.effectsVisible, 0);
    EXPECT_EQ(effects.present[kPsdFxDropShadow], 1);
    EXPECT_EQ(effects.read[kPsdFxDropShadow], 1);
    const PsdShadowEffect& s = effects.dropShadow;
    EXPECT_EQ(s.enabled, 1);
    EXPECT_EQ(s.mode, 3);
    // The default of 75 percent on the 0..255 scale: 75 * 255 / 100 = 191.25, cut to 191.
    EXPECT_EQ(s.opacity, 191);
    EXPECT_EQ(s.angle, 120);
    EXPECT_EQ(s.distance, 5);
    EXPECT_EQ(s.size, 5);
    // The first word, 0, is right and the second, 15, is not: the descriptor version inside the
    // block is checked as well.
    EXPECT_EQ(LayerRead(PsdTagged("lfx2", {0, 0, 0, 0, 0, 0, 0, 15})).status(), kPsdErrEffectsVersion);
}

TEST(PsdEffectsTest, ShadowSettingsAndContours) {
    LayerRead read(PsdTagged("lfx2", ObjectEffects(
                                         [](PsdBytes& b) {
                                             b.Key("Md  ").Text("enum").U32(0).Text("BlnM").U32(0).Text(
                                                 "Scrn");
                                             b.Key("Clr ").Text("Objc");
                                             Rgb(b, 9, 8, 7);
                                             UnitDouble(b, "Opct", 40);
                                             UnitDouble(b, "lagl", 90);
                                             b.Key("layerConceals").Text("bool").U8(1);
                                             Contour(b, "TrnS", {{0, 0}, {255, 255}});
                                         },
                                         6)));
    ASSERT_EQ(read.status(), 0);
    const PsdShadowEffect& s = read.record<PsdEffects>().dropShadow;
    // "Scrn" gives the same mode number as "scrn" in the legacy block, so both forms share one set
    // of values.
    EXPECT_EQ(s.mode, 7);
    EXPECT_EQ(s.color, 0xFF090807u);
    // 40 percent becomes 40 * 255 / 100 = 102.
    EXPECT_EQ(s.opacity, 102);
    EXPECT_EQ(s.angle, 90);
    EXPECT_EQ(s.layerKnocksOut, 1);
    // Points (0, 0) and (255, 255) make a straight line, so each level must map to itself.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(s.contour.table[i], i) << i;

    LayerRead raised(PsdTagged("lfx2", ObjectEffects(
                                           [](PsdBytes& b) {
                                               Contour(b, "TrnS", {{64, 10}, {128, 200}, {255, 40}});
                                           },
                                           1)));
    ASSERT_EQ(raised.status(), 0);
    const PsdContour& c = raised.record<PsdEffects>().dropShadow.contour;
    // Levels below the first point, at 64, take that point's output instead of running on towards
    // zero.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(c.table[i], 10) << i;
    EXPECT_EQ(c.table[64], 10);
    EXPECT_EQ(c.table[128], 200);
    EXPECT_EQ(c.table[255], 40);
    // Only a lower bound, so the test does not tie the curve between two points to one kind of
    // interpolation.
    EXPECT_GT(c.table[100], 10);
}

TEST(PsdEffectsTest, OtherEffectDescriptors) {
    PsdBytes fx;
    fx.U32(0).U32(16).Unicode(u"").U32(0).Text("null").U32(4);
    fx.Key("FrFX").Text("Objc").Unicode(u"").U32(0).Text("FrFX").U32(4);
    fx.Key("PntT").Text("enum").U32(0).Text("FrFl").U32(0).Text("Ptrn");
    UnitDouble(fx, "Scl ", 33);
    fx.Key("Styl").Text("enum").U32(0).Text("FStl").U32(0).Text("CtrF");
    UnitDouble(fx, "Sz  ", 4);
    fx.Key("ebbl").Text("Objc").Unicode(u"").U32(0).Text("ebbl").U32(3);
    fx.Key("bvlS").Text("enum").U32(0).Text("BESl").U32(12).Text("strokeEmboss");
    fx.Key("bvlT").Text("enum").U32(0).Text("bvlT").U32(0).Text("Slmt");
    fx.Key("phase").Text("Objc").Unicode(u"").U32(0).Text("Pnt ").U32(2);
    fx.U32(0).Text("Hrzn").Text("UntF").Text("#Pxl").F64(3.5).U32(0).Text("Vrtc").Text("doub").F64(-2);
    fx.Key("IrGl").Text("Objc").Unicode(u"").U32(0).Text("IrGl").U32(2);
    fx.Key("glwS").Text("enum").U32(0).Text("IGSr").U32(0).Text("SrcC");
    fx.Key("GlwT").Text("enum").U32(0).Text("BETE").U32(0).Text("PrBL");
    fx.Key("patternFill").Text("Objc").Unicode(u"").U32(11).Text("patternFill").U32(1);
    UnitDouble(fx, "Opct", 100);
    LayerRead read(PsdTagged("lfx2", fx.data));
    ASSERT_EQ(read.status(), 0);
    const auto& e = read.record<PsdEffects>();
    EXPECT_EQ(e.effectCount, 4);
    EXPECT_EQ(e.stroke.fillType, 2);
    // The one "Scl " value goes to the pattern scale because the paint type is "Ptrn", and the
    // gradient scale keeps its default of 100.
    EXPECT_EQ(e.stroke.patternScale, 33);
    EXPECT_EQ(e.stroke.gradientScale, 100);
    EXPECT_EQ(e.stroke.position, 2);
    EXPECT_EQ(e.stroke.size, 4);
    EXPECT_EQ(e.bevel.style, 4);
    EXPECT_EQ(e.bevel.technique, 2);
    // The phase has one value in pixels and one plain double, and both must be accepted. 3.5 is
    // cut to 3.
    EXPECT_EQ(e.bevel.texturePhaseX, 3);
    EXPECT_EQ(e.bevel.texturePhaseY, -2);
    EXPECT_EQ(e.innerGlow.source, 0);
    EXPECT_EQ(e.innerGlow.technique, 1);
    EXPECT_EQ(e.patternOverlay.opacity, 255);
    EXPECT_EQ(e.read[kPsdFxPatternOverlay], 1);
    // No satin object was written, so its read mark stays 0.
    EXPECT_EQ(e.read[kPsdFxSatin], 0);
}

}  // namespace

namespace {

TEST(PsdEffectsTest, ContourPointsFarOutsideTheLevelsAreClamped) {
    LayerRead read(PsdTagged("lfx2", ObjectEffects(
                                         [](PsdBytes& b) {
                                             // 3e9 is beyond a 32-bit int, whose largest value is
                                             // 2147483647, and converting such a double to int is
                                             // undefined in C++. The limit to 0..255 thus has to
                                             // be applied while the value is still a double; the
                                             // results must be 255 and 0.
                                             Contour(b, "TrnS", {{0, 0}, {100, 3e9}, {255, -3e9}});
                                         },
                                         1)));
    ASSERT_EQ(read.status(), 0);
    const PsdContour& c = read.record<PsdEffects>().dropShadow.contour;
    EXPECT_EQ(c.table[100], 255);
    EXPECT_EQ(c.table[255], 0);
}

}  // namespace
