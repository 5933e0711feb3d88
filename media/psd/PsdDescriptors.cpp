// Descriptor machinery shared by the fill blocks and the layer effects: keys, ids, the value skipper,
// colours, gradients, pattern references and the enumerations read from descriptors.
#include <algorithm>
#include <cstring>

#include "media/psd/PsdInternal.h"

namespace {

// Each item of a descriptor list takes at least this many bytes, which bounds counts read from the file.
constexpr int64_t kMinItemBytes = 4;

// Dividing the remaining bytes keeps the check free of overflow. With 10 bytes left, 10 / 4 allows
// a count of 2, and 3 is refused. Callers pass 32-bit counts widened to 64 bits, so a huge stored
// count stays positive and fails here rather than driving a long loop.
bool CountFits(const PsdContext* context, int64_t count) {
    return count >= 0 && count <= PsdRemaining(context) / kMinItemBytes;
}

}  // namespace

// The length counts two-byte units, so an empty string takes just its four length bytes. The
// 64-bit count keeps 2 * count from wrapping for large lengths.
void PsdSkipUnicode(PsdContext* context) {
    const int64_t count = PsdReadU32(context);
    PsdSkipTo(context, context->position + 2 * count);  // notes a skip past the end
}

// The count is cut to the whole units still left in the input before memory is reserved, so a
// corrupt length cannot ask for more than the input could fill. Zero units counted in the length
// stay in the text; nothing is trimmed.
std::u16string PsdReadUnicode(PsdContext* context) {
    const int64_t count = std::min<int64_t>(PsdReadU32(context), PsdRemaining(context) / 2);
    std::u16string text;
    text.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        text.push_back(static_cast<char16_t>(PsdReadU16(context)));
    return text;
}

// A key is a length followed by its characters, where length 0 stands for a plain four-byte code.
// Afterwards a coded key has an empty text and a text key has code 0, which is why callers can
// switch on the code and let text keys fall to their default case.
void PsdReadDescriptorKey(PsdContext* context, PsdDescriptorKey* key) {
    const uint32_t length = PsdReadU32(context);
    std::memset(key->text, 0, sizeof key->text);
    key->code = 0;
    if (length == 0) {
        key->code = PsdReadU32(context);
        return;
    }
    // Text keys longer than the area keep their first characters; the rest is passed over.
    const int32_t kept = static_cast<int32_t>(std::min<uint32_t>(length, sizeof key->text - 1));
    // At most one byte less than the array is read, so the zeroed last byte still ends the string.
    PsdRead(kept, context, key->text);
    PsdSkipTo(context, int64_t(context->position) + (int64_t(length) - kept));
}

// Ids use the same length-or-code form as keys, but a text id is skipped and comes back as 0.
// Callers therefore cannot tell one text id from another.
uint32_t PsdReadLengthId(PsdContext* context) {
    const uint32_t length = PsdReadU32(context);
    if (length == 0) return PsdReadU32(context);
    PsdSkipTo(context, int64_t(context->position) + length);
    return 0;
}

// Walks a whole object: name, class id, item count, then a key, a type and a value for each item.
// It and PsdSkipDescriptorValue call each other, each adding one to the depth, so an object inside
// an object costs two levels. The limit bounds the stack that nested input can use.
int32_t PsdSkipDescriptor(PsdContext* context, int depth) {
    if (depth > kPsdMaxDescriptorDepth) return kPsdErrShort;
    PsdSkipUnicode(context);
    PsdReadLengthId(context);
    const int64_t count = PsdReadU32(context);
    if (!CountFits(context, count)) return kPsdErrShort;
    for (int64_t i = 0; i < count; ++i) {
        // A count can pass the size check and still run out of input, since items are usually
        // larger than the minimum; this stops the loop at the end of the data.
        if (PsdAtEnd(context)) return kPsdErrShort;
        PsdDescriptorKey key;
        PsdReadDescriptorKey(context, &key);
        const int32_t status = PsdSkipDescriptorValue(context, PsdReadU32(context), depth + 1);
        if (status != kPsdOk) return status;
    }
    return kPsdOk;
}

namespace {

// A reference is a counted list of items, each starting with a four-byte form code that fixes what
// follows. The items do not contain further values, so no depth is passed in.
int32_t SkipReference(PsdContext* context) {
    const int64_t count = PsdReadU32(context);
    if (!CountFits(context, count)) return kPsdErrShort;
    for (int64_t i = 0; i < count; ++i) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        switch (PsdReadU32(context)) {
            case PsdFourCC("Clss"):
                PsdSkipUnicode(context);
                PsdReadLengthId(context);
                break;
            case PsdFourCC("Enmr"):
                PsdSkipUnicode(context);
                PsdReadLengthId(context);
                PsdReadLengthId(context);
                PsdReadLengthId(context);
                break;
            case PsdFourCC("Idnt"):
            case PsdFourCC("indx"):
                PsdSkip(4, context);
                break;
            case PsdFourCC("name"):
                PsdSkipUnicode(context);
                break;
            case PsdFourCC("prop"):
                PsdSkipUnicode(context);
                PsdReadLengthId(context);
                PsdReadLengthId(context);
                break;
            case PsdFourCC("rele"):
                PsdSkipUnicode(context);
                PsdReadLengthId(context);
                PsdSkip(4, context);
                break;
            default:
                break;
        }
    }
    return kPsdOk;
}

}  // namespace

// The position must stand just after the type code. Leaf types move past a fixed or stated size
// and return kPsdOk, while objects, lists and references can also report a bad count, a truncated
// body or too much nesting.
int32_t PsdSkipDescriptorValue(PsdContext* context, uint32_t osType, int depth) {
    if (depth > kPsdMaxDescriptorDepth) return kPsdErrShort;
    switch (osType) {
        case PsdFourCC("bool"):
            PsdSkip(1, context);
            return kPsdOk;
        case PsdFourCC("doub"):
        case PsdFourCC("comp"):
            PsdSkip(8, context);
            return kPsdOk;
        case PsdFourCC("UnFl"): {
            // A unit and a list of doubles.
            PsdSkip(4, context);
            // Three doubles, for example, take 4 bytes of unit, 4 of count and 24 of data. The
            // count is held in 64 bits so that eight times the largest stored value does not wrap.
            const int64_t count = PsdReadU32(context);
            PsdSkipTo(context, context->position + 8 * count);
            return kPsdOk;
        }
        case PsdFourCC("long"):
            PsdSkip(4, context);
            return kPsdOk;
        case PsdFourCC("enum"):
            PsdReadLengthId(context);
            PsdReadLengthId(context);
            return kPsdOk;
        case PsdFourCC("UntF"):
            // Four bytes of unit code and an eight-byte double.
            PsdSkip(12, context);
            return kPsdOk;
        case PsdFourCC("TEXT"):
            PsdSkipUnicode(context);
            return kPsdOk;
        case PsdFourCC("alis"):
        case PsdFourCC("tdta"):
        case PsdFourCC("Pth "): {
            const uint32_t length = PsdReadU32(context);
            PsdSkipTo(context, int64_t(context->position) + length);
            return kPsdOk;
        }
        case PsdFourCC("type"):
        case PsdFourCC("GlbC"):
            PsdSkipUnicode(context);
            PsdReadLengthId(context);
            return kPsdOk;
        // The value is a complete descriptor without a key of its own, so it goes back through the
        // object walker one level deeper.
        case PsdFourCC("Objc"):
        case PsdFourCC("GlbO"):
            return PsdSkipDescriptor(context, depth + 1);
        // List items carry no keys: each is a type code followed by its value, and the four-byte
        // type code is what makes the minimum item size hold here.
        case PsdFourCC("VlLs"): {
            const int64_t count = PsdReadU32(context);
            if (!CountFits(context, count)) return kPsdErrShort;
            for (int64_t i = 0; i < count; ++i) {
                if (PsdAtEnd(context)) return kPsdErrShort;
                const int32_t status = PsdSkipDescriptorValue(context, PsdReadU32(context), depth + 1);
                if (status != kPsdOk) return status;
            }
            return kPsdOk;
        }
        case PsdFourCC("obj "):
            return SkipReference(context);
        default:
            return kPsdOk;
    }
}

namespace {

uint32_t ClampedByte(double value) {
    // The negated comparison also sends NaN to 0. Both limits are tested before the cast because
    // converting an out-of-range double to an integer is undefined. Fractions are dropped, so
    // 127.5 becomes 127.
    if (!(value > 0)) return 0;
    return value >= 255 ? 255 : static_cast<uint32_t>(value);
}

// The arguments must already lie in 0..255, since a larger one would spill into the neighbouring
// channel. Red 255, green 128 and blue 0 give 0xFFFF8000.
uint32_t OpaqueRgb(uint32_t red, uint32_t green, uint32_t blue) {
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// The components of a colour object by their keys (percentages, degrees or 0..255 levels as stored).
struct DescriptorColor {
    // Stays 0 when the class is given as text, which leads ToArgb to its default colour.
    uint32_t classId = 0;
    double red = 0, green = 0, blue = 0;
    double grey = 0;
    double cyan = 0, magenta = 0, yellow = 0, black = 0;
    double lightness = 0, a = 0, b = 0;

    uint32_t ToArgb() const {
        switch (classId) {
            case PsdFourCC("RGBC"):
                return OpaqueRgb(uint32_t(PsdDoubleToInt(red) & 0xFF), uint32_t(PsdDoubleToInt(green) & 0xFF),
                                 uint32_t(PsdDoubleToInt(blue) & 0xFF));
            case PsdFourCC("Grsc"): {
                // Grey is stated as a percentage of ink: 0 is white.
                const uint32_t level = ClampedByte(255 * (1 - grey / 100));
                return OpaqueRgb(level, level, level);
            }
            case PsdFourCC("CMYC"): {
                const double k = black / 100;
                // Black ink is laid over what the colour ink leaves: cyan 50 with black 50 covers
                // 0.5 * 0.5 + 0.5 = 0.75, so red becomes 255 * 0.25 = 63.75, cut to 63.
                const auto ink = [&](double x) { return ClampedByte(255 * (1 - (x / 100 * (1 - k) + k))); };
                return OpaqueRgb(ink(cyan), ink(magenta), ink(yellow));
            }
            case PsdFourCC("LbCl"):
                return PsdLabToArgb(PsdDoubleToInt(lightness), PsdDoubleToInt(a), PsdDoubleToInt(b), 255);
            default:
                // White with zero alpha marks a colour class that is not handled; the handled RGB,
                // grey and CMYK cases return full alpha.
                return 0x00FFFFFF;
        }
    }

    // Maps a component key to the member that receives it, or null for other keys, including text
    // keys with code 0. The pointer refers into this object and must not outlive it. Components of
    // different colour models have separate members, so the class need not be checked while
    // reading.
    double* Slot(uint32_t key) {
        switch (key) {
            case PsdFourCC("Rd  "):
                return &red;
            case PsdFourCC("Grn "):
                return &green;
            case PsdFourCC("Bl  "):
                return &blue;
            case PsdFourCC("Gry "):
                return &grey;
            case PsdFourCC("Cyn "):
                return &cyan;
            case PsdFourCC("Mgnt"):
                return &magenta;
            case PsdFourCC("Ylw "):
                return &yellow;
            case PsdFourCC("Blck"):
                return &black;
            case PsdFourCC("Lmnc"):
                return &lightness;
            case PsdFourCC("A   "):
                return &a;
            case PsdFourCC("B   "):
                return &b;
            default:
                return nullptr;
        }
    }
};

}  // namespace

// There is no status to return. An impossible count gives transparent white, and input that ends
// early gives a colour made from the components read so far, with the others left at 0.
uint32_t PsdReadDescriptorRgb(PsdContext* context) {
    // The colour object's class says which components follow: RGB, grey, CMYK or Lab, as the document's
    // colour mode chose when it was saved. Each item is read by its key, in whatever order it comes.
    PsdSkipUnicode(context);
    DescriptorColor color;
    color.classId = PsdReadLengthId(context);
    const int64_t count = PsdReadU32(context);
    if (!CountFits(context, count)) return 0x00FFFFFF;
    for (int64_t i = 0; i < count; ++i) {
        if (PsdAtEnd(context)) break;
        PsdDescriptorKey key;
        PsdReadDescriptorKey(context, &key);
        const uint32_t osType = PsdReadU32(context);
        double* slot = color.Slot(key.code);
        if (slot && osType == PsdFourCC("doub")) {
            *slot = PsdReadDouble(context);
        } else if (slot && osType == PsdFourCC("UntF")) {
            // The unit is passed over; the number is taken as stored, in line with the scales
            // ToArgb expects.
            PsdReadU32(context);
            *slot = PsdReadDouble(context);
        } else if (slot && osType == PsdFourCC("long")) {
            *slot = static_cast<int32_t>(PsdReadU32(context));
        } else if (PsdSkipDescriptorValue(context, osType) != kPsdOk) {
            // A value that cannot be skipped leaves the position unknown, so reading stops here
            // and the colour is built from what was gathered.
            break;
        }
    }
    return color.ToArgb();
}

// The items may come in any order, but the inside of a stop is read by position, not by key. A
// failure part way leaves the gradient partly filled, so callers should use it only when kPsdOk
// comes back.
int32_t PsdReadGradientObject(PsdContext* context, PsdGradient* gradient) {
    PsdSkipUnicode(context);
    // The class id is taken as two words, a zero length and a four-byte code, so a class given as
    // text would not fit this layout.
    PsdReadU32(context);
    PsdReadU32(context);
    const int64_t count = PsdReadU32(context);
    if (!CountFits(context, count)) return kPsdErrShort;
    for (int64_t i = 0; i < count; ++i) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        PsdDescriptorKey key;
        PsdReadDescriptorKey(context, &key);
        const uint32_t osType = PsdReadU32(context);
        switch (key.code) {
            case PsdFourCC("Clrs"): {
                const int64_t stops = PsdReadU32(context);
                if (!CountFits(context, stops)) return kPsdErrShort;
                // A repeated list replaces the earlier stops instead of adding to them.
                gradient->colorStops.clear();
                for (int64_t s = 0; s < stops && !PsdAtEnd(context); ++s) {
                    PsdColorStop& stop = gradient->colorStops.emplace_back();
                    // Passes the type code of the list item, whose object body starts with the
                    // name skipped next.
                    PsdReadU32(context);
                    PsdSkipUnicode(context);
                    // The six words are the class id as length and code, the item count, the
                    // colour's key as length and code, and its type. That leaves the position at
                    // the name with which the colour object begins.
                    for (int k = 0; k < 6; ++k)
                        PsdReadU32(context);
                    stop.color = PsdReadDescriptorRgb(context);
                    // Now come the key of the stop's type (two words), its value type, the
                    // enumeration's type id (two words) and the length of the enum id, so the next
                    // word read is the id itself.
                    for (int k = 0; k < 6; ++k)
                        PsdReadU32(context);
                    switch (PsdReadU32(context)) {
                        case PsdFourCC("BckC"):
                            stop.type = 1;
                            break;
                        case PsdFourCC("UsrS"):
                            stop.type = 2;
                            break;
                        default:
                            stop.type = 0;
                            break;
                    }
                    // Two words of key and one of value type precede the location, and the same
                    // three precede the midpoint below.
                    for (int k = 0; k < 3; ++k)
                        PsdReadU32(context);
                    stop.location = static_cast<int32_t>(PsdReadU32(context));
                    for (int k = 0; k < 3; ++k)
                        PsdReadU32(context);
                    stop.midpoint = static_cast<int32_t>(PsdReadU32(context));
                }
                break;
            }
            case PsdFourCC("GrdF"):
                // An enumeration is a type id and an enum id, each a length and a code; the four
                // words are passed over.
                for (int k = 0; k < 4; ++k)
                    PsdReadU32(context);
                break;
            case PsdFourCC("Intr"):
                gradient->interpolation = PsdDoubleToInt(PsdReadDouble(context));
                break;
            case PsdFourCC("Nm  "):
                gradient->name = PsdReadUnicode(context);
                break;
            case PsdFourCC("Trns"): {
                const int64_t stops = PsdReadU32(context);
                if (!CountFits(context, stops)) return kPsdErrShort;
                gradient->transparencyStops.clear();
                for (int64_t s = 0; s < stops && !PsdAtEnd(context); ++s) {
                    PsdTransparencyStop& stop = gradient->transparencyStops.emplace_back();
                    PsdReadU32(context);
                    PsdSkipUnicode(context);
                    // One word more than for a colour stop: after the class id, count, key and
                    // value type comes the unit of the opacity.
                    for (int k = 0; k < 7; ++k)
                        PsdReadU32(context);
                    // Kept in the stored unit, unlike ReadOpacity in the effects, which scales to
                    // 0..255.
                    stop.opacity = static_cast<int16_t>(PsdDoubleToInt(PsdReadDouble(context)));
                    for (int k = 0; k < 3; ++k)
                        PsdReadU32(context);
                    stop.location = static_cast<int32_t>(PsdReadU32(context));
                    for (int k = 0; k < 3; ++k)
                        PsdReadU32(context);
                    stop.midpoint = static_cast<int32_t>(PsdReadU32(context));
                }
                break;
            }
            default: {
                const int32_t status = PsdSkipDescriptorValue(context, osType);
                if (status != kPsdOk) return status;
                break;
            }
        }
    }
    return kPsdOk;
}

// Uses the same header as a gradient object, then picks out the identifier and the name by key and
// skips other items by their type.
int32_t PsdReadPatternRef(PsdContext* context, PsdPatternRef* pattern) {
    PsdSkipUnicode(context);
    PsdReadU32(context);
    PsdReadU32(context);
    const int64_t count = PsdReadU32(context);
    if (!CountFits(context, count)) return kPsdErrShort;
    for (int64_t i = 0; i < count; ++i) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        PsdDescriptorKey key;
        PsdReadDescriptorKey(context, &key);
        const uint32_t osType = PsdReadU32(context);
        if (key.code == PsdFourCC("Idnt")) {
            const int64_t characters = std::min<int64_t>(PsdReadU32(context), PsdRemaining(context) / 2);
            std::memset(pattern->identifier, 0, sizeof pattern->identifier);
            for (int64_t c = 0; c < characters; ++c) {
                // Characters are stored high byte first; the high byte is dropped and the low one
                // kept.
                PsdReadU8(context);
                const char narrow = static_cast<char>(PsdReadU8(context));
                // Characters past the 256th are still consumed, so the next item starts at the
                // right place. The limit must not exceed the size of the identifier array.
                if (c < 256) pattern->identifier[c] = narrow;
            }
        } else if (key.code == PsdFourCC("Nm  ")) {
            pattern->name = PsdReadUnicode(context);
        } else {
            const int32_t status = PsdSkipDescriptorValue(context, osType);
            if (status != kPsdOk) return status;
        }
    }
    return kPsdOk;
}

// The caller must already have passed the enumeration's type id. The first word here is the length
// of the enum id and the second its code; ids outside the list give 0.
int32_t PsdReadGradientTypeEnum(PsdContext* context) {
    PsdReadU32(context);
    switch (PsdReadU32(context)) {
        case PsdFourCC("Rdl "):
            return 1;
        case PsdFourCC("Angl"):
            return 2;
        case PsdFourCC("Rflc"):
            return 3;
        case PsdFourCC("Dmnd"):
            return 4;
        default:
            return 0;
    }
}

// The enumeration's type id must already be read. A mode comes either as a four-byte id or as a
// text name, and the two tables are kept apart for that reason; an unlisted mode gives 0.
int32_t PsdReadDescriptorBlendMode(PsdContext* context) {
    const uint32_t length = PsdReadU32(context);
    if (length == 0) {
        static constexpr struct {
            char id[5];
            int32_t code;
        } kIds[] = {{"Dslv", 1},  {"Drkn", 2},  {"Mltp", 3},  {"CBrn", 4},  {"Lghn", 6},  {"Scrn", 7},
                    {"CDdg", 8},  {"Ovrl", 10}, {"SftL", 11}, {"HrdL", 12}, {"Dfrn", 17}, {"Xclu", 18},
                    {"Hue ", 19}, {"Strt", 20}, {"Clr ", 21}, {"Lmns", 22}};
        const uint32_t id = PsdReadU32(context);
        for (const auto& entry : kIds) {
            if (PsdFourCC(entry.id) == id) return entry.code;
        }
        return 0;
    }
    // These names fill the codes missing from the id table, 5, 9 and 13 to 16, so the two together
    // cover 1 to 22 without overlap.
    static constexpr struct {
        const char* text;
        int32_t code;
    } kTexts[] = {{"linearBurn", 5},   {"linearDodge", 9}, {"vividLight", 13},
                  {"linearLight", 14}, {"pinLight", 15},   {"hardMix", 16}};
    char text[16] = {};
    const int32_t kept = static_cast<int32_t>(std::min<uint32_t>(length, sizeof text - 1));
    PsdRead(kept, context, text);
    PsdSkipTo(context, int64_t(context->position) + (int64_t(length) - kept));
    // A name cut to fit the buffer cannot be one of the listed names, the longest of which has 11
    // characters. A name of 20 characters keeps 15 and ends here, with the position already past
    // all 20.
    if (static_cast<uint32_t>(kept) != length) return 0;
    for (const auto& entry : kTexts) {
        if (std::strcmp(entry.text, text) == 0) return entry.code;
    }
    return 0;
}
