/*
 * Supplies the scan tables, chroma DC step and QP update used around residual decoding. Both scan
 * sets are built together on the first request and only read afterwards, so the returned
 * references stay valid. The two arithmetic functions keep no state.
 */
#include "h264/pipeline/ResidualCommon.h"

#include <cstddef>

#include "h264/front/syntax/ScanTables.h"
#include "h264/pipeline/FieldScans.h"

namespace {

ResidualScans ScansFor(bool field) {
    const auto& scan8x8 = field ? kFieldScan8x8 : kZigZagScan8x8;
    ResidualScans s{field ? kFieldScan4x4.data() : kZigZagScan4x4.data(), scan8x8.data(), {}};
    // Deals the 64 scan positions out in turn: sub-block 1 gets entries 1, 5, 9 and so on up to
    // 61.
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t k = 0; k < 16; ++k)
            s.interleaved8x8[j][k] = scan8x8[4 * k + j];
    return s;
}

}  // namespace

const ResidualScans& ResidualScansOf(bool field) {
    static const ResidualScans frame = ScansFor(false), fieldScans = ScansFor(true);
    return field ? fieldScans : frame;
}

void ChromaDcTransform(int16_t* component, int32_t scale) {
    const int32_t c0 = component[0], c1 = component[16], c2 = component[32], c3 = component[48];
    const std::array<int32_t, 4> f = {c0 + c1 + c2 + c3, c0 - c1 + c2 - c3, c0 + c1 - c2 - c3,
                                      c0 - c1 - c2 + c3};
    // The product is formed in 64 bits so that a large scale cannot overflow before the shift.
    for (std::size_t k = 0; k < 4; ++k)
        component[16 * k] = static_cast<int16_t>((int64_t{f[k]} * scale) >> 7);
}

int32_t QpAfterDelta(int32_t qp, int32_t delta, int32_t& error) {
    int64_t sum = int64_t{qp} + delta;
    // A single wrap: QP 50 with delta 5 gives 55, then 3. QP 10 with delta 100 gives 110, then 58,
    // which is an error. `error` is written only on failure, so an earlier error survives a good
    // call.
    if (sum < 0)
        sum += 52;
    else if (sum > 51)
        sum -= 52;
    if (sum < 0 || sum > 51) {
        error = 1;
        return 28;
    }
    return static_cast<int32_t>(sum);
}
