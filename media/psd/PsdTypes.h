// Records the layered-document reader fills: document values from the image resources, layers with their
// masks and tagged blocks (adjustments, fills, type, effects) and the document's patterns. Everything here is
// owned by the PsdContext that holds it and is released with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// Status codes of the reader: 0 success, negative failure.
inline constexpr int32_t kPsdOk = 0;
// PsdFree returns the same number for a null context.
inline constexpr int32_t kPsdErrNoOutput = -1;
inline constexpr int32_t kPsdErrOpen = -2;
inline constexpr int32_t kPsdErrMemory = -4;
// Besides a read that ends early, this reports a palette or resource section whose stated length
// exceeds the rest of the file.
inline constexpr int32_t kPsdErrShort = -5;
// The header's depth is something other than 1, 8 or 16 bits.
inline constexpr int32_t kPsdErrDepth = -18;
inline constexpr int32_t kPsdErrColorMode = -19;
inline constexpr int32_t kPsdErrCompression = -20;
inline constexpr int32_t kPsdErrBlendingRanges = -56;
inline constexpr int32_t kPsdErrZlib = -101;
// The file does not begin with "8BPS".
inline constexpr int32_t kPsdErrSignature = -200;
inline constexpr int32_t kPsdErrVersion = -201;
// A resource block lacks its "8BIM" signature or claims data beyond the end of its section.
inline constexpr int32_t kPsdErrResource = -400;
inline constexpr int32_t kPsdErrBlendSignature = -500;
inline constexpr int32_t kPsdErrLevelsVersion = -503;
inline constexpr int32_t kPsdErrLevelsKey = -505;
inline constexpr int32_t kPsdErrLevelsLength = -506;
inline constexpr int32_t kPsdErrLevelsExtraVersion = -507;
inline constexpr int32_t kPsdErrCurvesVersion = -508;
inline constexpr int32_t kPsdErrCurvesKey = -509;
inline constexpr int32_t kPsdErrCurvesExtraVersion = -510;
inline constexpr int32_t kPsdErrHueVersion = -511;
inline constexpr int32_t kPsdErrSelectiveVersion = -512;
inline constexpr int32_t kPsdErrMixerVersion = -513;
inline constexpr int32_t kPsdErrPhotoFilterVersion = -514;
inline constexpr int32_t kPsdErrGradientMapVersion = -515;
inline constexpr int32_t kPsdErrEffectsVersion = -516;
inline constexpr int32_t kPsdErrEffectsSignature = -517;
inline constexpr int32_t kPsdErrEffectsKey = -518;
inline constexpr int32_t kPsdErrCommonStateVersion = -519;
inline constexpr int32_t kPsdErrShadowVersion = -520;
inline constexpr int32_t kPsdErrOuterGlowVersion = -521;
inline constexpr int32_t kPsdErrInnerGlowVersion = -522;
inline constexpr int32_t kPsdErrBevelVersion = -523;
inline constexpr int32_t kPsdErrSolidFillVersion = -524;
inline constexpr int32_t kPsdErrSolidColorVersion = -525;
inline constexpr int32_t kPsdErrGradientFillVersion = -526;
inline constexpr int32_t kPsdErrBlockSignature = -528;
inline constexpr int32_t kPsdErrSectionSignature = -529;
inline constexpr int32_t kPsdErrPatternFillVersion = -530;
inline constexpr int32_t kPsdErrPatternVersion = -531;

// Colour modes of the header.
inline constexpr uint32_t kPsdModeBitmap = 0;
inline constexpr uint32_t kPsdModeGrey = 1;
// Pixels are indexes into PsdContext::palette. PsdResources::indexedColorCount and
// transparentIndex refine how that palette is applied.
inline constexpr uint32_t kPsdModeIndexed = 2;
inline constexpr uint32_t kPsdModeRgb = 3;
inline constexpr uint32_t kPsdModeCmyk = 4;
// The numbering jumps from 4 to 7; the header stage refuses 5 and 6.
inline constexpr uint32_t kPsdModeMultichannel = 7;
inline constexpr uint32_t kPsdModeDuotone = 8;
inline constexpr uint32_t kPsdModeLab = 9;

// ---- image resources ----

struct PsdAlphaChannel {
    // Holds a Pascal string of up to 255 characters. Its reader clears the array first, so a
    // terminator is there.
    char name[256] = {};
    // Filled from a separate resource and matched to `name` by position. It stays empty if that
    // resource is missing.
    std::u16string unicodeName;
    int32_t identifier = 0;
    std::vector<uint8_t> plane;  // width x height bytes, filled from the composite's extra planes
};

// The header fields are kept as the file states them and are not checked against the data. For the
// length of the image data use jpeg.size(), not compressedSize.
struct PsdThumbnail {
    int32_t format = 0, width = 0, height = 0, widthBytes = 0, totalSize = 0, compressedSize = 0;
    int16_t bitsPerPixel = 0, planes = 0;
    std::vector<uint8_t> jpeg;
};

// Members follow the file's order, in which each resolution is followed by its own two units.
struct PsdResolution {
    float horizontal = 0;
    int16_t horizontalUnit = 0, widthUnit = 0;
    float vertical = 0;
    int16_t verticalUnit = 0, heightUnit = 0;
};

struct PsdDisplayInfo {
    uint32_t color = 0;
    int16_t opacity = 0;
    uint8_t kind = 0;
};

struct PsdGuide {
    int32_t location = 0;
    uint8_t direction = 0;
};

struct PsdColorSampler {
    // The file stores y before x, the reverse of this declaration, so the reader assigns them by
    // name.
    int32_t x = 0, y = 0;
    int16_t colorSpace = 0;
};

struct PsdSlice {
    // associatedLayerId is read only if origin is 1; otherwise it stays 0, which then means that
    // no layer was stated.
    int32_t id = 0, groupId = 0, origin = 0, associatedLayerId = 0, type = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t cellTextIsHtml = 0;
    int32_t horizontalAlignment = 0, verticalAlignment = 0;
    uint32_t color = 0;  // blue in the top byte, then green, red, alpha in the lowest byte
};

struct PsdUrlEntry {
    uint32_t id = 0, unused = 0;
    std::u16string url;
};

// One Bezier knot: the anchor and the control points before and after it, as signed fractions of
// the document's size.
struct PsdKnot {
    // Non-zero for record selectors 1 and 4, zero for 2 and 5.
    uint8_t linked = 0;
    float preceding[2] = {}, anchor[2] = {}, leaving[2] = {};  // vertical, horizontal
};

// A subpath gets its knots in two steps: the vector is sized from the subpath record, then the
// knot records that follow set the entries one by one.
struct PsdSubpath {
    uint8_t closed = 0;
    // Does not exceed knots.size(). If the file has fewer knot records than announced, entries
    // from this index on are still zero and should not be drawn.
    int32_t filled = 0;  // knots set so far
    std::vector<PsdKnot> knots;
};

struct PsdPath {
    // Between 2000 and 2998, the id range the resource reader treats as paths.
    int32_t resourceId = 0;
    std::vector<PsdSubpath> subpaths;
    float clipboard[4] = {};  // top, left, bottom, right
    float resolution = 0;
    int16_t initialFillRule = 0;
};

// The document values of the image resource section (each group with its present flag).
struct PsdResources {
    bool hasResolution = false;
    PsdResolution resolution;
    bool hasDisplayInfo = false;
    PsdDisplayInfo displayInfo;
    // Zero-terminated and empty if the file has no caption, so it needs no present flag.
    char caption[256] = {};
    bool hasBorder = false;
    float borderWidth = 0;
    int16_t borderUnit = 0;
    bool hasPrintFlags = false;
    uint8_t printFlags[9] = {};
    int16_t targetLayer = 0;
    bool hasLayerGroups = false;
    std::vector<uint16_t> layerGroupIds;
    bool hasGrid = false;
    int32_t gridVersion = 0, gridCycleH = 0, gridCycleV = 0;
    std::vector<PsdGuide> guides;
    uint8_t copyrighted = 0;
    // The resource stage sets this and globalAltitude to 30 before it walks a section that is not
    // empty; resource 1037 or 1049 may then replace them.
    int32_t globalAngle = 0;
    bool hasColorSamplers = false;
    std::vector<PsdColorSampler> colorSamplers;
    uint8_t effectsVisible = 0;
    int16_t indexedColorCount = -1;  // -1: not stated, the palette's own count applies
    int16_t transparentIndex = -1;   // -1: none
    int32_t globalAltitude = 0;
    // Set for any slice version, whereas the bounds and the list are read only for version 6. A
    // true flag may therefore come with an empty list.
    bool hasSlices = false;
    int32_t sliceVersion = 0, sliceTop = 0, sliceLeft = 0, sliceBottom = 0;
    std::vector<PsdSlice> slices;
    bool hasUrls = false;
    std::vector<PsdUrlEntry> urls;
    bool hasVersionInfo = false;
    uint32_t version = 0;
    uint8_t hasRealMergedData = 0;
    std::u16string writerName, readerName;
    uint32_t fileVersion = 0;
    bool hasXmp = false;
    // Raw packet bytes, not terminated; use the vector's size as the length.
    std::vector<uint8_t> xmp;
    bool hasPrintScale = false;
    int16_t printScaleStyle = 0;
    float printScaleX = 0, printScaleY = 0, printScale = 0;
    // Has no present flag: 0 means that the file did not state a ratio, so test for it before
    // dividing or scaling.
    double pixelAspectRatio = 0;
    bool hasPrintFlagsInfo = false;
    uint8_t centreCropMarks = 0;
    uint32_t bleedWidth = 0;
    int16_t bleedScale = 0;
    std::vector<PsdPath> paths;
};

// ---- descriptor values shared by fills and effects ----

struct PsdColorStop {
    int32_t location = 0, midpoint = 0;
    uint32_t color = 0;
    // A foreground or background stop refers to a colour chosen in the editor, so `type` must be
    // looked at before `color`.
    int32_t type = 0;  // 0 foreground, 1 background, 2 user colour
};

// Kept apart from the colour stops: the two lists of a gradient may differ in length and locations
// and must not be walked with one index.
struct PsdTransparencyStop {
    int32_t location = 0, midpoint = 0;
    int16_t opacity = 0;  // percent
};

struct PsdGradient {
    int32_t interpolation = 0;
    std::u16string name;
    std::vector<PsdColorStop> colorStops;
    std::vector<PsdTransparencyStop> transparencyStops;
};

struct PsdPatternRef {
    std::u16string name;
    char identifier[257] = {};  // at most 256 characters and a terminator
};

// ---- adjustment, fill and type blocks ----

struct PsdLevelRecord {
    int16_t inputFloor = 0, inputCeiling = 0, outputFloor = 0, outputCeiling = 0;
    float gamma = 0;
};
struct PsdLevels {
    // These 29 records lie inside the struct and `extra` holds any others on the heap. At 12 bytes
    // a record the fixed part takes 348 bytes.
    PsdLevelRecord records[29];
    int16_t totalCount = 0;
    std::vector<PsdLevelRecord> extra;
};

// Size of both point arrays of a curve. A point count taken from a file has to be held to 0 to 19
// before it is used as an index limit.
inline constexpr int kPsdMaxCurvePoints = 19;
struct PsdCurve {
    int16_t channel = 0;
    int16_t pointCount = 0;
    // Parallel arrays: point i is the pair input[i], output[i]. Output is declared first, which
    // matters if anything is filled by position.
    int16_t output[kPsdMaxCurvePoints] = {}, input[kPsdMaxCurvePoints] = {};
};
struct PsdCurves {
    std::vector<PsdCurve> curves;
};

struct PsdBrightness {
    int16_t brightness = 0, contrast = 0, mean = 0;
    uint8_t labOnly = 0;
};

struct PsdColorBalance {
    int16_t cyanRed[3] = {}, magentaGreen[3] = {}, yellowBlue[3] = {};  // shadows, midtones, highlights
    uint8_t preserveLuminosity = 0;
};

struct PsdHueSaturation {
    uint8_t colorize = 0;
    int16_t colorization[3] = {}, master[3] = {};  // hue, saturation, lightness
    // Six colour ranges of four boundary values each; row i of `settings` holds the hue,
    // saturation and lightness for row i here.
    int16_t ranges[6][4] = {};
    int16_t settings[6][3] = {};
};

struct PsdSelectiveColor {
    int16_t method = 0;
    // The four arrays share an index: entry i of each belongs to the same group of colours.
    int16_t cyan[10] = {}, magenta[10] = {}, yellow[10] = {}, black[10] = {};
};

// Two adjustments share this record, so the type alone does not tell them apart;
// PsdInfoEntry::kind does.
struct PsdLevelValue {  // threshold, posterize
    int16_t level = 0;
};

struct PsdChannelMixer {
    uint8_t monochrome = 0;
    int16_t red[4] = {}, green[4] = {}, blue[4] = {}, black[4] = {}, constant[4] = {};
};

// `version` decides which colour member counts: `color` from version 3 on, `argb` for version 2.
// The other one keeps its zeros.
struct PsdPhotoFilter {
    uint16_t version = 0;
    int32_t color[3] = {};  // version 3 and later: X, Y, Z
    uint32_t argb = 0;      // version 2: the colour
    int32_t density = 0;
    uint8_t preserveLuminosity = 0;
};

// Holds its own stop lists instead of a PsdGradient, so code that handles gradients has to treat
// this record separately.
struct PsdGradientMap {
    uint8_t reverse = 0, dither = 0;
    uint32_t method = 0;  // version 3 and later: the interpolation method ("Gcls", "Perc", "Lnr ", "Smoo")
    std::u16string name;
    std::vector<PsdColorStop> colorStops;
    std::vector<PsdTransparencyStop> transparencyStops;
    int16_t expansionCount = 0, interpolation = 0, length = 0, mode = 0;
    int32_t randomSeed = 0;
    int16_t showTransparency = 0, useVectorColor = 0;
    int32_t roughness = 0;
    int16_t colorModel = 0;
    uint32_t minColor = 0, maxColor = 0;
};

struct PsdTypeFace {
    int16_t mark = 0;
    int32_t fontType = 0;
    char fontName[256] = {}, familyName[256] = {}, styleName[256] = {};
    int16_t script = 0;
    std::vector<int32_t> designVector;
};
struct PsdTypeStyle {
    int16_t mark = 0, faceMark = 0;
    int32_t size = 0, tracking = 0, kerning = 0, leading = 0, baseShift = 0;
    uint8_t autoKern = 0, rotate = 0;
};
struct PsdTypeLine {
    int32_t characterCount = 0;
    int16_t orientation = 0, alignment = 0, actualCharacter = 0, style = 0;
};
struct PsdTypeTool {
    double transform[6] = {};
    std::vector<PsdTypeFace> faces;
    std::vector<PsdTypeStyle> styles;
    int16_t type = 0;
    int32_t scaling = 0, characterCount = 0, horizontalPlacement = 0, verticalPlacement = 0;
    int32_t selectionStart = 0, selectionEnd = 0;
    std::vector<PsdTypeLine> lines;
    uint32_t color = 0;
    uint8_t antiAlias = 0;
};

struct PsdSolidColor {
    int32_t classId = 0;
    uint32_t color = 0;
};

struct PsdGradientFill {
    int32_t classId = 0;
    // The format is big-endian, so on a little-endian machine the eight bytes must be reversed
    // before they are copied into a double.
    uint8_t angle[8] = {};  // the descriptor's double as stored
    int32_t type = 0;       // 0 linear, 1 radial, 2 angle, 3 reflected, 4 diamond
    // This 100 and the 1 in `align` are what remains if nothing sets them; `scale` in
    // PsdPatternFill starts at 0 instead.
    int32_t scale = 100;
    uint8_t reverse = 0, dither = 0, align = 1;
    PsdGradient gradient;
};

struct PsdPatternFill {
    int32_t classId = 0;
    PsdPatternRef pattern;
    int32_t scale = 0;
};

// ---- layer effects ----

struct PsdContour {
    // Maps 256 input levels to output levels. It has no initializer here, so the constructor has
    // to fill it.
    uint8_t table[256];
    uint8_t antiAlias = 0;
    // Starts as the identity, table[64] = 64 and so on: a straight line that leaves an effect's
    // profile unchanged until a curve is stored.
    PsdContour() {
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<uint8_t>(i);
    }
};

struct PsdShadowEffect {
    uint8_t enabled = 0;
    int32_t mode = 3;
    uint32_t color = 0xFF000000, nativeColor = 0xFF000000;
    // Opacities of the effects run from 0 to 255, unlike the percentages in PsdTransparencyStop:
    // 191 is 75 percent of 255, rounded down.
    int32_t opacity = 191, angle = 120;
    // If set, the document's PsdResources::globalAngle takes the place of this effect's own
    // `angle`.
    uint8_t useGlobalAngle = 1;
    int32_t distance = 5, choke = 0, size = 5;
    PsdContour contour;
    int32_t noise = 0;
    uint8_t layerKnocksOut = 0;
};

// Serves both the outer and the inner glow; `source` has a meaning for the inner one only.
struct PsdGlowEffect {
    uint8_t enabled = 0;
    int32_t mode = 7, opacity = 191, noise = 0;
    // Chooses between `gradient` and the plain `color`. Both members exist either way, so check
    // this flag first.
    uint8_t gradientUsed = 0;
    // ARGB for an opaque pale yellow: red 255, green 255, blue 190.
    uint32_t color = 0xFFFFFFBE, nativeColor = 0xFFFFFFBE;
    PsdGradient gradient;
    int32_t technique = 0;
    int32_t spread = 0;  // the choke of an inner glow
    int32_t size = 5;
    PsdContour contour;
    int32_t range = 50, jitter = 0;
    int32_t source = 1;  // inner glow: 0 centre, 1 edge
};

// Combines two blends, a highlight and a shadow, each with its own mode, colour and opacity. The
// gloss contour and the shape contour are separate tables, the latter governed by useContourShape.
struct PsdBevelEffect {
    uint8_t enabled = 0;
    int32_t style = 1, technique = 2, depth = 100, direction = 0, size = 5, soften = 0, angle = 120;
    uint8_t useGlobalAngle = 1;
    int32_t altitude = 30;
    PsdContour glossContour;
    int32_t highlightMode = 7;
    uint32_t highlightColor = 0xFFFFFFFF, highlightRealColor = 0xFFFFFFFF;
    int32_t highlightOpacity = 191, shadowMode = 7;
    uint32_t shadowColor = 0xFF000000, shadowRealColor = 0xFF000000;
    int32_t shadowOpacity = 191;
    uint8_t useContourShape = 0;
    PsdContour shapeContour;
    int32_t range = 50;
    uint8_t useTexture = 0;
    PsdPatternRef texture;
    int32_t textureScale = 100, textureDepth = 100;
    uint8_t invertTexture = 0, alignTexture = 1;
    int32_t texturePhaseX = 0, texturePhaseY = 0;
};

struct PsdSatinEffect {
    uint8_t enabled = 0;
    int32_t mode = 3;
    uint32_t color = 0xFF000000;
    // An opacity of 128 is about half of 255.
    int32_t opacity = 128, angle = 19, distance = 11, size = 14;
    PsdContour contour;
    uint8_t invert = 1;
};

struct PsdSolidFillEffect {
    uint8_t enabled = 0;
    int32_t mode = 0;
    uint32_t color = 0xFFFF0000;
    int32_t opacity = 255;
    // Starts at 0, whereas the shadow and glow effects start their native colour equal to `color`.
    uint32_t nativeColor = 0;
};

struct PsdGradientOverlayEffect {
    uint8_t enabled = 0;
    int32_t mode = 0, opacity = 255;
    PsdGradient gradient;
    uint8_t reverse = 0;
    int32_t type = 0;
    uint8_t align = 1;
    int32_t angle = 90, scale = 100, offsetX = 0, offsetY = 0;
};

struct PsdPatternOverlayEffect {
    uint8_t enabled = 0;
    int32_t mode = 0, opacity = 255, scale = 100;
    uint8_t align = 1;
    PsdPatternRef pattern;
};

// Carries the values of a colour, a gradient and a pattern side by side, and fillType tells which
// of them applies. The others keep their defaults.
struct PsdStrokeEffect {
    uint8_t enabled = 0;
    int32_t size = 3, position = 0, mode = 0, opacity = 255, fillType = 0;
    uint32_t color = 0xFFFF0000;
    PsdGradient gradient;
    uint8_t reverse = 0;
    int32_t gradientType = 0;
    uint8_t align = 1;
    int32_t angle = 90, gradientScale = 100, offsetX = 0, offsetY = 0;
    PsdPatternRef pattern;
    int32_t patternScale = 100;
    uint8_t linkWithLayer = 1;
};

// Effect indexes of the present and read flags.
enum PsdEffectIndex : int {
    // The order differs from the member order of PsdEffects, where the bevel comes fifth and not
    // last. Index the flag arrays with these names, not by a member's place in the struct.
    kPsdFxDropShadow,
    kPsdFxInnerShadow,
    kPsdFxOuterGlow,
    kPsdFxInnerGlow,
    kPsdFxSatin,
    kPsdFxSolidFill,
    kPsdFxGradientOverlay,
    kPsdFxPatternOverlay,
    kPsdFxStroke,
    kPsdFxBevel,
    // Stays last, so that its value, 10, is the number of effects and sizes both flag arrays. New
    // effects go in front of it.
    kPsdFxCount
};

// All ten effects exist in every instance and start with default settings, so filled-in values do
// not show that the layer has the effect. Check the flags.
struct PsdEffects {
    int16_t effectCount = 0;
    uint8_t effectsVisible = 0;
    PsdShadowEffect dropShadow, innerShadow;
    PsdGlowEffect outerGlow, innerGlow;
    PsdBevelEffect bevel;
    PsdSatinEffect satin;
    PsdSolidFillEffect solidFill;
    PsdGradientOverlayEffect gradientOverlay;
    PsdPatternOverlayEffect patternOverlay;
    PsdStrokeEffect stroke;
    uint8_t present[kPsdFxCount] = {};
    uint8_t read[kPsdFxCount] = {};
};

// ---- layers ----

// Info entry kinds of a layer.
inline constexpr int32_t kPsdInfoLevels = 1, kPsdInfoCurves = 2, kPsdInfoBrightness = 3, kPsdInfoBalance = 4,
                         kPsdInfoHue = 5, kPsdInfoSelective = 6, kPsdInfoThreshold = 7, kPsdInfoInvert = 8,
                         kPsdInfoPosterize = 9, kPsdInfoMixer = 10, kPsdInfoGradientMap = 11,
                         kPsdInfoPhotoFilter = 12, kPsdInfoTypeTool = 13, kPsdInfoLegacyEffects = 15,
                         kPsdInfoEffects = 16, kPsdInfoSolidColor = 17, kPsdInfoGradientFill = 18,
                         kPsdInfoPatternFill = 19;
// One more than the highest info kind, 19.
inline constexpr int kPsdMaxInfoEntries = 20;

using PsdInfoRecord =
    std::variant<std::monostate, PsdLevels, PsdCurves, PsdBrightness, PsdColorBalance, PsdHueSaturation,
                 PsdSelectiveColor, PsdLevelValue, PsdChannelMixer, PsdGradientMap, PsdPhotoFilter,
                 PsdTypeTool, PsdEffects, PsdSolidColor, PsdGradientFill, PsdPatternFill>;

struct PsdInfoEntry {
    // Decides how `record` is to be read. The variant's alternative is not enough, because
    // threshold and posterize both use PsdLevelValue. The initial 0 is none of the kinds above.
    int32_t kind = 0;
    // A variant is as large as its biggest alternative, so the heap keeps the entries small. The
    // unique_ptr also makes entries, and the layers that hold them, movable but not copyable.
    // Check for null before dereferencing.
    std::unique_ptr<PsdInfoRecord> record;  // null for the invert adjustment
};

// Layer types.
inline constexpr int32_t kPsdLayerNormal = 0, kPsdLayerSectionEnd = 1, kPsdLayerFolder = 2,
                         kPsdLayerSolidColor = 3, kPsdLayerGradientFill = 4, kPsdLayerLevels = 6,
                         kPsdLayerCurves = 7, kPsdLayerBrightness = 8, kPsdLayerBalance = 9,
                         kPsdLayerHue = 10, kPsdLayerSelective = 11, kPsdLayerThreshold = 12,
                         kPsdLayerInvert = 13, kPsdLayerPosterize = 14, kPsdLayerMixer = 15,
                         kPsdLayerGradientMap = 16, kPsdLayerPhotoFilter = 17, kPsdLayerPatternFill = 19;

inline constexpr int32_t kPsdBlendNormal = 0;
// Means that a group's layers blend straight with what lies below the group. It is the starting
// value of PsdLayer::sectionBlendMode, while blendMode starts as normal.
inline constexpr int32_t kPsdBlendPassThrough = 23;

struct PsdChannel {
    int16_t id = 0;  // -1 transparency, -2 user mask, 0.. colour
    int32_t length = 0;
    uint8_t restricted = 0;
};

struct PsdLayer {
    int32_t type = kPsdLayerNormal;
    // Edges are in document coordinates and may be negative or lie beyond the canvas. Width and
    // height repeat what the edges say, so code that changes one must change the other.
    int32_t top = 0, left = 0, bottom = 0, right = 0, width = 0, height = 0;
    std::vector<PsdChannel> channels;
    int32_t blendMode = kPsdBlendNormal;
    uint8_t opacity = 255;
    uint8_t clipping = 0, transparencyProtected = 0, visible = 1, obsolete = 0, pixelDataIrrelevant = 0;
    // The mask has its own rectangle, which need not match the layer's. Index userMask with
    // maskWidth, not with `width`.
    int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0, maskWidth = 0, maskHeight = 0;
    uint8_t maskDefaultColor = 255;
    // maskDisabled starts at 1, so a layer without mask data does not count as masked.
    uint8_t maskRelative = 0, maskDisabled = 1, maskInvert = 0;
    std::vector<uint8_t> userMask;  // mask width x mask height
    int16_t compositeRange[4] = {};
    // Four parallel arrays: index i in each belongs to the same channel range, so they have to be
    // resized together.
    std::vector<int16_t> sourceBlack, sourceWhite, destBlack, destWhite;  // one per channel range
    char name[260] = {};
    // Sized by the layer's own rectangle, not the document's: document point (x, y) lies at (y -
    // top) * width + (x - left).
    std::vector<uint32_t> pixels;  // width x height ARGB
    std::vector<PsdInfoEntry> info;
    uint8_t adjustment = 0;
    uint8_t fillOpacity = 255;
    std::u16string unicodeName;
    int32_t nameSourceId = 0, layerId = 0, layerVersion = 0;
    uint8_t blendClipped = 1, blendInterior = 0, knockout = 0;
    uint8_t protectTransparency = 0, protectComposite = 0, protectPosition = 0;
    uint32_t sheetColor = 0;
    int32_t referenceX = 0, referenceY = 0;
    uint8_t transparencyShapes = 1, maskHidesEffects = 0, vectorMaskHidesEffects = 0;
    int32_t sectionType = 0;
    int32_t sectionBlendMode = kPsdBlendPassThrough;
    // An index into PsdContext::layers survives a reallocation of that vector, which a pointer
    // would not. Inserting, removing or reordering layers makes it stale.
    int32_t folder = -1;  // index of the owning folder layer, -1 for none
};

// ---- patterns ----

struct PsdPattern {
    int32_t imageMode = 0;
    int16_t height = 0, width = 0;
    std::u16string name;
    // Room for 255 characters and a terminator, one fewer than PsdPatternRef::identifier. Match
    // the two as strings, not by comparing whole arrays.
    char identifier[256] = {};
    int32_t arrayVersion = 0;
    int16_t top = 0, left = 0, bottom = 0, right = 0;
    int32_t decodedChannels = 0;
    // Stored row by row, so index with y * width + x. It is empty until a pattern has been
    // decoded.
    std::vector<uint32_t> pixels;  // width x height ARGB
};
