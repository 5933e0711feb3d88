// Reconstruction of one macroblock: motion-compensated prediction from the reference stores, the inverse
// DCT of the current scale and the block add.
#include "core/services/MyError.h"
#include "playback/mpeg/MpegVideoDecoder.h"
#include "playback/mpeg/MpegVlc.h"

namespace mpeg {

// Rounds towards zero, so opposite vectors stay symmetric: -5 shifted by 1 gives -2, where a plain
// right shift would give -3. An extraShift of 1 turns a vertical frame vector into field rows.
int MpegVideoDecoder::ScaleVector(int v, int extraShift) const {
    const int shift = scaleShift + extraShift;
    return v >= 0 ? v >> shift : -((-v) >> shift);
}

// Writes into currentPlanes, so SelectStore must have run for this picture. The width is always a
// full scaled macroblock; only the height varies.
void MpegVideoDecoder::Predict(const Planes& source, int sourceField, int targetField, int lx, int lx2, int h,
                               int x, int y, int dx, int dy, bool average) {
    PredictionRequest request;
    request.source = source;
    request.sourceField = sourceField;
    request.target = currentPlanes;
    request.targetField = targetField;
    request.lx = lx;
    request.lx2 = lx2;
    request.w = mbSize;
    request.h = h;
    request.x = x;
    request.y = y;
    request.dx = dx;
    request.dy = dy;
    request.average = average;
    kernels->formPrediction(request, sizes);
}

// Frame prediction in a frame picture: the even and the odd rows from the same rows of the source. With at
// least two chroma rows per field that is one pass over all rows; at eighth scale the fields go apart,
// since a one-row field has chroma only for the first field.
void MpegVideoDecoder::PredictFrame(const Planes& source, int x, int y, int dx, int dy, bool average) {
    const int w = lumaWidth;
    // At eighth scale mbSize is 2, so each of the two passes below covers a single luma row.
    if (mbSize >= 4) {
        Predict(source, 0, 0, w, w, mbSize, x, y, dx, dy, average);
        return;
    }
    Predict(source, 0, 0, w, 2 * w, mbSize / 2, x, y, dx, dy, average);
    Predict(source, 1, 1, w, 2 * w, mbSize / 2, x, y, dx, dy, average);
}

// Derives the vectors to the opposite-parity fields from the transmitted one, scaled by field
// distance: half for one field period, three halves for three. Halves round away from zero, so 3
// gives 2 and 5, and -3 gives -2 and -5. The transmitted differences are then added.
void MpegVideoDecoder::DualPrimeVectors(int mvx, int mvy, const int dmvector[2], int dmv[2][2]) const {
    const int a = (mvx + (mvx > 0)) >> 1, b = (mvy + (mvy > 0)) >> 1;
    if (!FieldPicture()) {
        const int bigA = (3 * mvx + (mvx > 0)) >> 1, bigB = (3 * mvy + (mvy > 0)) >> 1;
        // dmv[0] predicts the top field from the bottom one, dmv[1] the reverse. The field order
        // decides which is the short distance. The -1 and +1 correct for the vertical offset
        // between the two parities.
        if (topFieldFirst) {
            dmv[0][0] = a + dmvector[0];
            dmv[0][1] = b + dmvector[1] - 1;
            dmv[1][0] = bigA + dmvector[0];
            dmv[1][1] = bigB + dmvector[1] + 1;
        } else {
            dmv[0][0] = bigA + dmvector[0];
            dmv[0][1] = bigB + dmvector[1] - 1;
            dmv[1][0] = a + dmvector[0];
            dmv[1][1] = b + dmvector[1] + 1;
        }
    } else {
        // A field picture has only one opposite-parity vector, so the second entry repeats the
        // first.
        dmv[0][0] = a + dmvector[0];
        dmv[0][1] = b + dmvector[1] + (CurrentField() == 0 ? -1 : 1);
        dmv[1][0] = dmv[0][0];
        dmv[1][1] = dmv[0][1];
    }
}

// The same motionType means different things by picture structure: 2 is frame prediction in a
// frame picture, but two half-height predictions in a field picture. 1 is field prediction and 3
// dual prime in both.
void MpegVideoDecoder::PredictForward(int x, int y, const MacroblockModes& mb) {
    const int w = lumaWidth, half = mbSize / 2;
    const auto& v0 = mb.pmv[0][0];
    const auto& v1 = mb.pmv[1][0];
    if (!FieldPicture()) {
        switch (mb.motionType) {
            case 2:
                PredictFrame(refOlder, x, y, ScaleVector(v0[0]), ScaleVector(v0[1]), false);
                return;
            case 1:
                // Each field is predicted with its own vector and source field. Position and
                // vertical vector are halved, since both are in frame rows while a field has every
                // other row.
                Predict(refOlder, mb.fieldSelect[0][0], 0, 2 * w, 2 * w, half, x, y / 2, ScaleVector(v0[0]),
                        ScaleVector(v0[1], 1), false);
                Predict(refOlder, mb.fieldSelect[1][0], 1, 2 * w, 2 * w, half, x, y / 2, ScaleVector(v1[0]),
                        ScaleVector(v1[1], 1), false);
                return;
            case 3: {
                // The vertical vector is brought to field rows before the opposite-parity vectors
                // are derived, so the calls below pass no extra shift.
                const int mvx = v0[0], mvy = v0[1] / 2;
                int dmv[2][2];
                DualPrimeVectors(mvx, mvy, mb.dmvector, dmv);
                // For each target field the same-parity prediction is written first and the
                // opposite-parity one averaged into it. Swapping a pair would average with old
                // pixels and then overwrite the result.
                Predict(refOlder, 0, 0, 2 * w, 2 * w, half, x, y / 2, ScaleVector(mvx), ScaleVector(mvy),
                        false);
                Predict(refOlder, 1, 0, 2 * w, 2 * w, half, x, y / 2, ScaleVector(dmv[0][0]),
                        ScaleVector(dmv[0][1]), true);
                Predict(refOlder, 1, 1, 2 * w, 2 * w, half, x, y / 2, ScaleVector(mvx), ScaleVector(mvy),
                        false);
                Predict(refOlder, 0, 1, 2 * w, 2 * w, half, x, y / 2, ScaleVector(dmv[1][0]),
                        ScaleVector(dmv[1][1]), true);
                return;
            }
            default:
                // Only records the fault; no prediction is written and the macroblock continues
                // with its blocks.
                faultCode = 5;
                return;
        }
    }
    const int current = CurrentField();
    // In a P picture's second field the opposite parity is the first field of the same frame.
    auto sourceOf = [&](int field) -> const Planes& {
        return pictureCodingType == kPPicture && secondField && field != current ? refNewer : refOlder;
    };
    switch (mb.motionType) {
        // The target field is 0 even for a bottom field, because SelectStore has already moved
        // currentPlanes down one row.
        case 1:
            Predict(sourceOf(mb.fieldSelect[0][0]), mb.fieldSelect[0][0], 0, 2 * w, 2 * w, mbSize, x, y,
                    ScaleVector(v0[0]), ScaleVector(v0[1]), false);
            return;
        case 2:
            // The upper and lower halves of the macroblock each have their own vector and source
            // field.
            Predict(sourceOf(mb.fieldSelect[0][0]), mb.fieldSelect[0][0], 0, 2 * w, 2 * w, half, x, y,
                    ScaleVector(v0[0]), ScaleVector(v0[1]), false);
            Predict(sourceOf(mb.fieldSelect[1][0]), mb.fieldSelect[1][0], 0, 2 * w, 2 * w, half, x, y + half,
                    ScaleVector(v1[0]), ScaleVector(v1[1]), false);
            return;
        case 3: {
            int dmv[2][2];
            DualPrimeVectors(v0[0], v0[1], mb.dmvector, dmv);
            Predict(refOlder, current, 0, 2 * w, 2 * w, mbSize, x, y, ScaleVector(v0[0]), ScaleVector(v0[1]),
                    false);
            // In the second field, the opposite parity is the first field of this same frame,
            // which was decoded into refNewer.
            Predict(secondField ? refNewer : refOlder, 1 - current, 0, 2 * w, 2 * w, mbSize, x, y,
                    ScaleVector(dmv[0][0]), ScaleVector(dmv[0][1]), true);
            return;
        }
        default:
            faultCode = 5;
            return;
    }
}

// Predicts from refNewer, the later reference of a B picture. With `average` set, the result is
// blended with the forward prediction already in the target, so PredictForward must come first.
void MpegVideoDecoder::PredictBackward(int x, int y, const MacroblockModes& mb, bool average) {
    const int w = lumaWidth, half = mbSize / 2;
    const auto& v0 = mb.pmv[0][1];
    const auto& v1 = mb.pmv[1][1];
    if (!FieldPicture()) {
        if (mb.motionType == 2) {
            PredictFrame(refNewer, x, y, ScaleVector(v0[0]), ScaleVector(v0[1]), average);
        } else {
            Predict(refNewer, mb.fieldSelect[0][1], 0, 2 * w, 2 * w, half, x, y / 2, ScaleVector(v0[0]),
                    ScaleVector(v0[1], 1), average);
            Predict(refNewer, mb.fieldSelect[1][1], 1, 2 * w, 2 * w, half, x, y / 2, ScaleVector(v1[0]),
                    ScaleVector(v1[1], 1), average);
        }
        return;
    }
    switch (mb.motionType) {
        case 1:
            Predict(refNewer, mb.fieldSelect[0][1], 0, 2 * w, 2 * w, mbSize, x, y, ScaleVector(v0[0]),
                    ScaleVector(v0[1]), average);
            return;
        case 2:
            Predict(refNewer, mb.fieldSelect[0][1], 0, 2 * w, 2 * w, half, x, y, ScaleVector(v0[0]),
                    ScaleVector(v0[1]), average);
            Predict(refNewer, mb.fieldSelect[1][1], 0, 2 * w, 2 * w, half, x, y + half, ScaleVector(v1[0]),
                    ScaleVector(v1[1]), average);
            return;
        default:
            faultCode = 5;
            return;
    }
}

// Prediction goes straight into the target store, then the coded blocks are transformed and added
// to it. Expects the modes parsed and the coefficients of each coded block in `blocks`.
void MpegVideoDecoder::ReconstructMacroblock(int address, const MacroblockModes& mb, int pattern) {
    try {
        // Positions are in scaled pixels: with mbWidth 45 and mbSize 8, address 100 is column 10,
        // row 2, so x is 80 and y is 16.
        const int x = (address % mbWidth) * mbSize, y = (address / mbWidth) * mbSize;
        const bool intra = mb.flags & kMbIntra;
        bool forward = false;
        // A P macroblock without the forward flag is still predicted, so its pmv and motionType
        // must be set as well.
        if (!intra && ((mb.flags & kMbForward) || pictureCodingType == kPPicture)) {
            PredictForward(x, y, mb);
            forward = true;
        }
        if (!intra && (mb.flags & kMbBackward)) PredictBackward(x, y, mb, forward);
        // Without coded blocks the prediction is already the final picture.
        if (!pattern) return;

        for (int i = 0; i < blockCount; ++i) {
            // The highest pattern bit stands for block 0. With six blocks, a pattern of 33 selects
            // blocks 0 and 5.
            if (!(pattern & (1 << (blockCount - 1 - i)))) continue;
            std::int16_t* block = blocks.data() + 64 * i;
            switch (mbSize) {
                case 16:
                    kernels->idct8x8(block);
                    break;
                case 8:
                    kernels->idctHalf(block);
                    break;
                case 4:
                    kernels->idctQuarter(block);
                    break;
                default:
                    // At eighth scale a block shrinks to one pixel, its mean, which is the DC
                    // coefficient divided by 8: 1024 gives 128.
                    block[0] = static_cast<std::int16_t>(block[0] >> 3);
                    break;
            }
        }
        BlockAddRequest request;
        request.blocks = blocks.data();
        request.target = currentPlanes;
        request.sizes = sizes;
        request.framePicture = !FieldPicture();
        request.blockCount = blockCount;
        request.x = x;
        request.y = y;
        request.dctType = mb.dctType;
        // Intra blocks replace the target pixels; the others are differences added to the
        // prediction.
        request.add = !intra;
        request.scaleShift = scaleShift;
        request.pattern = pattern;
        kernels->addBlock(request);
    } catch (...) {
        // Callers see this one exception type, whatever was thrown inside.
        throw EMyInternalError();
    }
}

}  // namespace mpeg
