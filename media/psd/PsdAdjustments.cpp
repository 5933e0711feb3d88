// Adjustment, fill and type-tool blocks of a layer record, decoded into records attached to the layer. The
// reader applies none of them; it only keeps their settings.
#include <algorithm>
#include <cstring>

#include "media/psd/PsdInternal.h"

namespace {

// The first versions of these blocks with the layout read here. Later writers raise the version while
// keeping the layout (anything they append is passed over with the rest of the block).
constexpr uint16_t kLevelsVersion = 2;
constexpr uint16_t kLevelsExtraVersion = 3;
constexpr uint16_t kPhotoFilterVersion = 3;  // XYZ colour; version 2 holds a colour structure instead
constexpr uint16_t kPhotoFilterColorVersion = 2;
constexpr uint16_t kGradientMapVersion = 1;
constexpr uint16_t kGradientMapMethodVersion = 3;  // adds the interpolation method before the name

// Reads 16 bits and takes them as signed, so 0xFFFF becomes -1.
int16_t S16(PsdContext* context) {
    return static_cast<int16_t>(PsdReadU16(context));
}
int32_t S32(PsdContext* context) {
    return static_cast<int32_t>(PsdReadU32(context));
}

// How many records of `bytes` each can lie between the position and the block's end.
int64_t Fitting(const PsdContext* context, int64_t blockEnd, int64_t count, int64_t bytes) {
    // An end beyond the file does not count as room. With 50 bytes left and records of 20, a
    // declared count of 9 becomes 2; a negative count or no room gives 0. Arrays are sized through
    // this, so a false count in the file cannot cause a huge allocation.
    const int64_t room = std::min<int64_t>(blockEnd, context->fileSize) - context->position;
    return std::max<int64_t>(0, std::min(count, room / bytes));
}

// When the layer's list is full, PsdAddInfo returns null and the record is dropped; the block
// still counts as read.
template <class Record>
void Attach(PsdLayer* layer, int32_t kind, Record&& record) {
    if (PsdInfoRecord* slot = PsdAddInfo(layer, kind, true)) *slot = std::forward<Record>(record);
}

// Marks the layer as an adjustment layer of this type. The fill readers set only the type and the
// type-tool reader sets neither, so they do not call this.
void SetAdjustment(PsdLayer* layer, int32_t type) {
    layer->type = type;
    layer->adjustment = 1;
}

// Takes 10 bytes, the record size ReadLevels passes to Fitting. Gamma is stored in hundredths: 120
// becomes 1.2.
void ReadLevelRecord(PsdContext* context, PsdLevelRecord* record) {
    record->inputFloor = S16(context);
    record->inputCeiling = S16(context);
    record->outputFloor = S16(context);
    record->outputCeiling = S16(context);
    record->gamma = S16(context) / 100.0f;
}

// Reads a fixed set of records and then an optional "Lvls" part with more of them. The layer is
// changed only after the final length check, so a refused block leaves it as it was.
int32_t ReadLevels(PsdContext* context, PsdLayer* layer, int64_t start, int64_t blockEnd) {
    const int64_t length = blockEnd - start;
    if (PsdReadU16(context) < kLevelsVersion) return kPsdErrLevelsVersion;
    PsdLevels levels;
    for (PsdLevelRecord& record : levels.records)
        ReadLevelRecord(context, &record);
    // Up to 4 bytes left over are taken as padding; only more than that can hold the extra part.
    if (context->position - start < length - 4) {
        if (PsdReadU32(context) != PsdFourCC("Lvls")) return kPsdErrLevelsKey;
        if (PsdReadU16(context) < kLevelsExtraVersion) return kPsdErrLevelsExtraVersion;
        levels.totalCount = S16(context);
        // The total includes the 29 records that are not repeated here, so a total of 33 means 4
        // extra ones, and a total of 29 or less means none.
        const int64_t extra = Fitting(context, blockEnd, int64_t(levels.totalCount) - 29, 10);
        levels.extra.resize(static_cast<size_t>(extra));
        for (PsdLevelRecord& record : levels.extra)
            ReadLevelRecord(context, &record);
    }
    // Writers pad the block to a multiple of 4 bytes; anything else left over is a damaged block.
    const int64_t read = context->position - start;
    // With 630 bytes read, lengths of 630 and 632 pass and 631 fails.
    if (length != read && length != ((read + 3) & ~int64_t{3})) return kPsdErrLevelsLength;
    Attach(layer, kPsdInfoLevels, std::move(levels));
    SetAdjustment(layer, kPsdLayerLevels);
    return kPsdOk;
}

// The block can hold its curves twice: first a list selected by channel bits, then a "Crv " part
// that names each channel. The second copy is compared with the first, and only matching copies,
// or a block without the second part, mark the layer as an adjustment.
int32_t ReadCurves(PsdContext* context, PsdLayer* layer, int64_t start, int64_t blockEnd) {
    const int64_t length = blockEnd - start;
    // One byte stands before the version.
    PsdSkip(1, context);
    const uint16_t version = PsdReadU16(context);
    if (version != 1 && version != 4) return kPsdErrCurvesVersion;
    const uint32_t channelBits = PsdReadU32(context);
    PsdCurves curves;
    // Curves follow in ascending bit order with no channel number of their own: bits 0x5 mean one
    // curve for channel 0, then one for channel 2.
    for (int bit = 0; bit < 32; ++bit) {
        if (!(channelBits & (1u << bit))) continue;
        PsdCurve& curve = curves.curves.emplace_back();
        curve.channel = static_cast<int16_t>(bit);
        // The count is read before Fitting runs, so the room is measured from the first point. A
        // point takes 4 bytes.
        const int64_t points = Fitting(context, blockEnd, PsdReadU16(context), 4);
        curve.pointCount = static_cast<int16_t>(std::min<int64_t>(points, kPsdMaxCurvePoints));
        // Points beyond the array's limit are still read, so that the position reaches the next
        // curve, but they are not stored.
        for (int64_t p = 0; p < points; ++p) {
            // The file holds the output before the input; the two declarators are evaluated in
            // this order, which keeps the reads in step with it.
            const int16_t output = S16(context), input = S16(context);
            if (p < kPsdMaxCurvePoints) {
                curve.output[p] = output;
                curve.input[p] = input;
            }
        }
    }
    bool matches = true;
    if (context->position - start < length - 4) {
        if (PsdReadU32(context) != PsdFourCC("Crv ")) return kPsdErrCurvesKey;
        if (PsdReadU16(context) != 4) return kPsdErrCurvesExtraVersion;
        const uint32_t count = PsdReadU32(context);
        // A different number of curves ends the comparison before any of them is read.
        matches = count == curves.curves.size();
        for (size_t i = 0; matches && i < curves.curves.size(); ++i) {
            PsdCurve& curve = curves.curves[i];
            // The channel number given here replaces the bit number stored above.
            curve.channel = S16(context);
            const int16_t points = S16(context);
            // The stored count may have been cut to the room or to the array limit. Requiring
            // equal counts also keeps the comparison below inside the arrays.
            if (points != curve.pointCount) {
                matches = false;
                break;
            }
            for (int p = 0; p < points && matches; ++p) {
                const int16_t output = S16(context), input = S16(context);
                matches = output == curve.output[p] && input == curve.input[p];
            }
        }
    }
    // Curves that do not match are still attached and still set the type; only the adjustment mark
    // is left out.
    Attach(layer, kPsdInfoCurves, std::move(curves));
    layer->type = kPsdLayerCurves;
    if (matches) layer->adjustment = 1;
    return kPsdOk;
}

// Accepts version 2 only. The values have fixed places, so no count or block end is needed.
int32_t ReadHue(PsdContext* context, PsdLayer* layer) {
    if (PsdReadU16(context) != 2) return kPsdErrHueVersion;
    PsdHueSaturation hue;
    hue.colorize = PsdReadU8(context);
    // A single byte after the colorize flag is passed over to reach the 16-bit values.
    PsdSkip(1, context);
    for (int16_t& v : hue.colorization)
        v = S16(context);
    for (int16_t& v : hue.master)
        v = S16(context);
    // Each of the six ranges is stored with its own settings directly after it, so the two inner
    // loops must stay together in one pass.
    for (int range = 0; range < 6; ++range) {
        for (int16_t& v : hue.ranges[range])
            v = S16(context);
        for (int16_t& v : hue.settings[range])
            v = S16(context);
    }
    Attach(layer, kPsdInfoHue, std::move(hue));
    SetAdjustment(layer, kPsdLayerHue);
    return kPsdOk;
}

int32_t ReadSelective(PsdContext* context, PsdLayer* layer) {
    if (PsdReadU16(context) != 1) return kPsdErrSelectiveVersion;
    PsdSelectiveColor selective;
    selective.method = S16(context);
    // The file goes plate by plate, with the four inks of each together, 80 bytes in all; the
    // record keeps one array for each ink, indexed by plate.
    for (int plate = 0; plate < 10; ++plate) {
        selective.cyan[plate] = S16(context);
        selective.magenta[plate] = S16(context);
        selective.yellow[plate] = S16(context);
        selective.black[plate] = S16(context);
    }
    Attach(layer, kPsdInfoSelective, std::move(selective));
    SetAdjustment(layer, kPsdLayerSelective);
    return kPsdOk;
}

int32_t ReadMixer(PsdContext* context, PsdLayer* layer) {
    if (PsdReadU16(context) != 1) return kPsdErrMixerVersion;
    PsdChannelMixer mixer;
    // The flag takes 16 bits in the file and only its low byte is kept.
    mixer.monochrome = static_cast<uint8_t>(PsdReadU16(context));
    // Four outputs of five values are read whatever the monochrome flag says, 40 bytes in all.
    for (int output = 0; output < 4; ++output) {
        mixer.red[output] = S16(context);
        mixer.green[output] = S16(context);
        mixer.blue[output] = S16(context);
        mixer.black[output] = S16(context);
        mixer.constant[output] = S16(context);
    }
    Attach(layer, kPsdInfoMixer, std::move(mixer));
    SetAdjustment(layer, kPsdLayerMixer);
    return kPsdOk;
}

// Two layouts share the density and the luminosity flag at the end; only the colour before them
// depends on the version.
int32_t ReadPhotoFilter(PsdContext* context, PsdLayer* layer) {
    const uint16_t version = PsdReadU16(context);
    if (version < kPhotoFilterColorVersion) return kPsdErrPhotoFilterVersion;
    PsdPhotoFilter filter;
    filter.version = version;
    // Only version 2 gets here, as lower ones were refused above.
    if (version < kPhotoFilterVersion) {
        filter.argb = PsdReadColor(context);  // a colour structure instead of the XYZ values
    } else {
        // Drops the low 8 bits of each value: 0x00012C00 becomes 0x12C, which is 300. The shift is
        // done unsigned, so the result is not negative.
        for (int32_t& c : filter.color)
            c = static_cast<int32_t>(PsdReadU32(context) >> 8);
    }
    filter.density = S32(context);
    filter.preserveLuminosity = PsdReadBool(context);
    PsdSkip(1, context);
    Attach(layer, kPsdInfoPhotoFilter, std::move(filter));
    SetAdjustment(layer, kPsdLayerPhotoFilter);
    return kPsdOk;
}

// Reads four 16-bit components, whatever the model, and keeps the high byte of each as a signed
// number: 0x6400 becomes 100. All four must be read to leave the position at the next field.
uint32_t ReadModelColor(PsdContext* context, int32_t model) {
    int32_t c[4];
    for (int32_t& component : c)
        component = static_cast<int8_t>(PsdReadU16(context) >> 8);
    return PsdColorToArgb(model, c);
}

// Reads the name, the two lists of stops and then an optional group of further settings. Fields
// that a block does not carry keep the defaults of the record.
int32_t ReadGradientMap(PsdContext* context, PsdLayer* layer, int64_t blockEnd) {
    const uint16_t version = PsdReadU16(context);
    if (version < kGradientMapVersion) return kPsdErrGradientMapVersion;
    PsdGradientMap map;
    map.reverse = PsdReadU8(context);
    map.dither = PsdReadU8(context);
    if (version >= kGradientMapMethodVersion) map.method = PsdReadU32(context);
    map.name = PsdReadUnicode(context);
    // A colour stop takes 20 bytes: 4 for the location, 4 for the midpoint, 10 for the colour and
    // 2 that are skipped.
    map.colorStops.resize(static_cast<size_t>(Fitting(context, blockEnd, PsdReadU16(context), 20)));
    for (PsdColorStop& stop : map.colorStops) {
        stop.location = S32(context);
        stop.midpoint = S32(context);
        stop.color = PsdReadColor(context);
        PsdSkip(2, context);
        // The type is not taken from the file; each stop gets the same one.
        stop.type = 2;
    }
    // A transparency stop takes 10 bytes: two 32-bit values and a 16-bit opacity.
    map.transparencyStops.resize(static_cast<size_t>(Fitting(context, blockEnd, PsdReadU16(context), 10)));
    for (PsdTransparencyStop& stop : map.transparencyStops) {
        stop.location = S32(context);
        stop.midpoint = S32(context);
        stop.opacity = S16(context);
    }
    map.expansionCount = S16(context);
    // A count of zero or less means that none of the settings below are read.
    if (map.expansionCount > 0) {
        map.interpolation = S16(context);
        map.length = S16(context);
        // The fields below add up to exactly 32 bytes: 16 up to the colour model and 8 for each of
        // the two colours. A shorter stated length means they are not read.
        if (map.length >= 32) {
            map.mode = S16(context);
            map.randomSeed = S32(context);
            map.showTransparency = S16(context);
            map.useVectorColor = S16(context);
            map.roughness = S32(context);
            map.colorModel = S16(context);
            // The model has to be read before the colours, as it decides how their components are
            // converted; the minimum comes first in the file.
            map.minColor = ReadModelColor(context, map.colorModel);
            map.maxColor = ReadModelColor(context, map.colorModel);
        }
    }
    PsdSkip(2, context);
    Attach(layer, kPsdInfoGradientMap, std::move(map));
    SetAdjustment(layer, kPsdLayerGradientMap);
    return kPsdOk;
}

// The length byte is at most 255, so the text fits the 256-byte area and the last byte of the area
// is not written.
void ReadPascalInto(PsdContext* context, char (&area)[256]) {
    const uint8_t length = PsdReadU8(context);
    PsdRead(length, context, area);
}

// Reads faces, styles and lines in file order, each list with its own count. The sizes given to
// Fitting are the smallest a record can have, so they limit the allocation without refusing a
// valid list.
int32_t ReadTypeTool(PsdContext* context, PsdLayer* layer, int64_t blockEnd) {
    PsdTypeTool type;
    for (double& value : type.transform)
        value = PsdReadDouble(context);
    // A face takes at least 15 bytes: 6 for mark and type, 3 length bytes of empty names, 2 for
    // the script and 4 for the vector's count.
    type.faces.resize(static_cast<size_t>(Fitting(context, blockEnd, PsdReadU16(context), 15)));
    for (PsdTypeFace& face : type.faces) {
        face.mark = S16(context);
        face.fontType = S32(context);
        ReadPascalInto(context, face.fontName);
        ReadPascalInto(context, face.familyName);
        ReadPascalInto(context, face.styleName);
        face.script = S16(context);
        // The count is a full 32-bit number from the file, so it too is limited to the 4-byte
        // values that can still follow.
        face.designVector.resize(static_cast<size_t>(Fitting(context, blockEnd, PsdReadU32(context), 4)));
        for (int32_t& value : face.designVector)
            value = S32(context);
    }
    // A style takes 27 bytes: two 16-bit marks, five 32-bit values, two flags and the skipped byte
    // between them.
    type.styles.resize(static_cast<size_t>(Fitting(context, blockEnd, PsdReadU16(context), 27)));
    for (PsdTypeStyle& style : type.styles) {
        style.mark = S16(context);
        style.faceMark = S16(context);
        style.size = S32(context);
        style.tracking = S32(context);
        style.kerning = S32(context);
        style.leading = S32(context);
        style.baseShift = S32(context);
        style.autoKern = PsdReadBool(context);
        PsdSkip(1, context);
        style.rotate = PsdReadBool(context);
    }
    type.type = S16(context);
    type.scaling = S32(context);
    type.characterCount = S32(context);
    type.horizontalPlacement = S32(context);
    type.verticalPlacement = S32(context);
    type.selectionStart = S32(context);
    type.selectionEnd = S32(context);
    // A line takes 12 bytes: one 32-bit count and four 16-bit values.
    type.lines.resize(static_cast<size_t>(Fitting(context, blockEnd, PsdReadU16(context), 12)));
    for (PsdTypeLine& line : type.lines) {
        line.characterCount = S32(context);
        line.orientation = S16(context);
        line.alignment = S16(context);
        line.actualCharacter = S16(context);
        line.style = S16(context);
    }
    type.color = PsdReadColor(context);
    type.antiAlias = PsdReadBool(context);
    // Only the record is attached; the layer's type and adjustment mark stay as they are.
    Attach(layer, kPsdInfoTypeTool, std::move(type));
    return kPsdOk;
}

// Expects a descriptor in one fixed order and reads it by position, unlike the gradient and
// pattern fills, which look at the key of each item.
int32_t ReadSolidColor(PsdContext* context, PsdLayer* layer) {
    if (PsdReadU32(context) != 16) return kPsdErrSolidColorVersion;
    PsdSkipUnicode(context);
    PsdSolidColor solid;
    // This value is read only to move past it; the class id is taken from the 4 bytes after it.
    PsdReadU32(context);
    solid.classId = S32(context);
    for (int i = 0; i < 4; ++i)
        PsdReadU32(context);  // item count, key length, key, type
    solid.color = PsdReadDescriptorRgb(context);
    // A fill sets the layer's type but not its adjustment mark.
    Attach(layer, kPsdInfoSolidColor, std::move(solid));
    layer->type = kPsdLayerSolidColor;
    return kPsdOk;
}

// The class id of a fill descriptor: the 4-byte id after a zero length, else skipped text.
int32_t ReadFillClassId(PsdContext* context) {
    return static_cast<int32_t>(PsdReadLengthId(context));
}

// Reads a descriptor as a list of items, each a key, a value type and a value. Known keys may come
// in any order; fields whose keys are missing keep their defaults.
int32_t ReadGradientFill(PsdContext* context, PsdLayer* layer) {
    if (PsdReadU32(context) != 16) return kPsdErrGradientFillVersion;
    PsdSkipUnicode(context);
    PsdGradientFill fill;
    fill.classId = ReadFillClassId(context);
    const int64_t count = PsdReadU32(context);
    for (int64_t i = 0; i < count; ++i) {
        // The count comes from the file and can be as high as 4294967295, so the end of the data
        // must stop the loop as well.
        if (PsdAtEnd(context)) return kPsdErrShort;
        PsdDescriptorKey key;
        PsdReadDescriptorKey(context, &key);
        // The value type stands between key and value and so is read for every item, though only
        // the default case uses it.
        const uint32_t osType = PsdReadU32(context);
        int32_t status = kPsdOk;
        switch (key.code) {
            case PsdFourCC("Algn"):
                fill.align = PsdReadU8(context);
                break;
            case PsdFourCC("Angl"):
                // Passes over the 4 bytes before the number; the angle's 8 bytes are then kept as
                // they are rather than converted to a double.
                PsdReadU32(context);
                PsdRead(8, context, fill.angle);
                break;
            case PsdFourCC("Dthr"):
                fill.dither = PsdReadBool(context);
                break;
            case PsdFourCC("Grad"):
                status = PsdReadGradientObject(context, &fill.gradient);
                break;
            case PsdFourCC("Rvrs"):
                fill.reverse = PsdReadU8(context);
                break;
            case PsdFourCC("Scl "):
                // Here too 4 bytes precede the number, which is stored as an integer.
                PsdReadU32(context);
                fill.scale = PsdDoubleToInt(PsdReadDouble(context));
                break;
            case PsdFourCC("Type"):
                // Two 32-bit values come before the enum value that gives the gradient type.
                PsdReadU32(context);
                PsdReadU32(context);
                fill.type = PsdReadGradientTypeEnum(context);
                break;
            default:
                // An unknown value must be skipped by its type, or the next key would be read from
                // the middle of it.
                status = PsdSkipDescriptorValue(context, osType);
                break;
        }
        // Leaving here drops the partly filled record, and the layer stays unchanged.
        if (status != kPsdOk) return status;
    }
    Attach(layer, kPsdInfoGradientFill, std::move(fill));
    layer->type = kPsdLayerGradientFill;
    return kPsdOk;
}

// Goes through its items as ReadGradientFill does, but keeps only the pattern reference and the
// scale. An item that cannot be read ends the block before anything is attached.
int32_t ReadPatternFill(PsdContext* context, PsdLayer* layer) {
    if (PsdReadU32(context) != 16) return kPsdErrPatternFillVersion;
    PsdSkipUnicode(context);
    PsdPatternFill fill;
    fill.classId = ReadFillClassId(context);
    const int64_t count = PsdReadU32(context);
    for (int64_t i = 0; i < count; ++i) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        PsdDescriptorKey key;
        PsdReadDescriptorKey(context, &key);
        const uint32_t osType = PsdReadU32(context);
        int32_t status = kPsdOk;
        if (key.code == PsdFourCC("Ptrn")) {
            status = PsdReadPatternRef(context, &fill.pattern);
        } else if (key.code == PsdFourCC("Scl ")) {
            // Passes over the 4 bytes in front of the scale's double.
            PsdReadU32(context);
            fill.scale = PsdDoubleToInt(PsdReadDouble(context));
        } else {
            status = PsdSkipDescriptorValue(context, osType);
        }
        if (status != kPsdOk) return status;
    }
    Attach(layer, kPsdInfoPatternFill, std::move(fill));
    layer->type = kPsdLayerPatternFill;
    return kPsdOk;
}

}  // namespace

// Null means either that the list is full and nothing was added, or that an entry was added
// without a record because none was asked for. The entry owns the record on the heap, so the
// returned pointer does not depend on where the entry itself is stored.
PsdInfoRecord* PsdAddInfo(PsdLayer* layer, int32_t kind, bool withRecord) {
    if (static_cast<int>(layer->info.size()) >= kPsdMaxInfoEntries) return nullptr;
    PsdInfoEntry& entry = layer->info.emplace_back();
    entry.kind = kind;
    if (withRecord) entry.record = std::make_unique<PsdInfoRecord>();
    return entry.record.get();
}

// Lists the same 15 keys that PsdReadAdjustmentBlock handles. A new key has to go into both: one
// added only here would reach the default case there and be accepted without being read.
bool PsdIsAdjustmentKey(uint32_t key) {
    static constexpr char kKeys[][5] = {"SoCo", "GdFl", "PtFl", "brit", "levl", "curv", "hue2", "blnc",
                                        "selc", "thrs", "post", "mixr", "grdm", "phfl", "tySh"};
    for (const auto& k : kKeys) {
        if (PsdFourCC(k) == key) return true;
    }
    return false;
}

// The position must be at the first byte of the block's data, as the levels and curves readers
// measure their length from it. No reader here moves on to blockEnd: after padding, unread
// trailing data or an error the position stays where reading stopped.
int32_t PsdReadAdjustmentBlock(PsdContext* context, PsdLayer* layer, uint32_t key, int64_t blockEnd) {
    const int64_t start = context->position;
    switch (key) {
        case PsdFourCC("levl"):
            return ReadLevels(context, layer, start, blockEnd);
        case PsdFourCC("curv"):
            return ReadCurves(context, layer, start, blockEnd);
        case PsdFourCC("brit"): {
            PsdBrightness brightness;
            brightness.brightness = S16(context);
            brightness.contrast = S16(context);
            brightness.mean = S16(context);
            brightness.labOnly = PsdReadU8(context);
            Attach(layer, kPsdInfoBrightness, std::move(brightness));
            SetAdjustment(layer, kPsdLayerBrightness);
            return kPsdOk;
        }
        case PsdFourCC("blnc"): {
            PsdColorBalance balance;
            // The file holds the three values of one tonal range together, 18 bytes in all, while
            // the record keeps one array for each colour pair.
            for (int range = 0; range < 3; ++range) {
                balance.cyanRed[range] = S16(context);
                balance.magentaGreen[range] = S16(context);
                balance.yellowBlue[range] = S16(context);
            }
            // Read as 16 bits, of which the low byte is kept.
            balance.preserveLuminosity = static_cast<uint8_t>(PsdReadU16(context));
            Attach(layer, kPsdInfoBalance, std::move(balance));
            SetAdjustment(layer, kPsdLayerBalance);
            return kPsdOk;
        }
        case PsdFourCC("hue2"):
            return ReadHue(context, layer);
        case PsdFourCC("selc"):
            return ReadSelective(context, layer);
        case PsdFourCC("thrs"):
        // Both blocks have the same layout, one level and two skipped bytes, so the key decides
        // only the record kind and the layer type.
        case PsdFourCC("post"): {
            PsdLevelValue value;
            value.level = S16(context);
            PsdSkip(2, context);
            const bool threshold = key == PsdFourCC("thrs");
            Attach(layer, threshold ? kPsdInfoThreshold : kPsdInfoPosterize, std::move(value));
            SetAdjustment(layer, threshold ? kPsdLayerThreshold : kPsdLayerPosterize);
            return kPsdOk;
        }
        case PsdFourCC("mixr"):
            return ReadMixer(context, layer);
        case PsdFourCC("grdm"):
            return ReadGradientMap(context, layer, blockEnd);
        case PsdFourCC("phfl"):
            return ReadPhotoFilter(context, layer);
        case PsdFourCC("tySh"):
            return ReadTypeTool(context, layer, blockEnd);
        case PsdFourCC("SoCo"):
            return ReadSolidColor(context, layer);
        case PsdFourCC("GdFl"):
            return ReadGradientFill(context, layer);
        case PsdFourCC("PtFl"):
            return ReadPatternFill(context, layer);
        // Any other key reads nothing, leaves the layer alone and is not an error.
        default:
            return kPsdOk;
    }
}
