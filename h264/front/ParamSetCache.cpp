/*
 * Collects one NAL unit from pieces and keeps the newest whole copy of each parameter set in a
 * slot chosen by its id. Only the profile, constraint bits and id are parsed here; a set that
 * fails those checks leaves the slots as they were. Replay lists sequence sets before picture
 * sets, because a picture set names its sequence set by id.
 */
#include "h264/front/ParamSetCache.h"

#include "h264/front/CollectedNal.h"

#include <algorithm>

bool NalCollector::Append(const uint8_t* data, size_t size) {
    // Once dropped, further pieces are refused until Begin; Clear does not lift this.
    if (dropped_) return false;
    if (bytes_.size() + size > kMaxUnitBytes) {
        bytes_.clear();
        dropped_ = true;
        return false;
    }
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
}

void NalCollector::CutStartCode(size_t bytes) {
    // At least one byte stays if there was one. Example: 0 0 1 68 CE 0 0 0 (hex) cut by 2 leaves
    // one trailing zero, which the loop removes, giving five bytes.
    bytes_.resize(bytes_.size() > bytes ? bytes_.size() - bytes : std::min<size_t>(bytes_.size(), 1));
    while (bytes_.size() > 1 && bytes_.back() == 0)
        bytes_.pop_back();
}

int ParamSetCache::CacheSeqParamSet(const uint8_t* unit, size_t size) {
    const size_t header = StartCodeLength(unit, size);
    // The NAL header byte and three fixed bytes precede the id, so this test also keeps size -
    // header - 4 from wrapping below zero.
    if (header == 0 || size < header + 4) return 1;
    const uint8_t* payload = unit + header + 1;  // profile_idc, constraint flags, level_idc, id
    const uint8_t profile = payload[0];
    unsupported_ = profile != 66 && profile != 77 && profile != 100;
    // Of the constraint byte's low four bits only the last two are reserved: the two before them are
    // constraint_set4_flag and constraint_set5_flag, set in progressive and constrained High streams.
    if ((profile != 66 && profile != 77 && profile != 100) || (payload[1] & 0x03) != 0) return 1;
    uint32_t id = 0;
    if (!ReadUeAt(payload + 3, size - header - 4, 0, id) || id > 31) return 1;
    sps_[id].assign(unit, unit + size);
    seqSeen_ = true;
    return 0;
}

int ParamSetCache::CachePicParamSet(const uint8_t* unit, size_t size) {
    const size_t header = StartCodeLength(unit, size);
    if (header == 0 || size < header + 2) return 1;
    uint32_t id = 0;
    if (!ReadUeAt(unit + header + 1, size - header - 1, 0, id) || id > 255) return 1;
    pps_[id].assign(unit, unit + size);
    picSeen_ = true;
    return 0;
}

// The pointers lead into the cache itself: they must not outlive it, and caching a set with the
// same id changes the unit they show.
std::vector<const std::vector<uint8_t>*> ParamSetCache::Replay() const {
    std::vector<const std::vector<uint8_t>*> units;
    for (const auto& unit : sps_)
        if (!unit.empty()) units.push_back(&unit);
    for (const auto& unit : pps_)
        if (!unit.empty()) units.push_back(&unit);
    return units;
}
