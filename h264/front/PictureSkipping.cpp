#include "h264/front/PictureSkipping.h"

bool PictureSkipping::Decide(State& state, int32_t kind, bool reference, bool intraSlice, bool firstOfFrame) {
    if (state.skipping) {
        if (!firstOfFrame) return true;
        state.previousSkipped = true;
        state.skipping = false;
    } else if (firstOfFrame) {
        state.previousSkipped = false;
    }
    if (!firstOfFrame) return false;
    const bool skip = reference ? kind == 5 && !intraSlice
                                : kind >= 3 || ((kind == 1 || kind == 2) && !state.previousSkipped);
    if (skip) {
        state.skipping = true;
        state.previousSkipped = false;
    }
    return skip;
}

bool PictureSkipping::Skips(int32_t kind, bool reference, bool intraSlice, bool firstOfFrame) {
    return Decide(state_, kind, reference, intraSlice, firstOfFrame);
}

bool PictureSkipping::WouldSkipFrame(int32_t kind, bool reference, bool intraSlice) const {
    State copy = state_;
    return Decide(copy, kind, reference, intraSlice, true);
}
