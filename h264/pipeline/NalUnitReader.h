// Cuts an Annex B byte stream into NAL units, one per call, turning each unit's bytes into its payload in
// place: the start code is dropped, the emulation-prevention bytes are removed and the payload is moved to
// the front of the bytes given.
#pragma once

#include <cstdint>

struct NalUnit {
    int32_t payloadSize = 0;         // out: payload bytes now at data, the NAL unit header byte included
    int32_t bytesAvailable = 0;      // in: bytes from data to the end of the caller's buffer
    int32_t nal_unit_type = 0;       // out: bits 4..0 of the header byte
    int32_t nal_ref_idc = 0;         // out: bits 6..5
    int32_t forbidden_zero_bit = 0;  // out: bit 7
    uint8_t* data = nullptr;         // in: first byte not yet consumed; out: the payload, header byte first
    int32_t headerOffset = 0;  // out: index of the header byte in the bytes given (zeros plus start code)
};

class NALU {
  public:
    virtual ~NALU() = default;
    // Bytes consumed (> 0) when a unit was found, 0 when no bytes are available, -1 when the bytes hold no
    // usable start code (the record is then left as it was).
    virtual int32_t ExtractNext(NalUnit& unit) = 0;
};

// The Annex B byte-stream format. Keeps no state between calls.
class AnnexbNALU final : public NALU {
  public:
    int32_t ExtractNext(NalUnit& unit) override;
};

// Where the first start code (00 00 01) of the bytes begins, or size when there is none.
int32_t FirstStartCode(const uint8_t* bytes, int32_t size);

// Calls visit(const NalUnit&) for every unit of an Annex B stream held in bytes (rewritten in place); bytes
// before the first start code belong to no unit and are passed over. The result is that of the last
// ExtractNext: 0 when the stream ended with its last unit.
template <class Visit>
int32_t ForEachNalUnit(uint8_t* bytes, int32_t size, Visit&& visit) {
    AnnexbNALU reader;
    NalUnit unit;
    const int32_t first = FirstStartCode(bytes, size);
    unit.data = bytes + first;
    unit.bytesAvailable = size - first;
    int32_t consumed;
    while ((consumed = reader.ExtractNext(unit)) > 0) {
        visit(static_cast<const NalUnit&>(unit));
        unit.data += consumed;
        unit.bytesAvailable -= consumed;
    }
    return consumed;
}
