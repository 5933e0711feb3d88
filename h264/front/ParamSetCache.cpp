#include "h264/front/ParamSetCache.h"

namespace {

// Bytes before the NAL header: 4 for 0 0 0 1, 3 for 0 0 1; 0 when the unit starts with neither.
size_t StartCodeLength(const uint8_t* unit, size_t size) {
    if (size >= 4 && unit[0] == 0 && unit[1] == 0 && unit[2] == 0 && unit[3] == 1) return 4;
    if (size >= 3 && unit[0] == 0 && unit[1] == 0 && unit[2] == 1) return 3;
    return 0;
}

// ue(v) at bit `bit` of the bytes; false when the code runs past them or is longer than 31 bits.
bool ReadUe(const uint8_t* bytes, size_t size, size_t bit, uint32_t& value) {
    auto bitAt = [&](size_t at) { return (bytes[at / 8] >> (7 - at % 8)) & 1; };
    int zeros = 0;
    for (;; ++zeros, ++bit) {
        if (bit >= 8 * size || zeros > 31) return false;
        if (bitAt(bit)) break;
    }
    ++bit;
    if (bit + zeros > 8 * size) return false;
    uint64_t info = 0;
    for (int i = 0; i < zeros; ++i)
        info = (info << 1) | bitAt(bit++);
    value = static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + info);
    return true;
}

}  // namespace

bool NalCollector::Append(const uint8_t* data, size_t size) {
    if (dropped_) return false;
    if (bytes_.size() + size > kMaxUnitBytes) {
        bytes_.clear();
        dropped_ = true;
        return false;
    }
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
}

int ParamSetCache::CacheSeqParamSet(const uint8_t* unit, size_t size) {
    const size_t header = StartCodeLength(unit, size);
    if (header == 0 || size < header + 4) return 1;
    const uint8_t* payload = unit + header + 1;  // profile_idc, constraint flags, level_idc, id
    const uint8_t profile = payload[0];
    if ((profile != 66 && profile != 77 && profile != 100) || (payload[1] & 0x0f) != 0) return 1;
    uint32_t id = 0;
    if (!ReadUe(payload + 3, size - header - 4, 0, id) || id > 31) return 1;
    sps_[id].assign(unit, unit + size);
    seqSeen_ = true;
    return 0;
}

int ParamSetCache::CachePicParamSet(const uint8_t* unit, size_t size) {
    const size_t header = StartCodeLength(unit, size);
    if (header == 0 || size < header + 2) return 1;
    uint32_t id = 0;
    if (!ReadUe(unit + header + 1, size - header - 1, 0, id) || id > 255) return 1;
    pps_[id].assign(unit, unit + size);
    picSeen_ = true;
    return 0;
}

std::vector<const std::vector<uint8_t>*> ParamSetCache::Replay() const {
    std::vector<const std::vector<uint8_t>*> units;
    for (const auto& unit : sps_)
        if (!unit.empty()) units.push_back(&unit);
    for (const auto& unit : pps_)
        if (!unit.empty()) units.push_back(&unit);
    return units;
}
