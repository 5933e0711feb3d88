// The scroll arithmetic of the grid's scroll panels: the held track's acceleration, the elastic thumb's
// speed and the panel's one-row steps.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "browse/host/ScrollSteps.h"

namespace {

using browse::ElasticPull;
using browse::ElasticSpeed;

TEST(HostScrollSteps, HeldTrackStartsAtATenthAndGainsFivePixelsATickUpToHalfTheView) {
    const int height = 600;
    int step = browse::FirstPageStep(height);
    EXPECT_EQ(step, 60);
    std::vector<int> steps{step};
    for (int tick = 0; tick < 60; ++tick)
        steps.push_back(step = browse::NextPageStep(step, height));
    EXPECT_EQ(steps[1], 65);
    EXPECT_EQ(steps[2], 70);
    EXPECT_EQ(steps[48], 300);  // 60 + 48 * 5
    EXPECT_EQ(steps.back(), 300);
}

TEST(HostScrollSteps, FirstStepBoundsForSmallViews) {
    struct Case {
        int height, first;
    } const cases[] = {{1000, 100}, {99, 10}, {50, 10}, {7, 7}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(browse::FirstPageStep(c.height), c.first);
    }
    EXPECT_EQ(browse::NextPageStep(3, 4), 2);  // half of a 4-pixel view
    EXPECT_EQ(browse::NextPageStep(0, 1), 1);  // never below 1
}

TEST(HostScrollSteps, ThumbTopFollowsThePointerOnTheBar) {
    EXPECT_EQ(browse::ElasticThumbTop(50, 10, 126, 40), 40);
    EXPECT_EQ(browse::ElasticThumbTop(5, 10, 126, 40), 0);
    EXPECT_EQ(browse::ElasticThumbTop(500, 10, 126, 40), 86);
    EXPECT_EQ(browse::ElasticThumbTop(500, 10, 30, 40), 0);  // bar shorter than its thumb
}

TEST(HostScrollSteps, ElasticSpeedTable) {
    // A 600-pixel view, a 126-pixel bar with a 40-pixel thumb: the thumb's top travels 0..86.
    struct Case {
        const char* what;
        int rest, top;
        bool down, up;
        int speed;
    } const cases[] = {
        {"first pull, direction not yet set", 30, 31, false, false, 1},
        {"one pixel below the rest", 30, 31, true, false, 4},  // 200 * 1 / 56 + 0.5
        {"pulled to the bottom: a third of the view", 30, 86, true, false, 200},
        {"half way down", 30, 58, true, false, 100},
        {"pulled to the top: a third of the view", 30, 0, false, true, 200},
        {"one pixel above the rest", 30, 29, false, true, 7},  // 200 * 1 / 30 + 0.5
        {"pulled below while scrolling up", 30, 70, false, true, 1},
        {"pulled above while scrolling down", 30, 10, true, false, 1},
        {"at rest", 30, 30, true, true, 1},
        {"rest at the bottom, cannot go lower", 86, 86, true, false, 1},
        {"rest at the top, pulled up", 0, 0, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ElasticPull pull{600, 126, 40, c.rest, c.top};
        EXPECT_EQ(ElasticSpeed(pull, c.down, c.up), c.speed);
    }
}

TEST(HostScrollSteps, ElasticSpeedStaysWithinTheView) {
    // A view of 2 pixels has a third of 0: the speed is still at least 1; a tiny view caps it.
    EXPECT_EQ(ElasticSpeed({2, 126, 40, 0, 86}, true, false), 1);
    EXPECT_EQ(ElasticSpeed({0, 126, 40, 0, 86}, true, false), 1);
}

TEST(HostScrollSteps, RowStepsTable) {
    struct Case {
        int position, pitch, minimum, maximum;
        bool up;
        std::optional<int> result;
    } const cases[] = {
        {0, 155, 0, 1000, true, std::nullopt},  // at the top: the up button does nothing
        {100, 155, 0, 1000, true, 0},
        {400, 155, 0, 1000, true, 245},
        {1000, 155, 0, 1000, false, std::nullopt},
        {900, 155, 0, 1000, false, 1000},
        {0, 155, 0, 1000, false, 155},
        {0, 155, 0, 0, false, std::nullopt},  // nothing to scroll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << (c.up ? " up" : " down"));
        EXPECT_EQ(browse::RowStep(c.position, c.pitch, c.minimum, c.maximum, c.up), c.result);
    }
}

}  // namespace
