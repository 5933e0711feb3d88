// Building blocks of the input path that collects NAL units from arbitrary pieces of a byte stream: the unit
// being collected, and the cache of every parameter-set unit seen, which is replayed when decoding restarts
// at a later picture. Both keep whole units of any length: a set cut short would be replayed as another set,
// and a unit longer than a fixed buffer would run past it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The NAL unit being collected: the start code 0 0 1 and the bytes that followed it so far.
class NalCollector {
  public:
    // A unit larger than this is dropped (no picture's slice comes near it).
    static constexpr size_t kMaxUnitBytes = size_t{64} << 20;

    void Begin() {
        bytes_.assign({0, 0, 1});
        dropped_ = false;
    }
    // Appends the next bytes; false once the unit has grown past kMaxUnitBytes (it is then dropped).
    bool Append(const uint8_t* data, size_t size);
    // The collected unit with its start code; empty before Begin and for a dropped unit.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Cuts the first bytes of a start code that turned out to end the unit, then the unit's trailing zero
    // bytes (its first byte stays).
    void CutStartCode(size_t bytes);
    void Clear() { bytes_.clear(); }

  private:
    std::vector<uint8_t> bytes_;
    bool dropped_ = false;
};

class ParamSetCache {
  public:
    // unit: a collected unit, start code (0 0 1 or 0 0 0 1) first. 0 when cached; 1 when refused: a sequence
    // parameter set of a profile other than 66, 77 and 100, with reserved_zero_2bits not 0 or an id above 31;
    // a picture parameter set with an id above 255; a unit too short to hold its id.
    int CacheSeqParamSet(const uint8_t* unit, size_t size);
    int CachePicParamSet(const uint8_t* unit, size_t size);
    bool HasSeqParamSet() const { return seqSeen_; }
    bool HasPicParamSet() const { return picSeen_; }
    // The last sequence parameter set offered was refused for its profile.
    bool LastSeqParamSetUnsupported() const { return unsupported_; }
    // Every cached unit, the sequence parameter sets in id order, then the picture parameter sets.
    std::vector<const std::vector<uint8_t>*> Replay() const;

  private:
    std::array<std::vector<uint8_t>, 32> sps_;
    std::array<std::vector<uint8_t>, 256> pps_;
    bool seqSeen_ = false, picSeen_ = false, unsupported_ = false;
};
