// Base of every background worker object. It owns one thread and a state word through which the owner asks
// the thread to run, pause or stop; the thread polls the word.
//
// Contract for subclasses:
//  - Start() prepares the subclass's resources and calls LaunchThread with the thread body.
//  - The body loops while GetState() is not kStateStop: in kStatePause it calls SetActive(false) and sleeps
//    10 ms; in kStateRun it calls SetActive(true), does one unit of work and sleeps briefly, or returns when
//    the work is done. Before returning it posts its final message (where it has a window). The base then
//    clears `active`, sets the state to kStateStop and marks the thread gone.
//  - Its destructor calls StopBeforeDestruction() first, while its members still exist. The base
//    destructor only checks that this was done; it cannot stop a thread that runs the subclass's code.
//
// No thread is ever killed: when a thread does not end within the stop limit, Stop detaches it, records that
// it was abandoned (WasAbandoned) and returns 0; an abandoned thread no longer touches the object's state.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class CWorkerThread {
  public:
    static constexpr int kStateRun = 0;
    static constexpr int kStatePause = 1;
    static constexpr int kStateStop = 2;

    static constexpr std::chrono::milliseconds kDefaultStopLimit{40000};
    // A stop limit that waits for the thread however long it takes.
    static constexpr std::chrono::milliseconds kWaitWithoutLimit = std::chrono::milliseconds::max();

    virtual ~CWorkerThread();

    // Creates the thread: 1 on success, 0 when a thread already runs or the subclass could not prepare.
    virtual int Start() = 0;
    // Asks the thread to end and waits for it up to the stop limit. 1 when no thread runs afterwards; 0 when
    // a stop was already under way or the thread had to be abandoned.
    virtual int Stop();
    // Pauses (true) or resumes (false) the thread and waits until it acknowledged. 0 when no thread runs.
    virtual int Pause(bool pause);
    // A thread exists and is asked to run.
    virtual bool IsRunning() const;
    virtual int GetState() const;
    virtual bool IsStopping() const;

    // True while a thread exists (the thread clears this when it ends).
    bool HasThread() const { return threadAlive.load(std::memory_order_acquire); }
    // Set by the thread while it works; clear while paused or after it ended.
    bool IsActive() const { return active.load(std::memory_order_acquire); }
    // True when the last Stop gave up waiting and detached the thread.
    bool WasAbandoned() const { return abandoned.load(std::memory_order_acquire); }

  protected:
    explicit CWorkerThread(std::chrono::milliseconds stopLimit = kDefaultStopLimit);
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Start's common steps: 0 when a thread exists; otherwise state run, active set, the thread created
    // running `body`; 1 on success (0 when the system refused the thread).
    int LaunchThread(std::function<void()> body);

    // For the thread body: records whether the thread is working.
    void SetActive(bool working) { active.store(working, std::memory_order_release); }

    // For subclass destructors: stops the thread (Stop, then waiting out a stop already under way) so that no
    // thread runs the object's code once this returns (it was joined or abandoned).
    void StopBeforeDestruction();

    // How long Stop waits before abandoning the thread (subclasses may wait longer or without limit).
    std::chrono::milliseconds stopLimit;

  private:
    struct Launch;

    bool WaitForThreadEnd(std::chrono::milliseconds limit);
    void JoinFinishedThread();
    void AbandonThread();

    std::atomic<bool> threadAlive{false};  // the thread exists (its handle is set)
    std::atomic<int> state{kStateStop};
    std::atomic<bool> active{false};
    std::atomic<bool> abandoned{false};
    std::thread thread;
    // Shared with the running thread, so a thread that was abandoned can tell, under its lock, that it must
    // no longer write the object's state.
    std::shared_ptr<Launch> launch;
};
