#include "media/files/bmp/BmpRle.h"

#include <algorithm>

BmpIndexPicture DecodeBmpRle(const std::vector<uint8_t>& data, int width, int height, int bits) {
    BmpIndexPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rows.resize(size_t(height));
    const bool nibbles = bits == 4;
    size_t pos = 0;
    int x = 0, row = 0;
    auto put = [&](uint8_t index) {
        if (x < width && row < height) {
            std::vector<uint8_t>& indexes = picture.rows[size_t(row)];
            if (indexes.empty()) indexes.assign(size_t(width), 0);
            indexes[size_t(x)] = index;
        }
        ++x;
    };
    while (row < height && pos + 1 < data.size()) {
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // A run, cut at the end of the row; four-bit runs alternate the high and low nibble.
            for (int i = 0; i < count && x < width; ++i) {
                put(nibbles ? uint8_t(i & 1 ? value & 0x0F : value >> 4) : value);
            }
            continue;
        }
        if (value == 0) {  // end of row
            x = 0;
            ++row;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // move right and down
            if (pos + 1 >= data.size()) break;
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
        } else {  // a literal of `value` pixels, padded to an even byte count
            const size_t literalBytes = nibbles ? (size_t(value) + 1) / 2 : value;
            const size_t available = std::min(literalBytes, data.size() - pos);
            for (int i = 0; i < value; ++i) {
                const size_t byte = nibbles ? size_t(i) / 2 : size_t(i);
                if (byte >= available) break;
                const uint8_t b = data[pos + byte];
                if (x < width) put(nibbles ? uint8_t(i & 1 ? b & 0x0F : b >> 4) : b);
            }
            pos += literalBytes + (literalBytes & 1);
        }
    }
    return picture;
}
