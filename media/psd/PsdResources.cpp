// Stages 0 to 2: the file header, the colour mode data (palette) and the image resource section.
#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>

#include "media/psd/PsdInternal.h"

namespace {

// PsdReadU32 assembles big-endian values, so the file bytes 38 42 49 4D compare equal to this
// number.
constexpr uint32_t kSignature8BIM = 0x3842494D;  // "8BIM"

// Modes 0 to 4 and 7 to 9 pass; 5, 6 and anything from 10 up are refused, which the header stage
// reports as kPsdErrColorMode.
bool IsKnownColorMode(uint32_t mode) {
    return mode <= 4 || (mode >= 7 && mode <= 9);
}

// How many records of at least `recordBytes` bytes can still lie before `end`.
int64_t RecordsThatFit(const PsdContext* context, int64_t end, int64_t recordBytes) {
    // The file size caps `end` as well, so a limit beyond the file cannot inflate the result.
    const int64_t room = std::min<int64_t>(end, context->fileSize) - context->position;
    // A limit already reached or passed gives 0, not a negative count. With 53 bytes left and
    // 5-byte records the result is 10; the 3 odd bytes hold no full record.
    return room <= 0 ? 0 : room / recordBytes;
}

// Reads a count and caps it by the records of `recordBytes` that remain before `end`.
int64_t ReadBoundedCount(PsdContext* context, int64_t end, int64_t recordBytes) {
    // The count is taken before the room is measured, so its own four bytes are not mistaken for
    // record space. Held in 64 bits, a stated 0xFFFFFFFF stays positive and the minimum picks the
    // room, which bounds the vectors sized from the result.
    const int64_t count = PsdReadU32(context);
    return std::min(count, RecordsThatFit(context, end, recordBytes));
}

// Signed 16.16 fixed point: 0x00480000 gives 72.0. The cast to int32_t must come before the
// division, or values with the top bit set would turn into large positive numbers.
float ReadFixed16(PsdContext* context) {
    return static_cast<float>(int32_t(PsdReadU32(context)) / 65536.0);
}
// Signed 8.24 fixed point: 0x00800000 gives 0.5 and 0xFF800000 gives -0.5. Path points use this
// form as fractions of the document's size, so they may lie outside 0 to 1.
float ReadFixed24(PsdContext* context) {
    return static_cast<float>(int32_t(PsdReadU32(context)) / 16777216.0);
}

// The length is one byte, at most 255, and the whole area is zeroed first, so the last byte stays
// 0 and the text is terminated even at full length or after a short read.
void ReadPascalString(PsdContext* context, char (&area)[256]) {
    const uint8_t length = PsdReadU8(context);
    std::memset(area, 0, sizeof area);
    PsdRead(length, context, area);
}

// Fixes the number of alpha records and, with it, how many channels count as colour: 4 channels
// with 1 alpha record leave 3. Called by whichever alpha resource finds the list empty; later ones
// fill the existing records, because assigning again would wipe the names or identifiers already
// stored.
int32_t ResizeAlphaRecords(PsdContext* context, int64_t count) {
    context->colorChannelCount = static_cast<int32_t>(context->channelCount - count);
    context->alphaChannels.assign(static_cast<size_t>(count), PsdAlphaChannel{});
    context->hasAlphaInfo = true;
    return kPsdOk;
}

// Names are packed Pascal strings, a length byte and then the characters. A first pass counts them
// if no other alpha resource has set the records, a second copies them in order. Records beyond
// the last name keep what they had.
void ReadAlphaNames(PsdContext* context, const std::vector<uint8_t>& data) {
    const int64_t size = static_cast<int64_t>(data.size());
    if (context->alphaChannels.empty()) {
        int64_t count = 0;
        // Stopping one byte early keeps a final pad byte from counting as an empty name. Names of
        // 7 and 4 characters take 8 + 5 = 13 bytes, padded to 14: p goes 0, 8, 13 and the count is
        // 2.
        for (int64_t p = 0; p + 1 < size; p += data[p] + 1)
            ++count;
        ResizeAlphaRecords(context, count);
    }
    int64_t p = 0;
    for (PsdAlphaChannel& record : context->alphaChannels) {
        if (p >= size) break;
        // Limited by the stated length, by the bytes left after the length byte, and by 255 so
        // that the zeroed record keeps a terminator.
        const int64_t length = std::min<int64_t>(data[p], std::min<int64_t>(size - p - 1, 255));
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, data.data() + p + 1, static_cast<size_t>(length));
        // Steps by the stated length, not the copied one. If that length ran past the data, p ends
        // up beyond `size` and the loop stops at the next record.
        p += data[p] + 1;
    }
}

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Same two passes as ReadAlphaNames, for strings made of a 32-bit character count and that many
// big-endian 16-bit units. It can run before or after the Pascal names, since both match names to
// records by position.
void ReadUnicodeAlphaNames(PsdContext* context, const std::vector<uint8_t>& data) {
    const int64_t size = static_cast<int64_t>(data.size());
    if (context->alphaChannels.empty()) {
        int64_t count = 0;
        // A string of 3 characters advances p by 4 + 6 = 10. The sum is done in 64 bits, so a huge
        // count moves p past the end instead of wrapping round to an earlier offset.
        for (int64_t p = 0; p < size && p + 4 <= size; p += 4 + 2 * int64_t(BigEndian32(data.data() + p)))
            ++count;
        ResizeAlphaRecords(context, count);
    }
    int64_t p = 0;
    for (PsdAlphaChannel& record : context->alphaChannels) {
        if (p + 4 > size) break;
        const int64_t characters = BigEndian32(data.data() + p);
        p += 4;
        // Only whole units still inside the data are copied, however many characters the string
        // claims.
        const int64_t available = std::min(characters, (size - p) / 2);
        record.unicodeName.clear();
        for (int64_t i = 0; i < available; ++i)
            record.unicodeName.push_back(static_cast<char16_t>((data[p + 2 * i] << 8) | data[p + 2 * i + 1]));
        // The claimed length decides where the next string starts; an overlong claim puts p past
        // `size` and ends the loop.
        p += 2 * characters;
    }
}

// One 32-bit identifier per alpha channel. If no names came first, the block size sets the number
// of records: 8 bytes make 2.
void ReadAlphaIdentifiers(PsdContext* context, int64_t size) {
    if (context->alphaChannels.empty()) ResizeAlphaRecords(context, size / 4);
    // Identifiers beyond the existing records stay unread; the section loop moves on to the
    // block's end afterwards.
    const int64_t count = std::min<int64_t>(size / 4, static_cast<int64_t>(context->alphaChannels.size()));
    for (int64_t i = 0; i < count; ++i)
        context->alphaChannels[i].identifier = int32_t(PsdReadU32(context));
}

// Takes a fixed 28-byte header, six 32-bit and two 16-bit fields, and treats the rest of the block
// as the image data.
void ReadThumbnail(PsdContext* context, int64_t size) {
    PsdThumbnail& thumbnail = context->thumbnail;
    thumbnail.format = int32_t(PsdReadU32(context));
    thumbnail.width = int32_t(PsdReadU32(context));
    thumbnail.height = int32_t(PsdReadU32(context));
    thumbnail.widthBytes = int32_t(PsdReadU32(context));
    thumbnail.totalSize = int32_t(PsdReadU32(context));
    thumbnail.compressedSize = int32_t(PsdReadU32(context));
    thumbnail.bitsPerPixel = int16_t(PsdReadU16(context));
    thumbnail.planes = int16_t(PsdReadU16(context));
    // The data length comes from the block, not from the compressedSize just read, so a wrong
    // figure there cannot drive the allocation. `size` includes the block's pad byte, so the data
    // may end one byte later than compressedSize says. A block under 28 bytes gives an empty
    // image.
    const int64_t bytes = std::max<int64_t>(0, size - 28);
    thumbnail.jpeg.assign(static_cast<size_t>(bytes), 0);
    // Shrinks the vector to the bytes actually delivered, so its length can be relied on after a
    // short read.
    thumbnail.jpeg.resize(
        static_cast<size_t>(PsdRead(static_cast<int32_t>(bytes), context, thumbnail.jpeg.data())));
    context->hasThumbnail = true;
}

// Hands the block to libexif and keeps the parsed result in the context, which owns one reference
// to it.
void ReadExif(PsdContext* context, int64_t size) {
    std::vector<uint8_t> buffer(static_cast<size_t>(size + 6), 0);
    // The resource stores the Exif data without the six-byte marker that precedes it in a JPEG
    // file and that libexif looks for, so the marker is put in front.
    std::memcpy(buffer.data(), "Exif\0\0", 6);
    PsdRead(static_cast<int32_t>(size), context, buffer.data() + 6);
    ExifData* exif = exif_data_new_from_data(buffer.data(), static_cast<unsigned int>(buffer.size()));
    if (!exif) throw std::bad_alloc();
    // Ids 1058 and 1059 both lead here, so a second block replaces the first. The old reference is
    // dropped only once the new object exists, which leaves context->exif valid if the throw above
    // is taken.
    if (context->exif) exif_data_unref(context->exif);
    context->exif = exif;
    context->hasExif = true;
}

// A path is a run of 26-byte records: a 16-bit selector and 24 bytes of content. Each case below
// has to consume exactly 24 bytes, or the following records would be read out of step.
void ReadPath(PsdContext* context, int32_t id, int64_t size) {
    PsdPath path;
    path.resourceId = id;
    PsdSubpath* current = nullptr;
    for (int64_t record = 0; record < size / 26; ++record) {
        const uint16_t selector = PsdReadU16(context);
        switch (selector) {
            case 0:
            case 3: {
                PsdSubpath& subpath = path.subpaths.emplace_back();
                // Selector 0 opens a closed subpath, 3 an open one. The knot records after it
                // belong to this subpath until the next such record.
                subpath.closed = selector == 0;
                // A knot takes a 26-byte record, so no more can follow than the records left.
                const int64_t knots = std::min<int64_t>(PsdReadU16(context), size / 26 - record - 1);
                subpath.knots.assign(static_cast<size_t>(knots), PsdKnot{});
                // emplace_back may have moved the earlier subpaths, so the old pointer must not be
                // used again; it is replaced here before any knot is read.
                current = &subpath;
                PsdSkip(22, context);
                break;
            }
            case 1:
            case 2:
            case 4:
            case 5: {
                // Receives knots that come before any subpath or exceed its stated number, so that
                // their 24 bytes are still consumed.
                PsdKnot ignored;
                PsdKnot* knot = &ignored;
                if (current && current->filled < static_cast<int32_t>(current->knots.size()))
                    knot = &current->knots[current->filled++];
                // Selectors 1 and 4 mark linked knots, 2 and 5 unlinked ones. The open or closed
                // half of the selector is not kept, as the subpath already records it.
                knot->linked = selector == 1 || selector == 4;
                for (float* point : {knot->preceding, knot->anchor, knot->leaving}) {
                    point[0] = ReadFixed24(context);
                    point[1] = ReadFixed24(context);
                }
                break;
            }
            case 7:
                for (float& value : path.clipboard)
                    value = ReadFixed24(context);
                path.resolution = ReadFixed24(context);
                PsdSkip(4, context);
                break;
            case 8:
                path.initialFillRule = int16_t(PsdReadU16(context));
                PsdSkip(22, context);
                break;
            default:
                PsdSkip(24, context);
                break;
        }
    }
    // Stored even if the block held no full record. Paths are appended in file order and keep
    // their resource id.
    context->resources.paths.push_back(std::move(path));
}

void ReadSlices(PsdContext* context, int64_t end) {
    PsdResources& r = context->resources;
    r.sliceVersion = int32_t(PsdReadU32(context));
    r.hasSlices = true;
    if (r.sliceVersion != 6) return;  // later versions hold a descriptor only
    r.sliceTop = int32_t(PsdReadU32(context));
    r.sliceLeft = int32_t(PsdReadU32(context));
    r.sliceBottom = int32_t(PsdReadU32(context));
    PsdReadU32(context);  // right
    PsdSkipUnicode(context);
    // The fields read directly in the loop take 45 bytes before any string, so 40 is a low
    // estimate that cannot cut off real slices.
    const int64_t count = ReadBoundedCount(context, end, 40);
    // A repeated slice resource replaces the earlier list instead of adding to it.
    r.slices.clear();
    for (int64_t i = 0; i < count && !PsdAtEnd(context); ++i) {
        PsdSlice& slice = r.slices.emplace_back();
        slice.id = int32_t(PsdReadU32(context));
        slice.groupId = int32_t(PsdReadU32(context));
        slice.origin = int32_t(PsdReadU32(context));
        // This field is in the file only for origin 1. Reading it for other origins would shift
        // the rest of the slice by four bytes.
        if (slice.origin == 1) slice.associatedLayerId = int32_t(PsdReadU32(context));
        PsdSkipUnicode(context);
        slice.type = int32_t(PsdReadU32(context));
        slice.left = int32_t(PsdReadU32(context));
        slice.top = int32_t(PsdReadU32(context));
        slice.right = int32_t(PsdReadU32(context));
        slice.bottom = int32_t(PsdReadU32(context));
        for (int text = 0; text < 4; ++text)
            PsdSkipUnicode(context);
        slice.cellTextIsHtml = PsdReadBool(context);
        PsdSkipUnicode(context);
        slice.horizontalAlignment = int32_t(PsdReadU32(context));
        slice.verticalAlignment = int32_t(PsdReadU32(context));
        const uint32_t alpha = PsdReadU8(context), red = PsdReadU8(context);
        const uint32_t green = PsdReadU8(context), blue = PsdReadU8(context);
        slice.color = (blue << 24) | (green << 16) | (red << 8) | alpha;
    }
}

// Resources that only the full and layer reads keep.
void ReadDocumentResource(PsdContext* context, int32_t id, int64_t size, int64_t end) {
    PsdResources& r = context->resources;
    switch (id) {
        // Each axis has its value followed by two units, so the 16 bytes must be read in this
        // interleaved order.
        case 1005:
            r.resolution.horizontal = ReadFixed16(context);
            r.resolution.horizontalUnit = int16_t(PsdReadU16(context));
            r.resolution.widthUnit = int16_t(PsdReadU16(context));
            r.resolution.vertical = ReadFixed16(context);
            r.resolution.verticalUnit = int16_t(PsdReadU16(context));
            r.resolution.heightUnit = int16_t(PsdReadU16(context));
            r.hasResolution = true;
            break;
        case 1007:
            r.displayInfo.color = PsdReadColor(context);
            r.displayInfo.opacity = int16_t(PsdReadU16(context));
            r.displayInfo.kind = PsdReadU8(context);
            PsdSkip(1, context);
            r.hasDisplayInfo = true;
            break;
        case 1008:
            ReadPascalString(context, r.caption);
            break;
        case 1009:
            r.borderWidth = ReadFixed16(context);
            r.borderUnit = int16_t(PsdReadU16(context));
            r.hasBorder = true;
            break;
        case 1011:
            for (uint8_t& flag : r.printFlags)
                flag = PsdReadBool(context);
            r.hasPrintFlags = true;
            break;
        case 1024:
            r.targetLayer = int16_t(PsdReadU16(context));
            break;
        case 1026:
            // The block has no count of its own: its size gives one 16-bit group id per two bytes.
            r.layerGroupIds.resize(static_cast<size_t>(size / 2));
            for (uint16_t& groupId : r.layerGroupIds)
                groupId = PsdReadU16(context);
            r.hasLayerGroups = true;
            break;
        case 1032: {
            r.gridVersion = int32_t(PsdReadU32(context));
            r.gridCycleH = int32_t(PsdReadU32(context));
            r.gridCycleV = int32_t(PsdReadU32(context));
            // A guide takes 4 + 1 = 5 bytes. A stated million guides with 50 bytes left becomes
            // 10.
            const int64_t count = ReadBoundedCount(context, end, 5);
            r.guides.resize(static_cast<size_t>(count));
            for (PsdGuide& guide : r.guides) {
                guide.location = int32_t(PsdReadU32(context));
                guide.direction = PsdReadU8(context);
            }
            r.hasGrid = true;
            break;
        }
        case 1034:
            r.copyrighted = PsdReadBool(context);
            break;
        case 1037:
            r.globalAngle = int32_t(PsdReadU32(context));
            break;
        case 1038: {
            PsdReadU32(context);  // version
            // A sampler takes two 32-bit coordinates and a 16-bit colour space, 10 bytes in all.
            const int64_t count = ReadBoundedCount(context, end, 10);
            r.colorSamplers.resize(static_cast<size_t>(count));
            for (PsdColorSampler& sampler : r.colorSamplers) {
                sampler.y = int32_t(PsdReadU32(context));
                sampler.x = int32_t(PsdReadU32(context));
                sampler.colorSpace = int16_t(PsdReadU16(context));
            }
            r.hasColorSamplers = true;
            break;
        }
        case 1042:
            r.effectsVisible = PsdReadU8(context);
            break;
        case 1049:
            r.globalAltitude = int32_t(PsdReadU32(context));
            break;
        case 1050:
            ReadSlices(context, end);
            break;
        case 1054: {
            // Twelve bytes are the smallest entry: two 32-bit fields and the length of an empty
            // string. Longer strings use up the data sooner, so the loop also stops at the end of
            // the file.
            const int64_t count = ReadBoundedCount(context, end, 12);
            r.urls.clear();
            for (int64_t i = 0; i < count && !PsdAtEnd(context); ++i) {
                PsdUrlEntry& entry = r.urls.emplace_back();
                entry.id = PsdReadU32(context);
                entry.unused = PsdReadU32(context);
                entry.url = PsdReadUnicode(context);
            }
            r.hasUrls = true;
            break;
        }
        case 1057:
            r.version = PsdReadU32(context);
            r.hasRealMergedData = PsdReadU8(context);
            r.writerName = PsdReadUnicode(context);
            r.readerName = PsdReadUnicode(context);
            r.fileVersion = PsdReadU32(context);
            r.hasVersionInfo = true;
            break;
        case 1060:
            r.xmp.assign(static_cast<size_t>(size), 0);
            // Cut to the bytes actually read. The length is the padded block size, so a pad byte
            // may follow the text.
            r.xmp.resize(static_cast<size_t>(PsdRead(static_cast<int32_t>(size), context, r.xmp.data())));
            r.hasXmp = true;
            break;
        case 1062:
            r.printScaleStyle = int16_t(PsdReadU16(context));
            r.printScaleX = PsdReadFloat(context);
            r.printScaleY = PsdReadFloat(context);
            r.printScale = PsdReadFloat(context);
            r.hasPrintScale = true;
            break;
        case 1064:
            PsdReadU32(context);  // version
            r.pixelAspectRatio = PsdReadDouble(context);
            break;
        case 10000:
            PsdReadU16(context);  // version
            r.centreCropMarks = PsdReadBool(context);
            PsdSkip(1, context);
            r.bleedWidth = PsdReadU32(context);
            r.bleedScale = int16_t(PsdReadU16(context));
            r.hasPrintFlagsInfo = true;
            break;
        default:
            // Ids 2000 to 2998 each hold one path. Any other id not handled above is dropped here,
            // and the section loop steps over its data.
            if (id >= 2000 && id <= 2998) ReadPath(context, id, size);
            break;
    }
}

// Whether the read mode looks at a resource id at all.
bool ModeHandles(int32_t mode, int32_t id) {
    switch (mode) {
        case PSD_READ_IMAGE:
            // The palette's used count and transparent index change how an indexed composite looks.
            return id == 1006 || id == 1045 || id == 1053 || id == 1046 || id == 1047;
        case PSD_READ_THUMBNAIL:
            return id == 1033 || id == 1036;
        case PSD_READ_EXIF:
            return id == 1058 || id == 1059;
        // Everything except the two thumbnail ids, so a layer read still collects the document
        // values and Exif data.
        case PSD_READ_LAYERS:
            return id != 1033 && id != 1036;
        // Covers PSD_READ_ALL and any mode without a case of its own.
        default:
            return true;
    }
}

// `size` is the padded data size cut at the section's end, and `end` is the matching file
// position, which caps the counts stored inside a block. The size is at least 1, because the
// caller leaves out empty blocks.
int32_t ReadResourceData(PsdContext* context, int32_t id, int64_t size, int64_t end) {
    switch (id) {
        case 1006:
        case 1045: {
            std::vector<uint8_t> data(static_cast<size_t>(size));
            // The name parsers take the vector's length as their limit, so it must be the number
            // of bytes really read.
            data.resize(static_cast<size_t>(PsdRead(static_cast<int32_t>(size), context, data.data())));
            if (id == 1006) {
                ReadAlphaNames(context, data);
            } else {
                ReadUnicodeAlphaNames(context, data);
            }
            return kPsdOk;
        }
        case 1053:
            ReadAlphaIdentifiers(context, size);
            return kPsdOk;
        case 1033:
        case 1036:
            ReadThumbnail(context, size);
            return kPsdOk;
        case 1046:
            context->resources.indexedColorCount = int16_t(PsdReadU16(context));
            return kPsdOk;
        case 1047:
            context->resources.transparentIndex = int16_t(PsdReadU16(context));
            return kPsdOk;
        case 1058:
        case 1059:
            ReadExif(context, size);
            return kPsdOk;
        default:
            ReadDocumentResource(context, id, size, end);
            return kPsdOk;
    }
}

}  // namespace

// Reads the fixed 26-byte header in one go and decodes it by offset: version at 4, channels at 12,
// height at 14, width at 18, depth at 22, colour mode at 24. Height comes before width. Bytes 6 to
// 11 are ignored.
int32_t PsdReadFileHeader(PsdContext* context) {
    uint8_t header[26];
    if (PsdRead(26, context, header) < 26) return kPsdErrShort;
    if (std::memcmp(header, "8BPS", 4) != 0) return kPsdErrSignature;
    // The version is a big-endian 16-bit 1. Version 2, the large-document format with wider length
    // fields, is refused here.
    if (header[4] != 0 || header[5] != 1) return kPsdErrVersion;
    const auto u16 = [&](int offset) {
        return static_cast<uint16_t>((header[offset] << 8) | header[offset + 1]);
    };
    const auto i32 = [&](int offset) { return static_cast<int32_t>(BigEndian32(header + offset)); };
    context->channelCount = u16(12);
    context->height = i32(14);
    context->width = i32(18);
    context->depth = u16(22);
    context->colorMode = u16(24);
    if (context->depth != 1 && context->depth != 8 && context->depth != 16) return kPsdErrDepth;
    if (!IsKnownColorMode(context->colorMode)) return kPsdErrColorMode;
    // Until an alpha resource says otherwise, all channels count as colour; ResizeAlphaRecords
    // later takes the alpha channels off.
    context->colorChannelCount = context->channelCount;
    return kPsdOk;
}

// Reads the colour mode data as a palette whatever the header's colour mode is. A zero length is
// normal and leaves the palette empty.
int32_t PsdReadColorModeData(PsdContext* context) {
    const uint32_t length = PsdReadU32(context);
    if (length == 0) return kPsdOk;
    // Checked before anything is allocated. It also keeps `length` within the range of int32_t,
    // which the casts below depend on.
    if (length > static_cast<uint32_t>(std::max(0, PsdRemaining(context)))) return kPsdErrShort;
    const int32_t count = static_cast<int32_t>(length / 3);
    std::vector<uint8_t> data(static_cast<size_t>(count) * 3);
    if (PsdRead(count * 3, context, data.data()) < count * 3) return kPsdErrShort;
    context->palette.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // The palette is stored as three planes, all reds, then greens, then blues. With 768 bytes
        // count is 256, and colour 5 comes from bytes 5, 261 and 517. Alpha is set to opaque.
        context->palette[i] = 0xFF000000u | (uint32_t(data[i]) << 16) | (uint32_t(data[count + i]) << 8) |
                              uint32_t(data[2 * count + i]);
    }
    context->paletteCount = count;
    // One or two bytes remain if the length is not a multiple of three; the next stage must start
    // after them.
    PsdSkip(static_cast<int32_t>(length - 3 * uint32_t(count)), context);
    return kPsdOk;
}

// Walks the resource blocks, decodes those the mode wants and leaves the stream at the section's
// end, where the layer stage begins. An unknown or unwanted id is no error; a wrong signature or a
// block that overruns the section is.
int32_t PsdReadImageResources(PsdContext* context) {
    const uint32_t length = PsdReadU32(context);
    if (length == 0) return kPsdOk;
    // A section that claims more than the file holds cannot be walked (and cannot be skipped).
    if (length > static_cast<uint32_t>(std::max(0, PsdRemaining(context)))) return kPsdErrShort;
    // Starting values for a section without resource 1037 or 1049. With an empty section the
    // function has already returned, and both fields keep their initial 0.
    context->resources.globalAngle = 30;
    context->resources.globalAltitude = 30;
    const int64_t sectionEnd = int64_t(context->position) + length;
    // A block needs at least its signature, id, name byte and size; fewer trailing bytes are padding.
    constexpr int64_t kBlockHeaderBytes = 4 + 2 + 2 + 4;
    while (sectionEnd - context->position >= kBlockHeaderBytes) {
        if (PsdReadU32(context) != kSignature8BIM) return kPsdErrResource;
        const int32_t id = PsdReadU16(context);
        const uint8_t nameLength = PsdReadU8(context);
        // The length byte and the name together fill an even number of bytes. Length 0 skips 1
        // byte, 4 skips 5 and 5 skips 5, making totals of 2, 6 and 6.
        PsdSkip(nameLength % 2 == 0 ? nameLength + 1 : nameLength, context);
        const int64_t size = PsdReadU32(context);
        // Data is padded to an even size, so 13 becomes 14. The 64-bit type keeps a size of
        // 0xFFFFFFFF from wrapping to 0.
        const int64_t padded = size + (size & 1);
        const int64_t dataStart = context->position;
        // A block reaching past its section is malformed: reading on would take the next section as data.
        if (dataStart + size > sectionEnd) return kPsdErrResource;
        // The last block may lack its pad byte, so the end is held to the section. Only the stated
        // size has to fit, not the padded one.
        const int64_t blockEnd = std::min(dataStart + padded, sectionEnd);
        if (padded > 0 && ModeHandles(context->mode, id)) {
            const int32_t status = ReadResourceData(context, id, blockEnd - dataStart, blockEnd);
            if (status != kPsdOk) return status;
        }
        // Positions by the block's size, not by what its reader consumed, so readers may leave
        // trailing fields unread.
        PsdSkipTo(context, blockEnd);
    }
    PsdSkipTo(context, sectionEnd);
    return kPsdOk;
}
