/*
 * Turns a parsed SkinSource into the bytes of a container: a signature, four header integers and
 * one record for each top-level element. Record calls itself for the children of a group, so their
 * records lie inside the group's own data. Records and image blocks begin with their size, which
 * counts the size field too. The limits on names and numbers are not tested again here but taken
 * as kept by the parser.
 */
#include "SkinWriter.h"

#include <cstring>

namespace skinc {
namespace {

using Bytes = std::vector<uint8_t>;

// Written without its terminating zero, so it takes 21 bytes and the header integers start at
// offset 21.
constexpr char kMagic[] = "Vistrelle UI File 1.0";
// A block that consists of its own 4-byte size field and nothing else.
constexpr uint32_t kAbsentImageBlock = 4;

// Shifting out the low byte first gives the same file whatever the byte order of the machine.
void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutImage(Bytes& out, const SkinSource& source, const std::string& id) {
    if (id.empty()) {
        PutU32(out, kAbsentImageBlock);
        return;
    }
    const EmbeddedImage& image = source.images.at(id);
    // 16 covers this size field and the three integers after it. A 24-bit image of 5 by 2 pixels
    // has 2 rows of 16 bytes, so its size is 48.
    PutU32(out, uint32_t(16 + image.pixels.size()));
    PutU32(out, uint32_t(image.height));
    PutU32(out, uint32_t(image.width));
    PutU32(out, uint32_t(image.bits));
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
}

// Builds the part that depends on the kind first, because the record starts with a size that must
// include it.
Bytes Record(const SkinSource& source, const SourceElement& element) {
    Bytes data;
    switch (element.kind) {
        case ElementKind::Item:
            PutU32(data, uint32_t(element.value));
            break;
        case ElementKind::Button:
            // Absent images are written as well, since a block's state follows only from its
            // position.
            for (const std::string& id : element.images)
                PutImage(data, source, id);
            break;
        case ElementKind::Slider:
            PutU32(data, uint32_t(element.value));
            for (const std::string& id : element.images)
                PutImage(data, source, id);
            break;
        case ElementKind::Group:
            PutU32(data, uint32_t(element.stretchHorizontal));
            PutU32(data, uint32_t(element.split2));
            PutImage(data, source, element.background);
            // Children need a count because they share the group's data, whereas the top-level
            // records simply run to the end of the file.
            PutU32(data, uint32_t(element.children.size()));
            for (const SourceElement& child : element.children) {
                const Bytes childRecord = Record(source, child);
                data.insert(data.end(), childRecord.begin(), childRecord.end());
            }
            break;
    }
    Bytes out;
    // 56 is the fixed part: 4 for the size, 32 for the name, 12 for kind, anchors and split, and 8
    // for the four 16-bit values. An item with its 4-byte value makes 60.
    PutU32(out, uint32_t(56 + data.size()));
    char name[32] = {};
    // At most 31 bytes are copied into the zeroed field, so the name always ends with a zero.
    std::memcpy(name, element.name.data(), std::min<size_t>(element.name.size(), 31));
    out.insert(out.end(), name, name + 32);
    // The numbers of ElementKind go into the file as they are, so changing them changes the
    // format.
    PutU32(out, uint32_t(element.kind));
    PutU32(out, uint32_t(element.anchors));
    PutU32(out, uint32_t(element.split));
    // Height comes before width and y before x, as in the image blocks and the header.
    PutU16(out, uint16_t(element.height));
    PutU16(out, uint16_t(element.width));
    // A negative position is stored in two's complement: -5 becomes 0xFFFB.
    PutU16(out, uint16_t(int16_t(element.y)));
    PutU16(out, uint16_t(int16_t(element.x)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

std::vector<uint8_t> WriteSkinContainer(const SkinSource& source) {
    Bytes out(kMagic, kMagic + sizeof(kMagic) - 1);
    PutU32(out, uint32_t(source.header1));
    PutU32(out, uint32_t(source.header2));
    PutU32(out, uint32_t(source.designHeight));
    PutU32(out, uint32_t(source.designWidth));
    for (const SourceElement& element : source.elements) {
        const Bytes record = Record(source, element);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

}  // namespace skinc
