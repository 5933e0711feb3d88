#include "core/services/WorkerThread.h"

#include <cassert>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace {
constexpr std::chrono::milliseconds kPollStep{10};
}  // namespace

struct CWorkerThread::Launch {
    std::mutex lock;
    bool abandoned = false;
};

CWorkerThread::CWorkerThread(std::chrono::milliseconds stopLimit) : stopLimit(stopLimit) {}

CWorkerThread::~CWorkerThread() {
    // A subclass stops its thread in its own destructor; a thread still running here would run code of an
    // object that is already half destroyed.
    assert(!HasThread() && "CWorkerThread subclass destroyed with its thread running");
    if (HasThread()) {
        std::fprintf(stderr, "CWorkerThread: destroyed with a running thread; stopping it late\n");
        state.exchange(kStateStop);
        if (!WaitForThreadEnd(stopLimit)) AbandonThread();
    }
    JoinFinishedThread();
}

int CWorkerThread::LaunchThread(std::function<void()> body) {
    if (HasThread()) return 0;
    JoinFinishedThread();
    auto run = std::make_shared<Launch>();
    state.exchange(kStateRun);
    active.store(true, std::memory_order_release);
    abandoned.store(false, std::memory_order_release);
    threadAlive.store(true, std::memory_order_release);
    launch = run;
    try {
        thread = std::thread([this, run, body = std::move(body)] {
            body();
            std::lock_guard<std::mutex> guard(run->lock);
            if (run->abandoned) return;
            // The handle goes last: once the owner sees it cleared it may destroy the object.
            active.store(false, std::memory_order_release);
            state.exchange(kStateStop);
            threadAlive.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        active.store(false, std::memory_order_release);
        state.exchange(kStateStop);
        threadAlive.store(false, std::memory_order_release);
        launch.reset();
        return 0;
    }
    return 1;
}

bool CWorkerThread::WaitForThreadEnd(std::chrono::milliseconds limit) {
    const auto started = std::chrono::steady_clock::now();
    while (HasThread()) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (limit != kWaitWithoutLimit && waited >= limit) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

void CWorkerThread::JoinFinishedThread() {
    // The thread has cleared its handle and touches nothing of the object any more; joining only waits for
    // it to return.
    if (thread.joinable()) thread.join();
}

void CWorkerThread::AbandonThread() {
    const std::shared_ptr<Launch> run = launch;
    if (run) {
        std::lock_guard<std::mutex> guard(run->lock);
        if (!HasThread()) {
            // It ended just now after all.
            JoinFinishedThread();
            return;
        }
        run->abandoned = true;
    }
    if (thread.joinable()) thread.detach();
    abandoned.store(true, std::memory_order_release);
    active.store(false, std::memory_order_release);
    threadAlive.store(false, std::memory_order_release);
    launch.reset();
}

int CWorkerThread::Stop() {
    if (!HasThread()) {
        JoinFinishedThread();
        return 1;
    }
    if (state.load() == kStateStop) return 0;  // a stop is already under way
    state.exchange(kStateStop);
    if (WaitForThreadEnd(stopLimit)) {
        JoinFinishedThread();
        return 1;
    }
    AbandonThread();
    return WasAbandoned() ? 0 : 1;
}

void CWorkerThread::StopBeforeDestruction() {
    if (Stop() == 1 || !HasThread()) return;
    // Another caller's stop is under way (or the thread is ending by itself): wait for it as Stop would.
    if (WaitForThreadEnd(stopLimit)) {
        JoinFinishedThread();
        return;
    }
    AbandonThread();
}

int CWorkerThread::Pause(bool pause) {
    if (!HasThread()) return 0;
    const int wanted = pause ? kStatePause : kStateRun;
    if (state.load() != wanted) {
        state.exchange(wanted);
        // Wait for the thread to acknowledge; a thread that ends meanwhile acknowledges nothing.
        while (HasThread() && IsActive() == pause)
            std::this_thread::sleep_for(kPollStep);
    }
    return 1;
}

bool CWorkerThread::IsRunning() const {
    return HasThread() && state.load() == kStateRun;
}

int CWorkerThread::GetState() const {
    return state.load();
}

bool CWorkerThread::IsStopping() const {
    return state.load() == kStateStop;
}
