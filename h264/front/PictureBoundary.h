// Where pictures begin in a sequence of slices, and what each slice leaves in its context's slice state:
// shared by the slice decoding and the pre-parse that queues pictures for the workers.
#pragma once

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"

// The header fields that tell the first slice of a new picture from a later slice of the same one: any of
// them differing from the previous slice's.
bool HeadersBelongToDifferentPictures(const SliceHeader& previous, const SliceHeader& current,
                                      const SeqParamSet& sps);

// The slice becomes the context's current slice: its header, order counts and picture order memory.
void NoteSlice(const SeqParamSet& sps, SliceHeader header, const PocMemory& memory, const PictureOrder& order,
               SliceContext& slice);
