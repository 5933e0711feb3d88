// Stage 3: the layer and mask information section (layer records, their simple tagged blocks, layer pixels,
// the global layer mask, the 16-bit layer block, the patterns) and the grouping of layers into folders.
#include <algorithm>
#include <cstring>

#include "media/psd/PsdInternal.h"

namespace {

// Works through the section in stored order: layer info, the global mask, then tagged blocks that
// may hold a 16-bit layer list or patterns. Inside layer info the records of all layers come first
// and their pixel data after, so the channel ids and lengths kept from the records steer the later
// pixel pass. Nested blocks carry a computed end to which the reader moves once their fields are
// taken, which keeps partly read blocks from shifting what follows. Layers and patterns share the
// planes and compressed buffers in the context, which the section reader frees after each use. A
// layer list reaches the context only when every layer in it was read.
constexpr uint32_t kSignature8BIM = 0x3842494D;
// The fixed part of a layer record: rectangle, channel count, blend signature and key, opacity, clipping,
// flags, filler and the extra data length.
constexpr int64_t kMinLayerRecordBytes = 16 + 2 + 4 + 4 + 4 + 4;

// The subtraction is done in 64 bits so that extreme coordinates cannot overflow. An inverted
// span, or one too large for int32_t, counts as empty: -5 to 20 gives 25, while 10 to 4 gives 0.
int32_t SizeBetween(int32_t low, int32_t high) {
    const int64_t size = int64_t(high) - low;
    return size < 0 || size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

// The flag is in the first byte of a four-byte field, and the other three bytes are passed over.
uint8_t ReadFlagWord(PsdContext* context) {
    const uint8_t value = PsdReadBool(context);
    PsdSkip(3, context);
    return value;
}

// Takes 32-bit channel ids for as long as four bytes are left in the block. An id the layer does
// not have is ignored, and if an id occurs twice among the channels only the first entry is
// marked. The channel list must already be filled, which the layer record does before its tagged
// blocks.
void ReadRestrictions(PsdContext* context, PsdLayer* layer, int64_t blockEnd) {
    while (blockEnd - context->position >= 4) {
        const int32_t id = static_cast<int32_t>(PsdReadU32(context));
        for (PsdChannel& channel : layer->channels) {
            if (channel.id == id) {
                channel.restricted = 1;
                break;
            }
        }
    }
}

// Types 1 and 2 make the layer a folder and type 3 makes it the end marker of a group;
// GroupIntoFolders later relies on these two layer types. Any other value leaves the layer's type
// as it was.
int32_t ReadSectionDivider(PsdContext* context, PsdLayer* layer, int64_t padded) {
    layer->sectionType = static_cast<int32_t>(PsdReadU32(context));
    if (layer->sectionType == 1 || layer->sectionType == 2) layer->type = kPsdLayerFolder;
    if (layer->sectionType == 3) layer->type = kPsdLayerSectionEnd;
    // Twelve bytes are the type, a signature and a blend key of four bytes each. A block of only
    // four bytes ends after the type, so there is no signature to test.
    if (padded == 12) {
        if (PsdReadU32(context) != kSignature8BIM) return kPsdErrSectionSignature;
        layer->sectionBlendMode = PsdReadBlendKey(context);
    }
    return kPsdOk;
}

// Reads the payload of one tagged block, with the position just after the block's length. A case
// may stop short of the end because ReadLayerRecord moves on to blockEnd afterwards. For the same
// reason an unknown key succeeds without reading anything, while an error from a case ends the
// reading of the whole layer list.
int32_t ReadLayerBlock(PsdContext* context, PsdLayer* layer, uint32_t key, int64_t padded, int64_t blockEnd) {
    switch (key) {
        case PsdFourCC("luni"):
            layer->unicodeName = PsdReadUnicode(context);
            return kPsdOk;
        case PsdFourCC("lyid"):
            layer->layerId = static_cast<int32_t>(PsdReadU32(context));
            return kPsdOk;
        case PsdFourCC("lyvr"):
            layer->layerVersion = static_cast<int32_t>(PsdReadU32(context));
            return kPsdOk;
        case PsdFourCC("lnsr"):
            layer->nameSourceId = static_cast<int32_t>(PsdReadU32(context));
            return kPsdOk;
        // Each of the three low bits is its own lock: a value of 5 protects transparency and
        // position but not the composite.
        case PsdFourCC("lspf"): {
            const uint32_t flags = PsdReadU32(context);
            layer->protectTransparency = flags & 1;
            layer->protectComposite = (flags >> 1) & 1;
            layer->protectPosition = (flags >> 2) & 1;
            return kPsdOk;
        }
        case PsdFourCC("clbl"):
            layer->blendClipped = ReadFlagWord(context);
            return kPsdOk;
        case PsdFourCC("infx"):
            layer->blendInterior = ReadFlagWord(context);
            return kPsdOk;
        case PsdFourCC("knko"):
            layer->knockout = ReadFlagWord(context);
            return kPsdOk;
        case PsdFourCC("tsly"):
            layer->transparencyShapes = ReadFlagWord(context);
            return kPsdOk;
        case PsdFourCC("lmgm"):
            layer->maskHidesEffects = ReadFlagWord(context);
            return kPsdOk;
        case PsdFourCC("vmgm"):
            layer->vectorMaskHidesEffects = ReadFlagWord(context);
            return kPsdOk;
        case PsdFourCC("iOpa"):
            layer->fillOpacity = PsdReadU8(context);
            PsdSkip(3, context);
            return kPsdOk;
        // The first three bytes become red, green and blue under a forced opaque alpha, so 10 20
        // 30 00 in hex gives 0xFF102030. The fourth byte is read but not used.
        case PsdFourCC("lclr"): {
            uint8_t bytes[4] = {};
            PsdRead(4, context, bytes);
            layer->sheetColor =
                0xFF000000u | (uint32_t(bytes[0]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[2];
            PsdSkip(4, context);
            return kPsdOk;
        }
        case PsdFourCC("fxrp"):
            layer->referenceX = PsdDoubleToInt(PsdReadDouble(context));
            layer->referenceY = PsdDoubleToInt(PsdReadDouble(context));
            return kPsdOk;
        case PsdFourCC("brst"):
            ReadRestrictions(context, layer, blockEnd);
            return kPsdOk;
        case PsdFourCC("lsct"):
            return ReadSectionDivider(context, layer, padded);
        // The presence of this block is all that matters: no payload is read, and the layer simply
        // becomes an invert adjustment.
        case PsdFourCC("nvrt"):
            PsdAddInfo(layer, kPsdInfoInvert, false);
            layer->type = kPsdLayerInvert;
            layer->adjustment = 1;
            return kPsdOk;
        case PsdFourCC("lrFX"):
        case PsdFourCC("lfx2"):
            return PsdReadEffectsBlock(context, layer, key, blockEnd);
        default:
            if (PsdIsAdjustmentKey(key)) return PsdReadAdjustmentBlock(context, layer, key, blockEnd);
            return kPsdOk;
    }
}

// A size of zero or less leaves the mask fields untouched and the position just after the size
// field. Otherwise the end is fixed before any field is read, so padding and extra fields are
// passed over whatever the size.
int32_t ReadMaskData(PsdContext* context, PsdLayer* layer) {
    const int32_t size = static_cast<int32_t>(PsdReadU32(context));
    const int64_t end = int64_t(context->position) + std::max(0, size);
    if (size > 0) {
        layer->maskTop = static_cast<int32_t>(PsdReadU32(context));
        layer->maskLeft = static_cast<int32_t>(PsdReadU32(context));
        layer->maskBottom = static_cast<int32_t>(PsdReadU32(context));
        layer->maskRight = static_cast<int32_t>(PsdReadU32(context));
        layer->maskDefaultColor = PsdReadU8(context);
        uint8_t flags = PsdReadU8(context);
        // One set of rectangle, colour and flags takes 16 + 1 + 1 = 18 bytes, so 36 is the
        // smallest size that holds two. The second set stores flags and colour ahead of the
        // rectangle, the reverse of the first.
        if (size >= 36) {
            // The real mask's flags, colour and rectangle replace the ones read first.
            flags = PsdReadU8(context);
            layer->maskDefaultColor = PsdReadU8(context);
            layer->maskTop = static_cast<int32_t>(PsdReadU32(context));
            layer->maskLeft = static_cast<int32_t>(PsdReadU32(context));
            layer->maskBottom = static_cast<int32_t>(PsdReadU32(context));
            layer->maskRight = static_cast<int32_t>(PsdReadU32(context));
        }
        layer->maskRelative = flags & 1;
        layer->maskDisabled = (flags >> 1) & 1;
        layer->maskInvert = (flags >> 2) & 1;
        // The size is worked out only now because the rectangle may just have been replaced.
        // ReadLayerPixels uses it to size the mask's plane.
        layer->maskWidth = SizeBetween(layer->maskLeft, layer->maskRight);
        layer->maskHeight = SizeBetween(layer->maskTop, layer->maskBottom);
    }
    PsdSkipTo(context, end);
    return kPsdOk;
}

int32_t ReadBlendingRanges(PsdContext* context, PsdLayer* layer) {
    const uint32_t length = PsdReadU32(context);
    const int64_t end = int64_t(context->position) + length;
    // Writers that keep no ranges store a length of 0; that is a layer with default ranges, not damage.
    if (length == 0) return kPsdOk;
    // Tested before the vectors are sized, so the number of ranges is bounded by the size of the
    // file.
    if (end > context->fileSize) return kPsdErrShort;
    for (int16_t& word : layer->compositeRange)
        word = static_cast<int16_t>(PsdReadU16(context));
    // The first 8 bytes are the composite range, and each channel then takes four 16-bit words. A
    // length of 40 gives (40 - 8) / 8 = 4 channels; a length from 1 to 15 leaves no whole channel
    // and is an error.
    const int64_t n = (int64_t(length) - 8) / 8;
    if (n < 1) return kPsdErrBlendingRanges;
    for (auto* values : {&layer->sourceBlack, &layer->sourceWhite, &layer->destBlack, &layer->destWhite})
        values->resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        layer->sourceBlack[i] = static_cast<int16_t>(PsdReadU16(context));
        layer->sourceWhite[i] = static_cast<int16_t>(PsdReadU16(context));
        layer->destBlack[i] = static_cast<int16_t>(PsdReadU16(context));
        layer->destWhite[i] = static_cast<int16_t>(PsdReadU16(context));
    }
    PsdSkipTo(context, end);
    return kPsdOk;
}

// Reads one layer's description but no pixels. The channel entries stay in the layer until
// ReadLayerPixels runs, so their order must not change in between: the data is stored in that same
// order.
int32_t ReadLayerRecord(PsdContext* context, PsdLayer* layer) {
    layer->top = static_cast<int32_t>(PsdReadU32(context));
    layer->left = static_cast<int32_t>(PsdReadU32(context));
    layer->bottom = static_cast<int32_t>(PsdReadU32(context));
    layer->right = static_cast<int32_t>(PsdReadU32(context));
    layer->width = SizeBetween(layer->left, layer->right);
    layer->height = SizeBetween(layer->top, layer->bottom);
    const int16_t channels = static_cast<int16_t>(PsdReadU16(context));
    if (channels > 0) {
        // An entry is a two-byte id and a four-byte length. Testing the total first keeps a false
        // count from sizing the list; a count of zero or less gives the layer no channels.
        if (int64_t(channels) * 6 > PsdRemaining(context)) return kPsdErrShort;
        layer->channels.resize(static_cast<size_t>(channels));
        for (PsdChannel& channel : layer->channels) {
            // The id is sign-extended, so a stored 0xFFFE becomes -2, the value the pixel code
            // compares with for the user mask; -1 is alpha.
            channel.id = static_cast<int16_t>(PsdReadU16(context));
            channel.length = static_cast<int32_t>(PsdReadU32(context));
        }
    }
    if (PsdReadU32(context) != kSignature8BIM) return kPsdErrBlendSignature;
    layer->blendMode = PsdReadBlendKey(context);
    layer->opacity = PsdReadU8(context);
    layer->clipping = PsdReadBool(context);
    const uint8_t flags = PsdReadU8(context);
    layer->transparencyProtected = flags & 1;
    // This bit means hidden, so it is turned round to give visible.
    layer->visible = (flags & 2) ? 0 : 1;
    layer->obsolete = (flags >> 2) & 1;
    // Bit 3 says whether bit 4 carries a meaning. Flags of 0x18 set the field to 1, while 0x10
    // alone leaves it at its default.
    if (flags & 8) layer->pixelDataIrrelevant = (flags >> 4) & 1;
    PsdSkip(1, context);

    const uint32_t extraLength = PsdReadU32(context);
    const int64_t extraEnd = int64_t(context->position) + extraLength;
    if (extraEnd > context->fileSize) return kPsdErrShort;
    int32_t status = ReadMaskData(context, layer);
    if (status == kPsdOk) status = ReadBlendingRanges(context, layer);
    if (status != kPsdOk) return status;
    const uint8_t nameLength = PsdReadU8(context);
    // The length byte and the name together fill a multiple of four, and the length byte is
    // already read. A length of 5 gives 8 - 1 = 7 bytes, two of them padding, and a length of 0
    // still takes 3. The padding is stored too, so the name buffer must hold up to 255 bytes.
    PsdRead(((nameLength + 4) & ~3) - 1, context, layer->name);

    while (context->position < extraEnd) {
        if (PsdAtEnd(context)) return kPsdErrShort;
        if (PsdReadU32(context) != kSignature8BIM) return kPsdErrBlockSignature;
        const uint32_t key = PsdReadU32(context);
        const int64_t length = PsdReadU32(context);
        // Blocks are padded to an even length: 5 bytes of data occupy 6.
        const int64_t padded = length + (length & 1);
        const int64_t blockEnd = int64_t(context->position) + padded;
        if (blockEnd > context->fileSize) return kPsdErrShort;
        status = ReadLayerBlock(context, layer, key, padded, blockEnd);
        if (status != kPsdOk) return status;
        PsdSkipTo(context, blockEnd);
    }
    PsdSkipTo(context, extraEnd);
    return kPsdOk;
}

// Where each channel's plane lies in the working buffer (in strides): channels whose data can fill their
// plane get one each, the others share one plane that stays zero.
using PlaneSlots = std::vector<int64_t>;

// The plane of the last channel entry with the id, or null.
const uint8_t* PlaneOf(const PsdLayer& layer, const std::vector<uint8_t>& planes, const PlaneSlots& slots,
                       int64_t stride, int id) {
    // The loop runs on after a match, which is how the last entry wins. Null means the layer has
    // no such channel; a channel whose data could not fill its plane still gives a pointer, to the
    // shared plane of zeros.
    const uint8_t* plane = nullptr;
    for (size_t i = 0; i < layer.channels.size(); ++i) {
        if (layer.channels[i].id == id) plane = planes.data() + slots[i] * stride;
    }
    return plane;
}

// Turns the decoded planes into ARGB by the document's colour mode. The pixels must already be
// sized and zeroed, because a missing colour channel or an unsupported depth returns early and
// leaves them fully transparent. At 16 bits only the first byte of each two-byte sample is used.
void ConvertLayer(const PsdContext* context, PsdLayer* layer, const std::vector<uint8_t>& planes,
                  const PlaneSlots& slots, int64_t stride) {
    const int32_t depth = context->depth;
    const int32_t step = depth == 16 ? 2 : 1;
    const int64_t count = int64_t(layer->width) * layer->height;
    const uint8_t* alphaPlane = PlaneOf(*layer, planes, slots, stride, -1);
    const uint8_t* c[4] = {};
    for (int k = 0; k < 4; ++k)
        c[k] = PlaneOf(*layer, planes, slots, stride, k);
    // A layer with no alpha channel is treated as opaque.
    const auto alpha = [&](int64_t i) -> uint32_t { return alphaPlane ? alphaPlane[i * step] : 255; };
    uint32_t* pixels = layer->pixels.data();
    switch (context->colorMode) {
        case kPsdModeBitmap: {
            if (depth != 1 || !c[0]) return;
            // Rows start on a whole byte and the leftmost pixel is the highest bit. With a width
            // of 10 a row takes 2 bytes, and x = 9 is tested in the second byte with mask 0x40. A
            // set bit is black.
            const int64_t rowBytes = (int64_t(layer->width) + 7) / 8;
            for (int32_t y = 0; y < layer->height; ++y) {
                for (int32_t x = 0; x < layer->width; ++x) {
                    const bool set = c[0][y * rowBytes + (x >> 3)] & (0x80 >> (x & 7));
                    pixels[int64_t(y) * layer->width + x] = set ? 0xFF000000u : 0xFFFFFFFFu;
                }
            }
            return;
        }
        case kPsdModeGrey:
        case kPsdModeDuotone:
            if (depth == 1 || !c[0]) return;
            // The multiplication copies the grey value into all three colours, 0x80 becoming
            // 0x808080. The product is at most 0xFFFFFF, so the addition cannot carry into alpha.
            for (int64_t i = 0; i < count; ++i)
                pixels[i] = (alpha(i) << 24) + c[0][i * step] * 0x010101u;
            return;
        case kPsdModeIndexed:
            // The sample is itself the palette index, so other depths are not converted.
            if (depth != 8 || !c[0]) return;
            for (int64_t i = 0; i < count; ++i)
                pixels[i] = PsdIndexedColor(context, c[0][i]);
            return;
        case kPsdModeRgb:
            if (depth == 1 || !c[0] || !c[1] || !c[2]) return;
            for (int64_t i = 0; i < count; ++i) {
                pixels[i] = (alpha(i) << 24) | (uint32_t(c[0][i * step]) << 16) |
                            (uint32_t(c[1][i * step]) << 8) | c[2][i * step];
            }
            return;
        case kPsdModeCmyk:
            if (depth == 1 || !c[0] || !c[1] || !c[2] || !c[3]) return;
            for (int64_t i = 0; i < count; ++i) {
                const int32_t k = c[3][i * step];
                pixels[i] = (alpha(i) << 24) | (uint32_t(PsdCmykChannel(c[0][i * step], k)) << 16) |
                            (uint32_t(PsdCmykChannel(c[1][i * step], k)) << 8) |
                            PsdCmykChannel(c[2][i * step], k);
            }
            return;
        case kPsdModeMultichannel:
            if (depth != 8 || !c[0] || !c[1] || !c[2]) return;
            for (int64_t i = 0; i < count; ++i) {
                // Here the plane with id -1 is passed as the black value and not as transparency:
                // the pixels are always opaque, and 255 stands in when the plane is absent.
                const int32_t k = alphaPlane ? alphaPlane[i] : 255;
                pixels[i] = 0xFF000000u | (uint32_t(PsdCmykChannel(c[0][i], k)) << 16) |
                            (uint32_t(PsdCmykChannel(c[1][i], k)) << 8) | PsdCmykChannel(c[2][i], k);
            }
            return;
        case kPsdModeLab: {
            if (depth == 1 || !c[0] || !c[1] || !c[2]) return;
            // A key has only 24 bits, so the starting value can never match and the first pixel is
            // always converted. Alpha is not part of the key and is therefore added for each pixel
            // outside the cached colour.
            uint32_t lastKey = 0xFFFFFFFF, lastColor = 0;  // colours repeat in runs; the rule is costly
            for (int64_t i = 0; i < count; ++i) {
                const uint32_t key =
                    (uint32_t(c[0][i * step]) << 16) | (uint32_t(c[1][i * step]) << 8) | c[2][i * step];
                if (key != lastKey) {
                    lastKey = key;
                    lastColor = PsdLabToArgb((c[0][i * step] * 100) >> 8, c[1][i * step] - 128,
                                             c[2][i * step] - 128, 0);
                }
                pixels[i] = (alpha(i) << 24) | lastColor;
            }
            return;
        }
        default:
            return;
    }
}

// Reads the data of one layer's channels, decodes it into planes and builds the pixels and the
// user mask. On success the position must be just after this layer's last channel, since the next
// layer's data starts there; channels that are not decoded are still skipped.
int32_t ReadLayerPixels(PsdContext* context, PsdLayer* layer) {
    const int32_t depth = context->depth;
    const int64_t planeBytes = PsdPlaneBytes(layer->width, layer->height, depth);
    // A 1-bit document gets no mask plane, so no user mask is kept for it.
    const int64_t maskBytes = depth == 1 ? 0 : PsdPlaneBytes(layer->maskWidth, layer->maskHeight, depth);
    if (planeBytes < 0 || maskBytes < 0) return kPsdErrMemory;
    // Layer and mask can differ in size but share one buffer with equal slots, so a slot must hold
    // the larger of the two.
    const int64_t stride = std::max(planeBytes, maskBytes);
    // Neither the layer nor its mask has an area, but any channel data must still be passed over.
    if (stride <= 0) {
        for (const PsdChannel& channel : layer->channels) {
            if (channel.length > PsdRemaining(context)) return kPsdErrShort;
            PsdSkip(channel.length, context);
        }
        return kPsdOk;
    }
    // Every channel's data must lie in the file before anything is allocated for it.
    int64_t stated = 0;
    for (const PsdChannel& channel : layer->channels)
        stated += std::max(0, channel.length);
    if (stated > PsdRemaining(context)) return kPsdErrShort;
    // Planes are kept only for channels whose data can fill them; a small file must not make the reader
    // allocate planes (and pixels) it cannot hold.
    const auto fills = [&](const PsdChannel& channel) {
        // The two bytes taken off are the compression method, which is counted in the channel's
        // length. It has not been read at this point, so -1 is passed in its place.
        const int64_t bytes = channel.id == -2 ? maskBytes : planeBytes;
        return bytes > 0 && PsdMaxDecodedBytes(-1, int64_t(channel.length) - 2) >= bytes;
    };
    PlaneSlots slots(layer->channels.size());
    int64_t filled = 0;
    for (size_t i = 0; i < layer->channels.size(); ++i) {
        if (fills(layer->channels[i])) slots[i] = filled++;
    }
    // At least two bytes are skipped for each channel, even if its stated length is smaller, to
    // match the main loop, which reads a method word for every channel.
    if (filled == 0) {
        // No channel can give the layer pixels: it keeps none.
        for (const PsdChannel& channel : layer->channels)
            PsdSkip(std::max(channel.length, 2), context);
        return kPsdOk;
    }
    // Channels that cannot fill a plane all point to the one slot after the filled ones. If the
    // second of four channels is such a one, the slots are 0, 3, 1, 2 and four planes are needed.
    for (size_t i = 0; i < layer->channels.size(); ++i) {
        if (!fills(layer->channels[i])) slots[i] = filled;
    }
    const bool shared = filled < static_cast<int64_t>(layer->channels.size());
    // A mask the data cannot fill is not kept: the planes then take the layer's size, however large the
    // mask's rectangle says it is.
    const bool maskFilled =
        std::any_of(layer->channels.begin(), layer->channels.end(),
                    [&](const PsdChannel& channel) { return channel.id == -2 && fills(channel); });
    const int64_t planeStride = maskFilled ? stride : planeBytes;
    const int64_t need = PsdCheckedProduct(planeStride, filled + (shared ? 1 : 0));
    if (need < 0) return kPsdErrMemory;
    // Planes a channel does not fill stay zero rather than keeping another layer's pixels.
    context->planes.assign(static_cast<size_t>(std::max<int64_t>(need, 0x3000)), 0);
    context->planeStride = static_cast<int32_t>(planeStride);
    for (size_t i = 0; i < layer->channels.size(); ++i) {
        const PsdChannel& channel = layer->channels[i];
        // Read before the length is tested, so even a channel without data uses up its method
        // word.
        const int32_t method = PsdReadU16(context);
        const int64_t dataBytes = int64_t(channel.length) - 2;
        if (dataBytes <= 0) continue;
        // The earlier total does not count the method words of channels with a stated length below
        // two, so each channel is tested again at its real position.
        if (dataBytes > PsdRemaining(context)) return kPsdErrShort;
        if (!fills(channel)) {
            PsdSkip(static_cast<int32_t>(dataBytes), context);
            continue;
        }
        // The buffer only grows from one layer to the next and can hold old bytes at its end, so
        // dataBytes and not its size gives the valid length.
        if (static_cast<int64_t>(context->compressed.size()) < dataBytes)
            context->compressed.resize(static_cast<size_t>(std::max<int64_t>(dataBytes, 4096)));
        if (PsdRead(static_cast<int32_t>(dataBytes), context, context->compressed.data()) < dataBytes)
            return kPsdErrShort;
        const bool isMask = channel.id == -2;
        const int32_t width = isMask ? layer->maskWidth : layer->width;
        const int32_t height = isMask ? layer->maskHeight : layer->height;
        const int64_t bytes = isMask ? maskBytes : planeBytes;
        const int32_t status =
            PsdDecodeChannel(method, context->compressed.data(), dataBytes, width, height, depth,
                             context->planes.data() + slots[i] * planeStride, bytes);
        if (status != kPsdOk) return status;
    }
    const int64_t pixelCount = int64_t(layer->width) * layer->height;
    if (pixelCount > 0) {
        if (PsdCheckedProduct(pixelCount, 4) < 0) return kPsdErrMemory;
        // Sized even if the conversion then finds a channel missing; such a layer keeps
        // transparent pixels.
        layer->pixels.assign(static_cast<size_t>(pixelCount), 0);
        ConvertLayer(context, layer, context->planes, slots, planeStride);
    }
    const int64_t maskPixels = int64_t(layer->maskWidth) * layer->maskHeight;
    if (maskPixels > 0 && maskBytes > 0 && maskFilled) {
        for (size_t i = 0; i < layer->channels.size(); ++i) {
            // A second entry with this id may point to the shared plane of zeros, so the test is
            // repeated here. The first entry that has real data supplies the mask, one byte per
            // pixel.
            if (layer->channels[i].id != -2 || !fills(layer->channels[i])) continue;
            const uint8_t* plane = context->planes.data() + slots[i] * planeStride;
            const int32_t step = depth == 16 ? 2 : 1;
            layer->userMask.resize(static_cast<size_t>(maskPixels));
            for (int64_t k = 0; k < maskPixels; ++k)
                layer->userMask[k] = plane[k * step];
            break;
        }
    }
    return kPsdOk;
}

// Walks from the last layer to the first, so a folder is met before its members and the end marker
// after them. For the order end marker, A, B, folder, C, both A and B get folder 3 and C gets -1.
// The number is an index into this list, so reordering the list afterwards would break it.
void GroupIntoFolders(std::vector<PsdLayer>& layers) {
    int32_t folder = -1;
    for (int32_t i = static_cast<int32_t>(layers.size()) - 1; i >= 0; --i) {
        if (layers[i].type == kPsdLayerFolder) {
            folder = i;
        } else if (layers[i].type == kPsdLayerSectionEnd) {
            folder = -1;
        } else if (layers[i].type == kPsdLayerNormal) {
            layers[i].folder = folder;
        }
    }
}

// Serves both the main layer info and the 16-bit block. A length of zero keeps the layers already
// in the context, while a successful read replaces them all.
int32_t ReadLayerInfo(PsdContext* context, int64_t sectionEnd) {
    const uint32_t length = PsdReadU32(context);
    if (length == 0) return kPsdOk;
    // An odd length is padded to even, but never past the section: writers that end the section right
    // after an odd layer info leave no pad byte, and what follows must be read from its true start.
    const int64_t end = std::min(int64_t(context->position) + length + (length & 1),
                                 std::max(sectionEnd, int64_t(context->position) + length));
    // If the data starts at 100 with a length of 7, the end is 108 inside a longer section but 107
    // when the section itself stops there.
    if (end > context->fileSize) return kPsdErrShort;
    // The count can be stored as a negative number; only its magnitude is used. It is widened
    // before the sign is changed.
    const int16_t signedCount = static_cast<int16_t>(PsdReadU16(context));
    const int32_t count = signedCount < 0 ? -int32_t(signedCount) : signedCount;
    // A record takes at least 34 bytes, so 100 layers need 3400. Without this test a false count
    // would create the layers before the shortage showed.
    if (int64_t(count) * kMinLayerRecordBytes > end - context->position) return kPsdErrShort;
    std::vector<PsdLayer> layers(static_cast<size_t>(count));
    for (PsdLayer& layer : layers) {
        const int32_t status = ReadLayerRecord(context, &layer);
        if (status != kPsdOk) return status;
    }
    // This needs a second pass because the pixel data starts only after the last record.
    for (PsdLayer& layer : layers) {
        const int32_t status = ReadLayerPixels(context, &layer);
        if (status != kPsdOk) return status;
    }
    PsdSkipTo(context, end);
    GroupIntoFolders(layers);
    // Handed over only now, so an error in any record or channel leaves the context's earlier
    // layers in place.
    context->layers = std::move(layers);
    context->layerCount = static_cast<int16_t>(count);
    return kPsdOk;
}

// Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
void ReleaseWorkBuffers(PsdContext* context) {
    std::vector<uint8_t>().swap(context->planes);
    std::vector<uint8_t>().swap(context->compressed);
}

void ReadGlobalMask(PsdContext* context) {
    const uint32_t length = PsdReadU32(context);
    if (length == 0) return;
    const int64_t end = int64_t(context->position) + length;
    context->maskOverlayColor = PsdReadColor(context);
    context->maskOpacity = static_cast<int16_t>(PsdReadU16(context));
    context->maskKind = PsdReadU8(context);
    PsdSkipTo(context, end);
}

}  // namespace

// Leaves the position at the section's end when it succeeds. Modes that need no layers jump there
// directly.
int32_t PsdReadLayerSection(PsdContext* context) {
    const uint32_t length = PsdReadU32(context);
    if (length == 0) return kPsdOk;
    // The section must fit in the file: past it there would be no composite image to read.
    if (length > static_cast<uint32_t>(std::max(0, PsdRemaining(context)))) return kPsdErrShort;
    const int64_t sectionEnd = int64_t(context->position) + length;
    if (context->mode == PSD_READ_IMAGE || context->mode == PSD_READ_THUMBNAIL ||
        context->mode == PSD_READ_EXIF) {
        PsdSkipTo(context, sectionEnd);
        return kPsdOk;
    }
    int32_t status = ReadLayerInfo(context, sectionEnd);
    // Done before the status is tested, so a failed read frees the buffers as well.
    ReleaseWorkBuffers(context);
    if (status != kPsdOk) return status;
    if (sectionEnd - context->position >= 4) ReadGlobalMask(context);

    status = kPsdOk;
    // Signature, key and length take 12 bytes, so a block is read only if at least one byte can
    // follow its header.
    while (sectionEnd - context->position > 12) {
        // Anything other than a signature ends the search for blocks without an error, and the
        // rest of the section is skipped.
        if (PsdReadU32(context) != kSignature8BIM) break;
        const uint32_t key = PsdReadU32(context);
        // Handled before the block length is read, because ReadLayerInfo takes that same field as
        // its own length.
        if (key == PsdFourCC("Lr16")) {
            status = ReadLayerInfo(context, sectionEnd);
            ReleaseWorkBuffers(context);
            continue;
        }
        const int64_t blockLength = PsdReadU32(context);
        // A block that claims more than the section holds is cut at the section's end, which also
        // bounds the patterns inside it.
        const int64_t blockEnd = std::min<int64_t>(int64_t(context->position) + blockLength, sectionEnd);
        if ((key == PsdFourCC("Patt") || key == PsdFourCC("Pat2")) && blockLength > 3) {
            while (blockEnd - context->position >= 4) {
                const int32_t before = context->position;
                status = PsdReadPattern(context, blockEnd);
                // Each pattern must move the position forward; without this test one that did not
                // would repeat for ever.
                if (context->position <= before) break;
            }
            ReleaseWorkBuffers(context);
        }
        PsdSkipTo(context, blockEnd);
        if (PsdAtEnd(context)) break;
    }
    PsdSkipTo(context, sectionEnd);
    return status;
}
