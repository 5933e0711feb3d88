// Layer effects: the fixed-layout "lrFX" block and the descriptor-based "lfx2" block. The settings are kept
// in one effects record per layer; contours become 256-entry lookup tables through a Catmull-Rom spline.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/psd/PsdInternal.h"

namespace {

constexpr uint32_t kSignature8BIM = 0x3842494D;
constexpr int kMaxContourPoints = 256;

// Keeps the 32 bits and reads them as signed, so 0xFFFFFFF6 becomes -10; angles and distances may
// be negative.
int32_t S32(PsdContext* context) {
    return static_cast<int32_t>(PsdReadU32(context));
}

// Both flags are set together for an effect found in the block. They are set even if the reader of
// that effect failed, which has no effect on the layer because a failure discards the whole
// record.
void MarkRead(PsdEffects* effects, PsdEffectIndex index) {
    effects->present[index] = 1;
    effects->read[index] = 1;
}

// ---- "lrFX" ----

int32_t ReadLegacyShadow(PsdContext* context, PsdShadowEffect* shadow) {
    // Two layouts are accepted, 0 and 2. They share the same leading fields, and version 2 appends
    // the native colour, so the version must be kept until the end of the entry.
    const uint32_t version = PsdReadU32(context);
    if (version != 0 && version != 2) return kPsdErrShadowVersion;
    // Blur, intensity, angle and distance are four-byte values in this block.
    shadow->size = S32(context);
    shadow->choke = S32(context);
    shadow->angle = S32(context);
    shadow->distance = S32(context);
    shadow->color = PsdReadColor(context);
    // The signature stands directly before the blend key. Checking it also catches a position that
    // has drifted, before wrong bytes are taken as a mode.
    if (PsdReadU32(context) != kSignature8BIM) return kPsdErrBlendSignature;
    shadow->mode = PsdReadBlendKey(context);
    shadow->enabled = PsdReadU8(context);
    shadow->useGlobalAngle = PsdReadU8(context);
    shadow->opacity = PsdReadU8(context);
    // In version 0 no such colour follows, so the field keeps its initial value.
    if (version == 2) shadow->nativeColor = PsdReadColor(context);
    return kPsdOk;
}

// Inner and outer glow share the layout up to the opacity. The flag selects the error code and
// says whether the source byte of version 2 is present.
int32_t ReadLegacyGlow(PsdContext* context, PsdGlowEffect* glow, bool inner) {
    const uint32_t version = PsdReadU32(context);
    if (version != 0 && version != 2) return inner ? kPsdErrInnerGlowVersion : kPsdErrOuterGlowVersion;
    glow->size = S32(context);
    glow->spread = S32(context);
    glow->color = PsdReadColor(context);
    if (PsdReadU32(context) != kSignature8BIM) return kPsdErrBlendSignature;
    glow->mode = PsdReadBlendKey(context);
    glow->enabled = PsdReadU8(context);
    glow->opacity = PsdReadU8(context);
    if (version == 2) {
        // The test order matters: for an outer glow the byte is not read at all, since it has no
        // source field, and reading it would shift the native colour by one byte. A zero byte
        // leaves the source at its initial value.
        if (inner && PsdReadU8(context) != 0) glow->source = 0;
        glow->nativeColor = PsdReadColor(context);
    }
    return kPsdOk;
}

// The highlight and the shadow each have a signature and blend key, and both pairs come before the
// two colours. The single-byte fields follow, and version 2 ends with a second pair of colours.
int32_t ReadLegacyBevel(PsdContext* context, PsdBevelEffect* bevel) {
    const uint32_t version = PsdReadU32(context);
    if (version != 0 && version != 2) return kPsdErrBevelVersion;
    bevel->angle = S32(context);
    bevel->size = S32(context);
    bevel->soften = S32(context);
    if (PsdReadU32(context) != kSignature8BIM) return kPsdErrBlendSignature;
    bevel->highlightMode = PsdReadBlendKey(context);
    if (PsdReadU32(context) != kSignature8BIM) return kPsdErrBlendSignature;
    bevel->shadowMode = PsdReadBlendKey(context);
    bevel->highlightColor = PsdReadColor(context);
    bevel->shadowColor = PsdReadColor(context);
    bevel->style = PsdReadU8(context);
    bevel->highlightOpacity = PsdReadU8(context);
    bevel->shadowOpacity = PsdReadU8(context);
    bevel->enabled = PsdReadU8(context);
    bevel->useGlobalAngle = PsdReadU8(context);
    bevel->direction = PsdReadU8(context);
    if (version == 2) {
        bevel->highlightRealColor = PsdReadColor(context);
        bevel->shadowRealColor = PsdReadColor(context);
    }
    return kPsdOk;
}

int32_t ReadLegacySolidFill(PsdContext* context, PsdSolidFillEffect* fill) {
    // Just one version is accepted here, so the native colour at the end is read without a test.
    if (PsdReadU32(context) != 2) return kPsdErrSolidFillVersion;
    if (PsdReadU32(context) != kSignature8BIM) return kPsdErrBlendSignature;
    fill->mode = PsdReadBlendKey(context);
    fill->color = PsdReadColor(context);
    // The opacity comes before the enabled byte in this entry, the reverse of the shadow and glow
    // layouts.
    fill->opacity = PsdReadU8(context);
    fill->enabled = PsdReadU8(context);
    fill->nativeColor = PsdReadColor(context);
    return kPsdOk;
}

// Reads a version, a count and then the entries, each made of a signature, a key, a size and a
// body. Parsing is strict: an unknown key or a wrong signature ends the block with an error,
// whereas the descriptor form skips keys it does not know.
int32_t ReadLegacyEffects(PsdContext* context, PsdEffects* effects) {
    if (PsdReadU16(context) != 0) return kPsdErrEffectsVersion;
    // This is the stored number of entries and includes the common state entry, which is not an
    // effect. ReadObjectEffects counts recognised effects instead.
    effects->effectCount = static_cast<int16_t>(PsdReadU16(context));
    for (int i = 0; i < effects->effectCount; ++i) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        if (PsdReadU32(context) != kSignature8BIM) return kPsdErrEffectsSignature;
        const uint32_t key = PsdReadU32(context);
        const uint32_t size = PsdReadU32(context);
        // Taken before the body is read, because the size counts from here, and in 64 bits so that
        // a large size cannot wrap.
        const int64_t end = int64_t(context->position) + size;
        int32_t status = kPsdOk;
        switch (key) {
            case PsdFourCC("cmnS"):
                // The common state holds the switch for the whole layer's effects rather than an
                // effect, so no index is marked for it.
                if (PsdReadU32(context) != 0) return kPsdErrCommonStateVersion;
                effects->effectsVisible = PsdReadBool(context);
                PsdSkip(2, context);
                break;
            case PsdFourCC("dsdw"):
                status = ReadLegacyShadow(context, &effects->dropShadow);
                MarkRead(effects, kPsdFxDropShadow);
                break;
            case PsdFourCC("isdw"):
                status = ReadLegacyShadow(context, &effects->innerShadow);
                MarkRead(effects, kPsdFxInnerShadow);
                break;
            case PsdFourCC("oglw"):
                status = ReadLegacyGlow(context, &effects->outerGlow, false);
                MarkRead(effects, kPsdFxOuterGlow);
                break;
            case PsdFourCC("iglw"):
                status = ReadLegacyGlow(context, &effects->innerGlow, true);
                MarkRead(effects, kPsdFxInnerGlow);
                break;
            case PsdFourCC("bevl"):
                status = ReadLegacyBevel(context, &effects->bevel);
                MarkRead(effects, kPsdFxBevel);
                break;
            case PsdFourCC("sofi"):
                status = ReadLegacySolidFill(context, &effects->solidFill);
                MarkRead(effects, kPsdFxSolidFill);
                break;
            default:
                return kPsdErrEffectsKey;
        }
        // Errors are returned before the skip to the entry's end, so a failing entry is not
        // mistaken for one that was read in full.
        if (status != kPsdOk) return status;
        // Each entry states its size; later versions may carry more than is read here.
        PsdSkipTo(context, end);
    }
    return kPsdOk;
}

// ---- "lfx2" descriptors ----

bool IsText(const PsdDescriptorKey& key, const char* text) {
    // The code is tested first because a coded key has an empty text; a text key is recognised by
    // its code of 0 together with an exact match.
    return key.code == 0 && std::strcmp(key.text, text) == 0;
}

// Passes the four-byte unit and converts the double to an integer. The unit is not looked at, so
// callers get percentages, degrees or pixels in whatever unit was stored. The key's type must have
// been read already.
int32_t ReadUnitDouble(PsdContext* context) {
    PsdReadU32(context);
    return PsdDoubleToInt(PsdReadDouble(context));
}

// Brings a percentage to the 0..255 scale, which the older block stores directly as a byte. 25
// percent gives 63.75 + 0.5 = 64.25 and ends as 64; the added half turns cutting off the fraction
// into rounding.
int32_t ReadOpacity(PsdContext* context) {
    PsdReadU32(context);
    const double percent = PsdReadDouble(context);
    return PsdDoubleToInt(percent * 2.55 + 0.5);
}

// The two words are the enumeration's type id, a zero length and a four-byte code.
// PsdReadDescriptorBlendMode then takes over at the enum id.
int32_t ReadMode(PsdContext* context) {
    PsdReadU32(context);
    PsdReadU32(context);
    return PsdReadDescriptorBlendMode(context);
}

// Called with the type id already passed. A technique given as text is skipped in full so that the
// next key lines up, and it yields 0 just as an unlisted id does.
int32_t ReadTechnique(PsdContext* context) {
    const uint32_t length = PsdReadU32(context);
    if (length != 0) {
        PsdSkipTo(context, int64_t(context->position) + length);
        return 0;
    }
    const uint32_t id = PsdReadU32(context);
    if (id == PsdFourCC("PrBL")) return 1;
    if (id == PsdFourCC("Slmt")) return 2;
    return 0;
}

// An enumerated value after its type id: the enum id, or 0 when it comes as text (skipped).
uint32_t ReadEnumAfterType(PsdContext* context, char* text = nullptr, size_t textSize = 0) {
    // The type id is expected in its short form, a zero length and a four-byte code, and is passed
    // over.
    PsdReadU32(context);
    PsdReadU32(context);
    const uint32_t length = PsdReadU32(context);
    if (length == 0) return PsdReadU32(context);
    // The caller's buffer is written just for a text id and stays untouched for a coded one, so it
    // must be cleared beforehand if it is compared afterwards.
    if (text && textSize > 0) {
        // One byte is left for the terminator: a buffer of 16 keeps up to 15 characters, and the
        // rest of the id is passed over below.
        const int32_t kept = static_cast<int32_t>(std::min<uint32_t>(length, uint32_t(textSize - 1)));
        std::memset(text, 0, textSize);
        PsdRead(kept, context, text);
        PsdSkipTo(context, int64_t(context->position) + (int64_t(length) - kept));
    } else {
        PsdSkipTo(context, int64_t(context->position) + length);
    }
    return 0;
}

// Reads a small object holding a horizontal and a vertical value. A coordinate missing from the
// object leaves its target as it was, so callers should give both a starting value. The count is
// not checked in advance; the end test inside the loop bounds it.
int32_t ReadOffset(PsdContext* context, int32_t* x, int32_t* y) {
    PsdSkipUnicode(context);
    PsdReadU32(context);
    PsdReadU32(context);
    const int64_t count = PsdReadU32(context);
    for (int64_t i = 0; i < count; ++i) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        // Passes the length word of the key. This reader expects coded keys, as it takes the very
        // next word as the code.
        PsdReadU32(context);
        const uint32_t key = PsdReadU32(context);
        const uint32_t type = PsdReadU32(context);
        if (key == PsdFourCC("Hrzn") || key == PsdFourCC("Vrtc")) {
            // A unit is present just for this type; without the test, a plain double would be read
            // four bytes too late.
            if (type == PsdFourCC("UntF")) PsdReadU32(context);
            const int32_t value = PsdDoubleToInt(PsdReadDouble(context));
            *(key == PsdFourCC("Hrzn") ? x : y) = value;
        } else {
            const int32_t status = PsdSkipDescriptorValue(context, type);
            if (status != kPsdOk) return status;
        }
    }
    return kPsdOk;
}

// One control point of a contour, with both coordinates on the 0..255 scale of the lookup table.
struct ContourPoint {
    int32_t input = 0, output = 0;
    // At a corner the curve does not take its direction from the point on the other side, so the
    // two adjoining segments can meet at an angle.
    bool corner = false;
};

uint8_t Level(double value) {
    // NaN and negative values become 0 and large ones 255 before the cast, which would otherwise
    // be undefined. The spline can overshoot its control points, so such values do occur.
    // Fractions are cut, and callers wanting rounding add a half first.
    if (!(value > 0)) return 0;
    return value >= 255 ? 255 : static_cast<uint8_t>(value);
}

// Points must come in ascending input order, since the first and last are taken as the ends of the
// curve. The table is filled in stages: flat parts outside the points, the spline between them,
// and last the points themselves. With no points the table stays as it was.
void BuildContourTable(const std::vector<ContourPoint>& points, PsdContour* contour) {
    if (points.empty()) return;
    uint8_t* table = contour->table;
    const auto clampIndex = [](int32_t v) { return std::clamp(v, 0, 255); };
    // Inputs below the first point take its output. A first point of input 10 and output 30 sets
    // entries 0 to 9 to 30; the bound of 256 stops a larger input from writing past the table.
    if (points.front().input > 0) {
        for (int32_t i = 0; i < std::min(points.front().input, 256); ++i)
            table[i] = Level(points.front().output);
    }
    // From the last point up to 255 the curve is flat at that point's output. With a single point,
    // this and the part above fill the whole table and the segment loop does not run.
    for (int32_t i = clampIndex(points.back().input); i <= 255; ++i)
        table[i] = Level(points.back().output);
    const size_t last = points.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        // The spline needs a neighbour on each side of the segment. At either end of the curve, or
        // at a corner, the end point itself stands in, so the direction there comes from this
        // segment alone and no index falls outside the list.
        const ContourPoint& p0 = (i == 0 || points[i].corner) ? points[i] : points[i - 1];
        const ContourPoint& p1 = points[i];
        const ContourPoint& p2 = points[i + 1];
        const ContourPoint& p3 = (i + 1 == last || points[i + 1].corner) ? points[i + 1] : points[i + 2];
        // Catmull-Rom coefficients in powers of t, lowest first. At t = 0 the polynomial gives b
        // and at t = 1 it gives c, so the curve passes through both ends of the segment, while a
        // and d merely shape it.
        const auto coefficients = [&](double a, double b, double c, double d, double* k) {
            k[3] = -0.5 * a + 1.5 * b - 1.5 * c + 0.5 * d;
            k[2] = a - 2.5 * b + 2 * c - 0.5 * d;
            k[1] = -0.5 * a + 0.5 * c;
            k[0] = b;
        };
        double kx[4], ky[4];
        // Input and output are separate curves over the same t, because the points may be unevenly
        // spaced. For the two points (0,0) and (255,255), both get 0, 127.5, 382.5 and -255; at t
        // = 0.5 both are 127.5, which rounds to 128, so entry 128 holds 128.
        coefficients(p0.input, p1.input, p2.input, p3.input, kx);
        coefficients(p0.output, p1.output, p2.output, p3.output, ky);
        // The start of the segment is clamped through Level, so it can serve as a table index
        // directly.
        int32_t previousIn = Level(kx[0]);
        int32_t previousOut = Level(ky[0]);
        table[previousIn] = static_cast<uint8_t>(previousOut);
        // 512 steps are twice the number of table entries. On the straight run from 0 to 255, the
        // input moves by less than one entry per step even where it is fastest, so no entry is
        // missed.
        for (int step = 1; step <= 512; ++step) {
            const double t = step / 512.0;
            const double x = ((kx[3] * t + kx[2]) * t + kx[1]) * t + kx[0];
            const double y = ((ky[3] * t + ky[2]) * t + ky[1]) * t + ky[0];
            const int32_t in = Level(std::floor(x + 0.5));
            const int32_t out = Level(std::floor(y + 0.5));
            // Several steps can land on the same entry. A write takes place when either rounded
            // value changes, so the last output met for an entry is the one that stays.
            if (in != previousIn || out != previousOut) {
                table[in] = static_cast<uint8_t>(out);
                previousIn = in;
                previousOut = out;
            }
        }
    }
    // Written last so that control points keep their exact outputs, whatever rounding or overshoot
    // the curve left there. Of two points with the same input, the later one wins.
    for (const ContourPoint& point : points)
        table[clampIndex(point.input)] = Level(point.output);
}

// Walks the contour object mostly by position, collects its points and builds the table once they
// have all been read. If reading fails, the table is left unchanged. The contour's anti-alias flag
// is a separate item that the effect readers set themselves.
int32_t ReadContour(PsdContext* context, PsdContour* contour) {
    PsdSkipUnicode(context);
    PsdReadU32(context);
    PsdReadU32(context);
    // With two items, a name precedes the curve: its key and type take three words, and then the
    // string is skipped. With another count, the curve is expected straight away.
    if (PsdReadU32(context) == 2) {
        for (int i = 0; i < 3; ++i)
            PsdReadU32(context);
        PsdSkipUnicode(context);
    }
    // Key length, key code and type of the curve list. The next word is the number of points.
    for (int i = 0; i < 3; ++i)
        PsdReadU32(context);
    const int64_t count = PsdReadU32(context);
    std::vector<ContourPoint> points;
    for (int64_t n = 0; n < count; ++n) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        ContourPoint point;
        // Each point is an object in a list, so its type code comes first, then a name, then the
        // class id as length and code.
        PsdReadU32(context);
        PsdSkipUnicode(context);
        PsdReadU32(context);
        PsdReadU32(context);
        const int64_t items = PsdReadU32(context);
        for (int64_t k = 0; k < items; ++k) {
            if (PsdAtEnd(context)) return kPsdErrShort;
            PsdReadU32(context);
            const uint32_t key = PsdReadU32(context);
            const uint32_t type = PsdReadU32(context);
            if (key == PsdFourCC("Cnty")) {
                // The stored flag tells whether the curve runs smoothly through the point, so 0
                // marks a corner. A point without this item stays smooth.
                point.corner = PsdReadU8(context) == 0;
            } else if (key == PsdFourCC("Hrzn")) {
                // The type is not examined for the coordinates: they are read as plain doubles
                // with no unit before them.
                point.input = PsdDoubleToInt(PsdReadDouble(context));
            } else if (key == PsdFourCC("Vrtc")) {
                point.output = PsdDoubleToInt(PsdReadDouble(context));
            } else {
                const int32_t status = PsdSkipDescriptorValue(context, type);
                if (status != kPsdOk) return status;
            }
        }
        // A table has 256 levels; points beyond that many are ignored.
        if (points.size() < kMaxContourPoints) points.push_back(point);
    }
    BuildContourTable(points, contour);
    return kPsdOk;
}

// Reads the items of one effect descriptor, handing each key to `item`, which returns false for keys it does
// not know (they are then skipped by type).
template <class Item>
int32_t ReadEffectDescriptor(PsdContext* context, Item item) {
    // The position must stand at the start of the object body, after its type code. The class id
    // is read to move past it and does not affect how the items are handled.
    PsdSkipUnicode(context);
    PsdReadLengthId(context);
    const int64_t count = PsdReadU32(context);
    for (int64_t i = 0; i < count; ++i) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        PsdDescriptorKey key;
        PsdReadDescriptorKey(context, &key);
        const uint32_t type = PsdReadU32(context);
        int32_t status = kPsdOk;
        // The handler must consume exactly one value when it returns true and nothing when it
        // returns false, because the skipper starts from the first byte of the value. The type is
        // not passed on, so a handler assumes the type that belongs to its key.
        if (!item(key, &status)) status = PsdSkipDescriptorValue(context, type);
        if (status != kPsdOk) return status;
    }
    return kPsdOk;
}

// Serves both shadows, which differ in a single item. Items absent from the descriptor leave their
// fields at the values the record started with, as in the other effect readers below.
int32_t ReadShadow(PsdContext* context, PsdShadowEffect* s, bool drop) {
    return ReadEffectDescriptor(context, [&](const PsdDescriptorKey& key, int32_t* status) {
        // For an inner shadow this key is not claimed here; its code of 0 then reaches the default
        // case and the value is skipped by type.
        if (drop && IsText(key, "layerConceals")) {
            s->layerKnocksOut = PsdReadBool(context);
            return true;
        }
        switch (key.code) {
            case PsdFourCC("AntA"):
                s->contour.antiAlias = PsdReadBool(context);
                return true;
            case PsdFourCC("Ckmt"):
                s->choke = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Clr "):
                // The descriptor holds one colour, so both fields get it; the older block may
                // store two different ones.
                s->color = s->nativeColor = PsdReadDescriptorRgb(context);
                return true;
            case PsdFourCC("Dstn"):
                s->distance = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Md  "):
                s->mode = ReadMode(context);
                return true;
            case PsdFourCC("Nose"):
                s->noise = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Opct"):
                s->opacity = ReadOpacity(context);
                return true;
            case PsdFourCC("TrnS"):
                *status = ReadContour(context, &s->contour);
                return true;
            case PsdFourCC("blur"):
                s->size = ReadUnitDouble(context);
                return true;
            case PsdFourCC("enab"):
                s->enabled = PsdReadBool(context);
                return true;
            case PsdFourCC("lagl"):
                s->angle = ReadUnitDouble(context);
                return true;
            case PsdFourCC("uglg"):
                s->useGlobalAngle = PsdReadBool(context);
                return true;
            default:
                return false;
        }
    });
}

// Like ReadShadow, but a glow is painted with either a colour or a gradient, and gradientUsed
// records which of the two was met last.
int32_t ReadGlow(PsdContext* context, PsdGlowEffect* g, bool inner) {
    return ReadEffectDescriptor(context, [&](const PsdDescriptorKey& key, int32_t* status) {
        switch (key.code) {
            case PsdFourCC("AntA"):
                g->contour.antiAlias = PsdReadBool(context);
                return true;
            case PsdFourCC("Ckmt"):
                g->spread = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Clr "):
                g->color = g->nativeColor = PsdReadDescriptorRgb(context);
                g->gradientUsed = 0;
                return true;
            case PsdFourCC("GlwT"):
                // These two words are the enumeration's type id, which ReadTechnique expects to be
                // behind it.
                PsdReadU32(context);
                PsdReadU32(context);
                g->technique = ReadTechnique(context);
                return true;
            case PsdFourCC("Grad"):
                *status = PsdReadGradientObject(context, &g->gradient);
                g->gradientUsed = 1;
                return true;
            case PsdFourCC("Inpr"):
                g->range = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Md  "):
                g->mode = ReadMode(context);
                return true;
            case PsdFourCC("Nose"):
                g->noise = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Opct"):
                g->opacity = ReadOpacity(context);
                return true;
            case PsdFourCC("ShdN"):
                g->jitter = ReadUnitDouble(context);
                return true;
            case PsdFourCC("TrnS"):
                *status = ReadContour(context, &g->contour);
                return true;
            case PsdFourCC("blur"):
                g->size = ReadUnitDouble(context);
                return true;
            case PsdFourCC("enab"):
                g->enabled = PsdReadBool(context);
                return true;
            case PsdFourCC("glwS"):
                // Refused before a byte has been read, so the caller can still skip the value by
                // its type.
                if (!inner) return false;
                switch (ReadEnumAfterType(context)) {
                    case PsdFourCC("SrcC"):
                        g->source = 0;
                        break;
                    case PsdFourCC("SrcE"):
                        g->source = 1;
                        break;
                    // An unlisted source leaves the earlier setting in place.
                    default:
                        break;
                }
                return true;
            default:
                return false;
        }
    });
}

int32_t ReadBevel(PsdContext* context, PsdBevelEffect* b) {
    return ReadEffectDescriptor(context, [&](const PsdDescriptorKey& key, int32_t* status) {
        // Text keys share code 0, so they are sorted out by name before the switch. An unknown
        // name returns false with its value still unread.
        if (key.code == 0) {
            if (IsText(key, "antialiasGloss")) {
                // A bevel has two contours, each with its own smoothing flag. This text key
                // belongs to the gloss contour and the coded AntA below to the shape contour; in
                // the same way, TrnS fills the gloss table and MpgS the shape table.
                b->glossContour.antiAlias = PsdReadBool(context);
            } else if (IsText(key, "useShape")) {
                b->useContourShape = PsdReadBool(context);
            } else if (IsText(key, "useTexture")) {
                b->useTexture = PsdReadBool(context);
            } else if (IsText(key, "textureDepth")) {
                b->textureDepth = ReadUnitDouble(context);
            } else if (IsText(key, "phase")) {
                *status = ReadOffset(context, &b->texturePhaseX, &b->texturePhaseY);
            } else {
                return false;
            }
            return true;
        }
        switch (key.code) {
            case PsdFourCC("AntA"):
                b->shapeContour.antiAlias = PsdReadBool(context);
                return true;
            case PsdFourCC("Algn"):
                b->alignTexture = PsdReadBool(context);
                return true;
            case PsdFourCC("Inpr"):
                b->range = ReadUnitDouble(context);
                return true;
            case PsdFourCC("InvT"):
                b->invertTexture = PsdReadBool(context);
                return true;
            case PsdFourCC("Lald"):
                b->altitude = ReadUnitDouble(context);
                return true;
            case PsdFourCC("MpgS"):
                *status = ReadContour(context, &b->shapeContour);
                return true;
            case PsdFourCC("Ptrn"):
                *status = PsdReadPatternRef(context, &b->texture);
                return true;
            case PsdFourCC("Scl "):
                b->textureScale = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Sftn"):
                b->soften = ReadUnitDouble(context);
                return true;
            case PsdFourCC("TrnS"):
                *status = ReadContour(context, &b->glossContour);
                return true;
            case PsdFourCC("blur"):
                b->size = ReadUnitDouble(context);
                return true;
            case PsdFourCC("bvlD"): {
                // The id is compared with the two listed directions, and another id leaves the
                // field as it was.
                const uint32_t id = ReadEnumAfterType(context);
                if (id == PsdFourCC("In  ")) b->direction = 0;
                if (id == PsdFourCC("Out ")) b->direction = 1;
                return true;
            }
            case PsdFourCC("bvlS"): {
                // One style comes as a text name instead of a four-byte id, so a cleared buffer is
                // passed along. The name has 12 characters and fits the 15 that can be kept.
                char text[16] = {};
                const uint32_t id = ReadEnumAfterType(context, text, sizeof text);
                // An id of 0 means that the style came as text, and then the name decides. For a
                // coded style the buffer stays empty and the id tests below apply.
                if (id == 0 && std::strcmp(text, "strokeEmboss") == 0) b->style = 4;
                if (id == PsdFourCC("OtrB")) b->style = 0;
                if (id == PsdFourCC("InrB")) b->style = 1;
                if (id == PsdFourCC("Embs")) b->style = 2;
                if (id == PsdFourCC("PlEb")) b->style = 3;
                return true;
            }
            case PsdFourCC("bvlT"):
                PsdReadU32(context);
                PsdReadU32(context);
                b->technique = ReadTechnique(context);
                return true;
            case PsdFourCC("enab"):
                b->enabled = PsdReadBool(context);
                return true;
            case PsdFourCC("hglC"):
                // Highlight and shadow colours are each written to both of their fields, matching
                // what version 2 of the older bevel entry fills separately.
                b->highlightColor = b->highlightRealColor = PsdReadDescriptorRgb(context);
                return true;
            case PsdFourCC("hglM"):
                b->highlightMode = ReadMode(context);
                return true;
            case PsdFourCC("hglO"):
                b->highlightOpacity = ReadOpacity(context);
                return true;
            case PsdFourCC("lagl"):
                b->angle = ReadUnitDouble(context);
                return true;
            case PsdFourCC("sdwC"):
                b->shadowColor = b->shadowRealColor = PsdReadDescriptorRgb(context);
                return true;
            case PsdFourCC("sdwM"):
                b->shadowMode = ReadMode(context);
                return true;
            case PsdFourCC("sdwO"):
                b->shadowOpacity = ReadOpacity(context);
                return true;
            case PsdFourCC("srgR"):
                b->depth = ReadUnitDouble(context);
                return true;
            case PsdFourCC("uglg"):
                b->useGlobalAngle = PsdReadBool(context);
                return true;
            default:
                return false;
        }
    });
}

// The satin contour arrives under the key MpgS, where shadows and glows use TrnS. There is one
// colour field, without a native counterpart.
int32_t ReadSatin(PsdContext* context, PsdSatinEffect* s) {
    return ReadEffectDescriptor(context, [&](const PsdDescriptorKey& key, int32_t* status) {
        switch (key.code) {
            case PsdFourCC("AntA"):
                s->contour.antiAlias = PsdReadBool(context);
                return true;
            case PsdFourCC("Clr "):
                s->color = PsdReadDescriptorRgb(context);
                return true;
            case PsdFourCC("Dstn"):
                s->distance = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Invr"):
                s->invert = PsdReadBool(context);
                return true;
            case PsdFourCC("Md  "):
                s->mode = ReadMode(context);
                return true;
            case PsdFourCC("MpgS"):
                *status = ReadContour(context, &s->contour);
                return true;
            case PsdFourCC("Opct"):
                s->opacity = ReadOpacity(context);
                return true;
            case PsdFourCC("blur"):
                s->size = ReadUnitDouble(context);
                return true;
            case PsdFourCC("enab"):
                s->enabled = PsdReadBool(context);
                return true;
            case PsdFourCC("lagl"):
                s->angle = ReadUnitDouble(context);
                return true;
            default:
                return false;
        }
    });
}

int32_t ReadSolidFill(PsdContext* context, PsdSolidFillEffect* f) {
    // The status parameter has no name because none of these items can fail: colour, mode, opacity
    // and switch readers return plain values.
    return ReadEffectDescriptor(context, [&](const PsdDescriptorKey& key, int32_t*) {
        switch (key.code) {
            case PsdFourCC("Clr "):
                f->color = f->nativeColor = PsdReadDescriptorRgb(context);
                return true;
            case PsdFourCC("Md  "):
                f->mode = ReadMode(context);
                return true;
            case PsdFourCC("Opct"):
                f->opacity = ReadOpacity(context);
                return true;
            case PsdFourCC("enab"):
                f->enabled = PsdReadBool(context);
                return true;
            default:
                return false;
        }
    });
}

// Combines the nested gradient object with placement settings. The gradient and the offset are
// objects of their own, and their status is passed on so that a truncated one stops the whole
// block.
int32_t ReadGradientOverlay(PsdContext* context, PsdGradientOverlayEffect* g) {
    return ReadEffectDescriptor(context, [&](const PsdDescriptorKey& key, int32_t* status) {
        switch (key.code) {
            case PsdFourCC("Algn"):
                g->align = PsdReadBool(context);
                return true;
            case PsdFourCC("Angl"):
                g->angle = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Grad"):
                *status = PsdReadGradientObject(context, &g->gradient);
                return true;
            case PsdFourCC("Md  "):
                g->mode = ReadMode(context);
                return true;
            case PsdFourCC("Ofst"):
                *status = ReadOffset(context, &g->offsetX, &g->offsetY);
                return true;
            case PsdFourCC("Opct"):
                g->opacity = ReadOpacity(context);
                return true;
            case PsdFourCC("Rvrs"):
                g->reverse = PsdReadBool(context);
                return true;
            case PsdFourCC("Scl "):
                g->scale = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Type"):
                // Passes the type id as length and code. PsdReadGradientTypeEnum then reads the
                // length and code of the enum id, which makes four words in all.
                PsdReadU32(context);
                PsdReadU32(context);
                g->type = PsdReadGradientTypeEnum(context);
                return true;
            case PsdFourCC("enab"):
                g->enabled = PsdReadBool(context);
                return true;
            default:
                return false;
        }
    });
}

int32_t ReadPatternOverlay(PsdContext* context, PsdPatternOverlayEffect* p) {
    return ReadEffectDescriptor(context, [&](const PsdDescriptorKey& key, int32_t* status) {
        // Text keys have code 0 and cannot be told apart in the switch, so this one is matched by
        // name first.
        if (IsText(key, "phase")) {
            int32_t x = 0, y = 0;
            *status = ReadOffset(context, &x, &y);
            return true;
        }
        switch (key.code) {
            case PsdFourCC("Algn"):
                p->align = PsdReadBool(context);
                return true;
            case PsdFourCC("Md  "):
                p->mode = ReadMode(context);
                return true;
            case PsdFourCC("Opct"):
                p->opacity = ReadOpacity(context);
                return true;
            case PsdFourCC("Ptrn"):
                *status = PsdReadPatternRef(context, &p->pattern);
                return true;
            case PsdFourCC("Scl "):
                p->scale = ReadUnitDouble(context);
                return true;
            case PsdFourCC("enab"):
                p->enabled = PsdReadBool(context);
                return true;
            default:
                return false;
        }
    });
}

// A stroke can be filled with a colour, a gradient or a pattern, and this reader accepts the items
// of all three. The field fillType says which of them applies.
int32_t ReadStroke(PsdContext* context, PsdStrokeEffect* s) {
    return ReadEffectDescriptor(context, [&](const PsdDescriptorKey& key, int32_t* status) {
        if (IsText(key, "phase")) {
            int32_t x = 0, y = 0;
            *status = ReadOffset(context, &x, &y);
            return true;
        }
        switch (key.code) {
            case PsdFourCC("Algn"):
                s->align = PsdReadBool(context);
                return true;
            case PsdFourCC("Angl"):
                s->angle = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Clr "):
                s->color = PsdReadDescriptorRgb(context);
                return true;
            case PsdFourCC("Grad"):
                *status = PsdReadGradientObject(context, &s->gradient);
                return true;
            case PsdFourCC("Lnkd"):
                s->linkWithLayer = PsdReadBool(context);
                return true;
            case PsdFourCC("Md  "):
                s->mode = ReadMode(context);
                return true;
            case PsdFourCC("Ofst"):
                *status = ReadOffset(context, &s->offsetX, &s->offsetY);
                return true;
            case PsdFourCC("Opct"):
                s->opacity = ReadOpacity(context);
                return true;
            case PsdFourCC("PntT"): {
                // Fill types are 0 for a colour, 1 for a gradient and 2 for a pattern. An unlisted
                // id keeps the earlier value.
                const uint32_t id = ReadEnumAfterType(context);
                if (id == PsdFourCC("SClr")) s->fillType = 0;
                if (id == PsdFourCC("GrFl")) s->fillType = 1;
                if (id == PsdFourCC("Ptrn")) s->fillType = 2;
                return true;
            }
            case PsdFourCC("Ptrn"):
                *status = PsdReadPatternRef(context, &s->pattern);
                return true;
            case PsdFourCC("Rvrs"):
                s->reverse = PsdReadBool(context);
                return true;
            case PsdFourCC("Scl "): {
                // The value is read first, whatever the fill type, to keep the position right. It
                // is then stored by the fill type known so far, so PntT has to come before Scl for
                // the scale to reach the matching field; with a colour fill it is dropped.
                const int32_t scale = ReadUnitDouble(context);
                if (s->fillType == 1) s->gradientScale = scale;
                if (s->fillType == 2) s->patternScale = scale;
                return true;
            }
            case PsdFourCC("Styl"): {
                // Position 0 is outside the edge, 1 inside and 2 centred; other ids leave the
                // field unchanged.
                const uint32_t id = ReadEnumAfterType(context);
                if (id == PsdFourCC("OutF")) s->position = 0;
                if (id == PsdFourCC("InsF")) s->position = 1;
                if (id == PsdFourCC("CtrF")) s->position = 2;
                return true;
            }
            case PsdFourCC("Sz  "):
                s->size = ReadUnitDouble(context);
                return true;
            case PsdFourCC("Type"):
                PsdReadU32(context);
                PsdReadU32(context);
                s->gradientType = PsdReadGradientTypeEnum(context);
                return true;
            case PsdFourCC("enab"):
                s->enabled = PsdReadBool(context);
                return true;
            default:
                return false;
        }
    });
}

// Reads two version words and then one object whose items are the effects, each keyed by kind. An
// effect's body goes to its own reader, which starts at the object's name, and unknown items are
// skipped by type.
int32_t ReadObjectEffects(PsdContext* context, PsdEffects* effects) {
    if (PsdReadU32(context) != 0 || PsdReadU32(context) != 16) return kPsdErrEffectsVersion;
    PsdSkipUnicode(context);
    PsdReadLengthId(context);
    int64_t count = PsdReadU32(context);
    for (int64_t i = 0; i < count; ++i) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        PsdDescriptorKey key;
        PsdReadDescriptorKey(context, &key);
        const uint32_t type = PsdReadU32(context);
        int32_t status = kPsdOk;
        // Stays -1 for items that are not effects, such as the scale, so they are neither counted
        // nor marked.
        int index = -1;
        if (IsText(key, "patternFill")) {
            status = ReadPatternOverlay(context, &effects->patternOverlay);
            index = kPsdFxPatternOverlay;
        } else {
            switch (key.code) {
                case PsdFourCC("DrSh"):
                    status = ReadShadow(context, &effects->dropShadow, true);
                    index = kPsdFxDropShadow;
                    break;
                case PsdFourCC("IrSh"):
                    status = ReadShadow(context, &effects->innerShadow, false);
                    index = kPsdFxInnerShadow;
                    break;
                case PsdFourCC("OrGl"):
                    status = ReadGlow(context, &effects->outerGlow, false);
                    index = kPsdFxOuterGlow;
                    break;
                case PsdFourCC("IrGl"):
                    status = ReadGlow(context, &effects->innerGlow, true);
                    index = kPsdFxInnerGlow;
                    break;
                case PsdFourCC("ebbl"):
                    status = ReadBevel(context, &effects->bevel);
                    index = kPsdFxBevel;
                    break;
                case PsdFourCC("ChFX"):
                    status = ReadSatin(context, &effects->satin);
                    index = kPsdFxSatin;
                    break;
                case PsdFourCC("SoFi"):
                    status = ReadSolidFill(context, &effects->solidFill);
                    index = kPsdFxSolidFill;
                    break;
                case PsdFourCC("GrFl"):
                    status = ReadGradientOverlay(context, &effects->gradientOverlay);
                    index = kPsdFxGradientOverlay;
                    break;
                case PsdFourCC("FrFX"):
                    status = ReadStroke(context, &effects->stroke);
                    index = kPsdFxStroke;
                    break;
                case PsdFourCC("Scl "): {
                    // The scale is passed over as a unit and a double.
                    PsdReadU32(context);
                    PsdReadDouble(context);
                    // The item after the scale is the master switch of all effects.
                    PsdDescriptorKey switchKey;
                    // This second item is consumed by hand, as key, type and value, which relies
                    // on it directly following the scale.
                    PsdReadDescriptorKey(context, &switchKey);
                    PsdReadU32(context);
                    effects->effectsVisible = PsdReadBool(context);
                    // Two items were used in this pass, so the counter moves once more; otherwise
                    // the loop would look for one item too many.
                    ++i;
                    break;
                }
                default:
                    status = PsdSkipDescriptorValue(context, type);
                    break;
            }
        }
        // Checked before counting, so an effect that failed to parse is not added to the total.
        if (status != kPsdOk) return status;
        if (index >= 0) {
            ++effects->effectCount;
            MarkRead(effects, static_cast<PsdEffectIndex>(index));
        }
    }
    return kPsdOk;
}

}  // namespace

// Parses into a local record and hands it to the layer after the whole block has succeeded, so an
// error leaves the layer's records as they were. The key selects the parser: lrFX means the fixed
// layout, and other keys are taken as the descriptor form.
int32_t PsdReadEffectsBlock(PsdContext* context, PsdLayer* layer, uint32_t key, int64_t /*blockEnd*/) {
    PsdEffects effects;
    const bool legacy = key == PsdFourCC("lrFX");
    const int32_t status =
        legacy ? ReadLegacyEffects(context, &effects) : ReadObjectEffects(context, &effects);
    if (status != kPsdOk) return status;
    // The two forms are filed under different kinds, so a layer carrying both keeps both. If no
    // slot is returned, the parsed effects are dropped and the result is still kPsdOk. The record
    // is moved rather than copied, as it is not used again.
    if (PsdInfoRecord* slot = PsdAddInfo(layer, legacy ? kPsdInfoLegacyEffects : kPsdInfoEffects, true))
        *slot = std::move(effects);
    return kPsdOk;
}
