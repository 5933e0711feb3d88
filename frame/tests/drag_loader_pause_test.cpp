// The rule the frame's hosts answer a drag source with: a drag in the local library never pauses the
// thumbnail loader; in the cloud library it pauses it and the resume always goes through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/DragLoaderPause.h"

namespace {

TEST(DragLoaderPause, OnlyTheCloudLibraryPausesAndAResumeAlwaysGoesThrough) {
    const struct {
        bool pause;
        bool cloud;
        bool haveLoader;
        bool answer;
        std::vector<std::string> calls;
    } cases[] = {
        {true, false, true, false, {}},  // local library: the loader keeps loading
        {true, true, true, true, {"pause"}},
        {true, true, false, false, {"pause"}},   // no loader: nothing to resume
        {false, false, true, true, {"resume"}},  // the drop came after a switch to the local library
        {false, true, true, true, {"resume"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        const bool answer = PauseLoaderForDrag(c.pause, c.cloud, [&](bool pause) {
            calls.push_back(pause ? "pause" : "resume");
            return c.haveLoader;
        });
        EXPECT_EQ(answer, c.answer) << c.pause << c.cloud << c.haveLoader;
        EXPECT_EQ(calls, c.calls) << c.pause << c.cloud << c.haveLoader;
    }
}

}  // namespace
