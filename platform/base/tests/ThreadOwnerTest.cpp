// The owner-thread check of the objects workers must not touch: the thread that made the object passes, any
// other stops a Debug build naming the method it entered.
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/ThreadOwner.h"

namespace {

TEST(ThreadOwnerDeathTest, AnotherThreadStopsADebugBuildNamingTheMethod) {
    platform::ThreadOwner owner;
    owner.AssertOwner("CTagModel::Probe");  // the making thread passes
#ifndef NDEBUG
    EXPECT_DEATH(std::thread([&] { owner.AssertOwner("CTagModel::Probe"); }).join(),
                 "CTagModel::Probe runs on a thread that does not own the object");
#endif
}

TEST(ThreadOwnerDeathTest, ACopyBelongsToTheThreadThatMadeIt) {
    platform::ThreadOwner original;
    std::thread([&] {
        const platform::ThreadOwner copy(original);
        copy.AssertOwner("copy");  // made here: passes here
    }).join();
    original.AssertOwner("original");
}

}  // namespace
