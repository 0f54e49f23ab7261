// Where work runs: the main thread (queued in order, or synchronously) and a background pool
// whose size never bounds how many jobs may wait at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Platform.h"

using DispatchJob = std::function<void()>;

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    // Queues the job on the main thread; jobs run in the order they were posted.
    virtual void PostToMain(DispatchJob job) = 0;
    // Runs the job on the main thread and returns when it has run (inline when called there). An
    // exception thrown by the job reaches the caller.
    virtual void SyncOnMain(DispatchJob job) = 0;
    // Queues the job on the background pool.
    virtual void PostToBackground(DispatchJob job) = 0;
};

// Runs every job at once on the calling thread; for logic tests.
class InlineDispatcher : public Dispatcher {
public:
    void PostToMain(DispatchJob job) override { job(); }
    void SyncOnMain(DispatchJob job) override { job(); }
    void PostToBackground(DispatchJob job) override {
        Platform::WorkerStandIn worker;
        job();
    }
};

// Main-thread jobs go through the QCoreApplication's event loop, background jobs to a thread pool
// of the given nominal size. A pool job that blocks (a gate, a lock, a synchronous main-thread
// call) lends its place to a queued job for as long as it waits.
class QtDispatcher : public Dispatcher {
public:
    explicit QtDispatcher(int poolSize = 0); // 0: one thread per processor
    ~QtDispatcher() override;                // waits for the background jobs
    QtDispatcher(const QtDispatcher&) = delete;
    QtDispatcher& operator=(const QtDispatcher&) = delete;

    void PostToMain(DispatchJob job) override;
    void SyncOnMain(DispatchJob job) override;
    void PostToBackground(DispatchJob job) override;
    // Waits until no background job is queued or running; false when msecs passed first (-1: no limit).
    // On the main thread, events and main-thread jobs keep running meanwhile.
    bool WaitForBackground(int msecs = -1);

    // The hand-offs so far, read at one moment. A main-thread job counts until it begins, a
    // background job until it ends, and a job hands its work on before that: two equal looks from
    // the main thread that both find nothing waiting saw nothing in flight between them.
    struct Activity {
        // Jobs posted to either side, or run on the main thread for another thread.
        uint64_t handedOver = 0;
        // Main-thread jobs not yet begun.
        int mainWaiting = 0;
        // Background jobs queued or running.
        int background = 0;
        bool operator==(const Activity&) const = default;
    };
    Activity CurrentActivity() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Serves the main thread's events for msecs, or once over those pending for 0, in an event loop of
// its own. Qt runs no deferred delete posted below a running loop: a menu whose action waits here
// is freed after the action, where a bare processEvents() would free it inside.
void ServeMainThreadEvents(int msecs);
// On the main thread: serves its events until the dispatcher runs no background job (a dispatcher
// without a pool has none).
void ServeUntilBackgroundDone(Dispatcher& dispatcher);

// Registers the run-loop pump that processes Qt events on the main thread for each slice that a
// lock waiter hands to the run loop. RemoveQtRunLoopPump takes it away again.
void InstallQtRunLoopPump();
void RemoveQtRunLoopPump();
// Whether the main thread is serving events from inside a wait (a lock entry or a lock held by
// another thread): the step that waits is half done until the wait returns.
bool IsServingAWait();
