/*
 * Shortens an overlong label without splitting a UTF-8 character.
 */
#include "import/device/DeviceSource.h"

std::string LimitSourceLabel(std::string label) {
    if (label.size() <= kSourceLabelMax) return label;
    std::size_t end = kSourceLabelMax;
    // Steps back over continuation bytes (10xxxxxx): if a three-byte character starts at byte 98,
    // the cut moves from 99 to 98 and drops it whole.
    while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
        --end;
    label.resize(end);
    return label;
}
