// Reading a byte stream that arrives in pieces: the search for the next start code across the end of the
// unit collected so far and the next piece, and the few header fields read from a collected unit before it
// is decoded.
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes before the NAL header: 4 for 0 0 0 1, 3 for 0 0 1; 0 when the unit starts with neither.
size_t StartCodeLength(const uint8_t* unit, size_t size);
// ue(v) at bit `bit` of the bytes; false when the code runs past them or is longer than 31 bits.
bool ReadUeAt(const uint8_t* bytes, size_t size, size_t bit, uint32_t& value);

struct NalSearch {
    bool found = false;  // a start code was found
    size_t append = 0;   // input bytes before it, which end the unit being collected
    size_t header = 0;   // index of the new unit's header byte in the input
    size_t dropCollected =
        0;  // bytes of a start code split across the pieces, to cut from the collected unit
};

// The next start code of the stream: first one split between the end of the collected unit (collected,
// start code 0 0 1 first; empty when nothing is collected) and the input's first bytes, then one inside the
// input with at least one byte after it (a code at the very end is found with the next piece).
NalSearch FindNextNal(const uint8_t* collected, size_t collectedSize, const uint8_t* input, size_t size);

// slice_type of a collected slice unit (start code first); -1 when it cannot be read.
int32_t CollectedSliceType(const uint8_t* unit, size_t size);
// first_mb_in_slice of a collected slice unit is 0 (its first payload bit is 1).
bool CollectedSliceStartsPicture(const uint8_t* unit, size_t size);
