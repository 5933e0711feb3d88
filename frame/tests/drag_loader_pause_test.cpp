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

// The update check pauses the loader when it starts and resumes it when done: the resume reaches the loader
// paused in the cloud library even when the user switched to the local library in between.
TEST(DragLoaderPause, TheUpdateChecksResumeReachesTheLoaderAfterALibrarySwitch) {
    bool cloud = true;
    std::vector<std::string> calls;
    const auto pauseLoader = CloudLibraryLoaderPause([&] { return cloud; },
                                                     [&](bool pause) {
                                                         calls.push_back(pause ? "pause" : "resume");
                                                         return true;
                                                     });
    EXPECT_TRUE(pauseLoader(true));
    cloud = false;
    EXPECT_TRUE(pauseLoader(false));
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume"}));
    calls.clear();
    EXPECT_FALSE(pauseLoader(true));  // the local library keeps loading
    EXPECT_TRUE(calls.empty());
}

}  // namespace
