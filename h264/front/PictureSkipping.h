// The decode kinds of an access unit (VideoDecInput::kind) that leave pictures undecoded, for callers that
// want speed over completeness (scrubbing, thumbnails):
//   0     every picture is decoded;
//   1, 2  a non-reference frame is skipped when the frame before it was not (about every second one);
//   3, 4  every non-reference frame is skipped;
//   5     as 3, and every reference frame whose first slice is not an I slice is skipped too.
// Kinds 2 to 5 also leave reference pictures undeblocked (see DeblockFinishedPicture). A skipped picture
// still takes its frame store, order count and time stamp and comes out marked damaged (status 2); the
// second field of a skipped frame is skipped with it.
#pragma once
#include <cstdint>

class PictureSkipping {
  public:
    // The decision for a picture that begins, taken once per picture in decode order. firstOfFrame is false
    // for the second field of a frame.
    bool Skips(int32_t kind, bool reference, bool intraSlice, bool firstOfFrame);
    // What Skips would answer for a frame, without taking the decision.
    bool WouldSkipFrame(int32_t kind, bool reference, bool intraSlice) const;

  private:
    struct State {
        bool skipping = false;         // the last picture begun was skipped
        bool previousSkipped = false;  // the frame before the current one was skipped
    };
    static bool Decide(State& state, int32_t kind, bool reference, bool intraSlice, bool firstOfFrame);

    State state_;
};
