#include "media/files/exif/IptcInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/services/ByteStream.h"
#include "media/files/ByteFields.h"

namespace {

using namespace byte_fields;

// The dataset number that fills each field.
constexpr uint8_t kDatasets[kIptcFieldCount] = {80, 85, 110, 115, 122, 120, 105, 40, 5,
                                                55, 90, 95,  101, 103, 15,  20,  25, 116};

// Reads one "8BIM" resource at `at`: its id, the offset of its data and the data's length (cut to the
// payload). False when the resource does not fit.
bool ParseResource(const uint8_t* payload, size_t size, size_t at, unsigned* id, size_t* dataOffset,
                   uint32_t* dataLength) {
    if (size < 4 || at > size - 4 || std::memcmp(payload + at, "8BIM", 4) != 0) return false;
    size_t position = at + 4;
    if (size - position < 3) return false;
    *id = (payload[position] << 8) | payload[position + 1];
    position += 2;
    const size_t nameBytes = payload[position] + 1u;  // the length byte and the name, filled up to even
    position += nameBytes + (nameBytes & 1);
    if (position > size || size - position < 4) return false;
    *dataLength = Be32(payload + position);
    *dataOffset = position + 4;
    return true;
}

}  // namespace

int FindApp13Segment(CByteStream* stream) {
    if (!stream) return 0;
    const int64_t length = stream->GetLength();
    if (length < 4 || stream->Seek(0, kSeekFromStart) != 0) return 0;
    uint8_t start[2];
    if (!ReadFully(stream, start, 2) || start[0] != 0xFF || start[1] != 0xD8) return 0;
    for (;;) {
        uint8_t segment[4];
        if (!ReadFully(stream, segment, 4)) return 0;
        if (segment[2] == 0 && segment[3] == 0) return 0;
        const int payload = ((segment[2] << 8) | segment[3]) - 2;
        // Metadata may follow the tables (DQT, DHT); only the scan or the image's end closes the search.
        if (segment[0] == 0xFF && (segment[1] == 0xDA || segment[1] == 0xD9)) return 0;
        // A length below 2 would move backwards: the markers are damaged.
        if (payload < 0) return 0;
        if (segment[0] == 0xFF && segment[1] == 0xED) return payload;
        const int64_t next = stream->Seek(payload, kSeekFromCurrent);
        if (next < 0 || next >= length) return 0;
    }
}

bool FindIptcResource(const uint8_t* payload, size_t size, size_t* offset, size_t* length) {
    static constexpr char kHeader[] = "Photoshop 3.0";
    size_t at = 0;
    if (size >= sizeof kHeader && std::memcmp(payload, kHeader, sizeof kHeader) == 0) at = sizeof kHeader;
    // Walk the resources in order; data of one resource is never mistaken for the start of another.
    unsigned id = 0;
    size_t dataOffset = 0;
    uint32_t dataLength = 0;
    while (ParseResource(payload, size, at, &id, &dataOffset, &dataLength)) {
        if (id == 0x0404) {
            *offset = dataOffset;
            // The low 16 bits of the size give the block's length; it never reaches past the payload.
            *length = std::min<size_t>(dataLength & 0xFFFF, size - dataOffset);
            return true;
        }
        const uint64_t next = uint64_t{dataOffset} + dataLength + (dataLength & 1);
        if (next >= size) break;
        at = static_cast<size_t>(next);
    }
    return false;
}

int CIptcInfo::Load(CByteStream* stream, CIptcInfo* info) {
    if (!stream || !info) return 0;
    info->Free();
    const int payloadLength = FindApp13Segment(stream);
    if (payloadLength <= 0) return 0;
    info->payloadStart = static_cast<int32_t>(stream->Tell());
    std::vector<uint8_t> payload;
    try {
        payload.resize(static_cast<size_t>(payloadLength));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!ReadFully(stream, payload.data(), payload.size())) return 0;
    info->payloadEnd = static_cast<int32_t>(stream->Tell());

    size_t blockOffset = 0, blockLength = 0;
    if (!FindIptcResource(payload.data(), payload.size(), &blockOffset, &blockLength)) return 1;
    const uint8_t* block = payload.data() + blockOffset;
    size_t offset = 0;
    while (offset + 5 <= blockLength) {
        const uint8_t* record = block + offset;
        if (record[0] != 0x1C) break;
        const uint8_t recordNumber = record[1];
        const uint8_t dataset = record[2];
        const size_t dataLength = (record[3] << 8) | record[4];
        // Extended lengths (top bit set) are not read.
        if (record[3] & 0x80) break;
        if (dataLength > blockLength - offset - 5) break;  // a record may not run past its block
        offset += dataLength + 5;
        // The envelope record (1) and empty datasets come before and between the texts: pass them by.
        if (recordNumber != 2 || dataLength == 0) continue;
        const char* data = reinterpret_cast<const char*>(record + 5);
        std::string text(data, strnlen(data, dataLength));
        const auto found = std::find(std::begin(kDatasets), std::end(kDatasets), dataset);
        if (found == std::end(kDatasets)) continue;
        auto& field = info->texts[static_cast<size_t>(found - std::begin(kDatasets))];
        const bool joins = dataset == 20 || dataset == 25;
        if (joins && field) {
            *field += ' ';
            *field += text;
        } else {
            field = std::move(text);
        }
    }
    return 1;
}

void CIptcInfo::Free() {
    for (auto& text : texts)
        text.reset();
}

const char* CIptcInfo::Text(IptcField field) const {
    const auto& text = texts[static_cast<size_t>(field)];
    return text ? text->c_str() : nullptr;
}
