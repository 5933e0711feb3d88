#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/services/WorkerThread.h"

namespace {

using namespace std::chrono_literals;

// A worker following the thread contract: it counts units of work and ends by itself after `unitsToDo`
// units (0: runs until stopped).
class CountingWorker : public CWorkerThread {
  public:
    explicit CountingWorker(int unitsToDo = 0, std::chrono::milliseconds stopLimit = kDefaultStopLimit)
        : CWorkerThread(stopLimit), unitsToDo_(unitsToDo) {}
    ~CountingWorker() override { StopBeforeDestruction(); }

    int Start() override {
        return LaunchThread([this] {
            while (GetState() != kStateStop) {
                if (GetState() == kStatePause) {
                    SetActive(false);
                    std::this_thread::sleep_for(10ms);
                    continue;
                }
                SetActive(true);
                if (unitsToDo_ > 0 && units_ >= unitsToDo_) break;
                ++units_;
                std::this_thread::sleep_for(1ms);
            }
        });
    }

    int Units() const { return units_.load(); }

  private:
    const int unitsToDo_;
    std::atomic<int> units_{0};
};

template <class Predicate>
bool WaitUntil(Predicate predicate) {
    for (int i = 0; i < 2000; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return predicate();
}

TEST(ServicesWorkerTest, NeverStartedWorker) {
    CountingWorker worker;
    EXPECT_EQ(worker.GetState(), CWorkerThread::kStateStop);
    EXPECT_TRUE(worker.IsStopping());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.IsActive());
    EXPECT_EQ(worker.Stop(), 1);
    EXPECT_EQ(worker.Pause(true), 0);
    EXPECT_EQ(worker.Pause(false), 0);
}

TEST(ServicesWorkerTest, StartPauseResumeStop) {
    CountingWorker worker;
    EXPECT_EQ(worker.Start(), 1);
    EXPECT_EQ(worker.Start(), 0);  // a thread runs already
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(worker.GetState(), CWorkerThread::kStateRun);
    ASSERT_TRUE(WaitUntil([&] { return worker.Units() > 0; }));

    EXPECT_EQ(worker.Pause(true), 1);
    EXPECT_FALSE(worker.IsActive());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.GetState(), CWorkerThread::kStatePause);
    EXPECT_TRUE(worker.HasThread());

    EXPECT_EQ(worker.Pause(false), 1);
    EXPECT_TRUE(worker.IsActive());
    EXPECT_TRUE(worker.IsRunning());

    EXPECT_EQ(worker.Stop(), 1);
    EXPECT_FALSE(worker.HasThread());
    EXPECT_FALSE(worker.IsActive());
    EXPECT_EQ(worker.GetState(), CWorkerThread::kStateStop);
    EXPECT_FALSE(worker.WasAbandoned());
}

TEST(ServicesWorkerTest, ThreadThatEndsByItselfCanBeStartedAgain) {
    CountingWorker worker(3);
    ASSERT_EQ(worker.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !worker.HasThread(); }));
    EXPECT_EQ(worker.Units(), 3);
    EXPECT_EQ(worker.GetState(), CWorkerThread::kStateStop);
    EXPECT_FALSE(worker.IsActive());

    EXPECT_EQ(worker.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !worker.HasThread(); }));
    EXPECT_EQ(worker.Stop(), 1);
}

// A worker whose body ignores the state word until released, to show the stop limit.
class StubbornWorker : public CWorkerThread {
  public:
    struct Shared {
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
    };

    StubbornWorker(std::shared_ptr<Shared> shared, std::chrono::milliseconds stopLimit)
        : CWorkerThread(stopLimit), shared_(std::move(shared)) {}
    ~StubbornWorker() override { StopBeforeDestruction(); }

    int Start() override {
        // The body uses only the shared record, so it may outlive the object once abandoned.
        return LaunchThread([shared = shared_] {
            while (!shared->release)
                std::this_thread::sleep_for(1ms);
            shared->finished = true;
        });
    }

  private:
    std::shared_ptr<Shared> shared_;
};

TEST(ServicesWorkerTest, StopAbandonsAThreadThatDoesNotEnd) {
    auto shared = std::make_shared<StubbornWorker::Shared>();
    {
        StubbornWorker worker(shared, 50ms);
        ASSERT_EQ(worker.Start(), 1);
        EXPECT_EQ(worker.Stop(), 0);
        EXPECT_TRUE(worker.WasAbandoned());
        EXPECT_FALSE(worker.HasThread());
        EXPECT_EQ(worker.Stop(), 1);  // nothing left to stop

        // The abandoned thread no longer writes the object's state, so a new run is unaffected by it.
        EXPECT_EQ(worker.Start(), 1);
        EXPECT_FALSE(worker.WasAbandoned());
        shared->release = true;
        ASSERT_TRUE(WaitUntil([&] { return shared->finished.load(); }));
        ASSERT_TRUE(WaitUntil([&] { return !worker.HasThread(); }));
        EXPECT_EQ(worker.Stop(), 1);
    }
    // The abandoned thread has returned once it has let go of its share of the record.
    EXPECT_TRUE(WaitUntil([&] { return shared.use_count() == 1; }));
}

TEST(ServicesWorkerTest, SecondStopWhileFirstWaitsReturnsZero) {
    auto shared = std::make_shared<StubbornWorker::Shared>();
    StubbornWorker worker(shared, 30s);  // never reached: the thread is released first
    ASSERT_EQ(worker.Start(), 1);
    std::atomic<int> firstResult{-1};
    std::thread first([&] { firstResult = worker.Stop(); });
    ASSERT_TRUE(WaitUntil([&] { return worker.IsStopping(); }));
    EXPECT_EQ(worker.Stop(), 0);  // a stop is already under way
    shared->release = true;
    first.join();
    EXPECT_EQ(firstResult.load(), 1);
    EXPECT_FALSE(worker.HasThread());
}

TEST(ServicesWorkerTest, ResumeRevivesAStoppingThread) {
    auto shared = std::make_shared<StubbornWorker::Shared>();
    StubbornWorker worker(shared, 30s);
    ASSERT_EQ(worker.Start(), 1);
    std::atomic<int> stopResult{-1};
    std::thread stopper([&] { stopResult = worker.Stop(); });
    ASSERT_TRUE(WaitUntil([&] { return worker.IsStopping(); }));
    // State 2 while the thread still runs: resuming sets it back to run.
    EXPECT_EQ(worker.Pause(false), 1);
    EXPECT_EQ(worker.GetState(), CWorkerThread::kStateRun);
    shared->release = true;
    stopper.join();  // the waiting Stop sees the thread end
    EXPECT_EQ(stopResult.load(), 1);
    EXPECT_FALSE(worker.HasThread());
}

TEST(ServicesWorkerTest, DestructorStopsARunningWorker) {
    std::atomic<int> units{0};
    {
        CountingWorker worker;
        ASSERT_EQ(worker.Start(), 1);
        ASSERT_TRUE(WaitUntil([&] { return worker.Units() > 0; }));
        units = worker.Units();
    }
    EXPECT_GT(units.load(), 0);
}

}  // namespace
