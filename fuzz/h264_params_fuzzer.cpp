// Feeds arbitrary bytes as an Annex B stream to the H.264 NAL unit reader and parses every sequence and
// picture parameter set it finds; what is accepted is compared with the set before it and measured.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/NalUnitReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The reader rewrites its bytes in place: a heap copy of exactly the input's size.
    std::vector<uint8_t> bytes(data, data + size);
    SeqParamSet lastSps;
    PicParamSet lastPps;
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        if (unit.nal_unit_type == 7) {
            SeqParamSet sps;
            if (ReadSeqParamSetUnit(unit.data, unit.payloadSize, sps) == 0) {
                SeqParamSetsEqual(lastSps, sps);
                const PictureSizeRecord picture = PictureSizeOf(sps);
                if (picture.width <= 0 || picture.height <= 0) __builtin_trap();
                lastSps = sps;
            }
        } else if (unit.nal_unit_type == 8) {
            PicParamSet pps;
            if (ReadPicParamSetUnit(unit.data, unit.payloadSize, pps) == 0) {
                PicParamSetsEqual(lastPps, pps);
                lastPps = std::move(pps);
            }
        } else {
            // Any other unit: read it as Exp-Golomb codes to its end.
            BitReader bits;
            InitBitReaderOnNalPayload(bits, unit.data, unit.payloadSize);
            while (!ReaderOverrun(bits))
                ReadSE(bits);
        }
    });
    return 0;
}
