// The slice driver of frame and field pictures (without MBAFF): per-slice set-up of the macroblock state,
// the macroblock loop in the order of the macroblock layer syntax, skip and direct motion, reconstruction
// of each macroblock into the picture, and the deblocking of a finished picture.
#pragma once

#include <cstdint>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodingContext.h"
#include "h264/front/InterPrediction.h"

struct BitReader;
struct DeblockPicture;
struct MbInfo;
struct SliceDecoderState;
struct SeqParamSet;

// Decodes the macroblocks of the slice whose header the context holds into its picture in progress; the
// reader stands on slice_data(). 0 when the slice ended where its data or the picture ends, -1 when it
// failed (the macroblocks decoded so far stay; the context's error flag is set). Counts the decoded
// macroblocks in context.macroblocksDecoded.
int DecodeSliceData(const DspKernels& kernels, const SeqParamSet& sps, DecodingContext& context,
                    BitReader& reader);

// Parses one macroblock (8.106's macroblock parse); 1, or -1 when its motion or type cannot be used.
int DecodeMacroblock(const SeqParamSet& sps, DecodingContext& context, BitReader& reader);
// Takes the planes of the context's picture in progress as the slice's reconstruction destinations.
void PrepareDestinations(SliceDecoderState& st, const DecodedPicture& picture);
// Prediction and residual of the parsed macroblock, written into the picture in progress.
void ReconstructMacroblock(const DspKernels& kernels, const SeqParamSet& sps, DecodingContext& context);
// The same for a macroblock of an MBAFF frame: a field macroblock works in its field of the pair.
void ReconstructMacroblockMbaff(const DspKernels& kernels, const SeqParamSet& sps, DecodingContext& context);

// MBAFF slices: the field lists' identities, the direct-mode field lists and their temporal factors, kept
// beside the frame lists of the slice.
void SetUpMbaffSlice(SliceDecoderState& st, DecodingContext& context);
// A field macroblock of an MBAFF frame reads its reference indices in the field lists of its position in the
// pair, with twice the active entries (8.4.2.1); UseFrameLists returns to the slice's frame lists.
void UseListsOfMacroblock(SliceDecoderState& st, DecodingContext& context, const MbInfo& mb);
void UseFrameLists(SliceDecoderState& st, DecodingContext& context);

// The weights of the slice: explicit from its table, implicit from the order counts of each pair.
void PrepareWeights(const PicParamSet& pps, DecodingContext& context);
// 8.4.2.3.1: the implicit weights of a list-0 picture with a list-1 picture for the current order count.
SliceWeights::Pair ImplicitPair(int32_t currentPoc, const DecodedPicture* p0, const DecodedPicture* p1);
// DistScaleFactor of every RefPicList0 entry against RefPicList1[0].
void PrepareTemporalDirect(DecodingContext& context);

// What the filter needs of the context's picture in progress, with the mode of the slices so far; false when
// the decode kind leaves reference pictures unfiltered or the picture has no macroblock state.
bool DescribeForDeblocking(DecodingContext& context, int32_t inputKind, DeblockPicture& d);
// Deblocks the finished picture of the context (all its macroblocks decoded).
void DeblockFinishedPicture(const DspKernels& kernels, DecodingContext& context, int32_t inputKind);
