// Work that must end, run with a deadline far past what it needs, so that a fault that makes it hang fails
// the test instead of stopping the run. Not a measure of speed: the deadline only ends a test that hangs.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace test_support {

// The work's result, or nothing when it had not ended by the deadline (it is left running, detached, with
// what it captured; the test program should end soon after such a failure).
template <typename Result>
std::optional<Result> RunWithDeadline(std::chrono::milliseconds deadline, std::function<Result()> work) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(deadline) != std::future_status::ready) return std::nullopt;
    return result.get();
}

}  // namespace test_support
