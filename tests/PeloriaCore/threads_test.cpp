/*
 * Exercises the dispatchers, the serial executor, the condition gate and the pause counter with
 * real threads. The usual pattern blocks one thread, releases it from another and reads the
 * outcome from atomics or after a join. In the Qt tests the test's own thread is the main thread,
 * so it has to process events or wait inside the dispatcher whenever a job needs it. Short sleeps
 * only give threads time to reach their blocking call, while long limits turn a lost wake-up into
 * a failed check.
 */
#include <sched.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ConditionGate.h"
#include "Dispatcher.h"
#include "PauseCounter.h"
#include "Platform/Platform.h"
#include "SerialExecutor.h"

namespace threads_test {

using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, so each test gets its own QCoreApplication,
// created on the thread that runs the test body. That makes this thread Qt's main thread.
class PlrQtDispatcher : public ::testing::Test {
protected:
    // Serves the main thread's events until the condition holds or the time is up.
    template <typename Condition> bool ServeUntil(Condition condition) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        // The condition is checked before the clock, so one that already holds returns true
        // without processing any event.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents();
            // processEvents returns at once when nothing is pending; the sleep keeps the loop from
            // spinning on a core.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // QCoreApplication keeps referring to argc and argv, so they must outlive it. Members are
    // destroyed in reverse order, so app_ has to stay declared last.
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
};

// Polls until the flag is set or the limit has passed. It serves both ways: a long limit where the
// flag must come up, and a short one, spent in full, where it must stay down.
bool WaitUntil(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return flag.load();
}

} // namespace

TEST_F(PlrQtDispatcher, SyncOnMainFromMainRunsInline) {
    QtDispatcher dispatcher(2);
    bool ran = false;
    // Nobody processes events during this call, so queuing the step and waiting for it would hang.
    // A plain bool is enough because everything stays on one thread.
    dispatcher.SyncOnMain([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(PlrQtDispatcher, SyncOnMainFromWorkerReturnsAfterMainRanIt) {
    QtDispatcher dispatcher(2);
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> sawRun{false};
    dispatcher.PostToBackground([&] {
        dispatcher.SyncOnMain([&] { ranOnMain = Platform::IsMainThread(); });
        // Copied right after SyncOnMain returns: had the call come back before the main thread ran
        // the step, this would record false. The returned flag is set last, so the other two are
        // final once the main thread sees it.
        sawRun = ranOnMain.load();
        returned = true;
    });
    EXPECT_TRUE(ServeUntil([&] { return returned.load(); }));
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_TRUE(sawRun.load());
    EXPECT_TRUE(dispatcher.WaitForBackground(10000));
}

// A job that hands a step to the main thread while the main thread waits for the jobs: the wait, and
// the dispatcher's end, run that step instead of waiting for ever.
TEST_F(PlrQtDispatcher, WaitingOnTheMainThreadServesJobsThatNeedIt) {
    std::atomic<int> served{0};
    {
        QtDispatcher dispatcher(2);
        dispatcher.PostToBackground([&] { dispatcher.SyncOnMain([&] { ++served; }); });
        EXPECT_TRUE(dispatcher.WaitForBackground(10000));
        EXPECT_EQ(served.load(), 1);
        // The sleep makes it likely that the main thread is already in the dispatcher's destructor
        // when this job asks for it. The count of 2 after the scope shows that the destructor
        // served the step.
        dispatcher.PostToBackground([&] {
            std::this_thread::sleep_for(20ms);
            dispatcher.SyncOnMain([&] { ++served; });
        });
    }
    EXPECT_EQ(served.load(), 2);
}

TEST_F(PlrQtDispatcher, SyncOnMainPassesExceptionsBack) {
    QtDispatcher dispatcher(1);
    std::atomic<bool> caught{false};
    dispatcher.PostToBackground([&] {
        try {
            // Thrown on the main thread while it serves events, yet it has to surface in the
            // worker at this call with its type intact for the catch below to match.
            dispatcher.SyncOnMain([] { throw std::runtime_error("failed"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    EXPECT_TRUE(ServeUntil([&] { return caught.load(); }));
    EXPECT_TRUE(dispatcher.WaitForBackground(10000));
}

TEST_F(PlrQtDispatcher, MainJobsKeepTheirOrder) {
    QtDispatcher dispatcher(2);
    std::vector<int> order;
    std::mutex mutex;
    std::atomic<bool> posted{false};
    dispatcher.PostToBackground([&] {
        // The vector is touched only on the main thread, by the posted steps and by the condition
        // in ServeUntil. Each step captures i by value because it may run after the loop has moved
        // on.
        for (int i = 0; i < 100; ++i)
            dispatcher.PostToMain([&order, i] { order.push_back(i); });
        posted = true;
    });
    EXPECT_TRUE(ServeUntil([&] { return posted.load() && order.size() == 100; }));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(order[static_cast<size_t>(i)], i);
    // The captured locals are declared after the dispatcher and so die before it; this wait lets
    // the job finish with them first.
    dispatcher.WaitForBackground(10000);
}

TEST_F(PlrQtDispatcher, BlockedJobsNeverKeepAQueuedJobFromStarting) {
    QtDispatcher dispatcher(2);
    ConditionGate gate(0);
    std::atomic<int> passed{0};
    for (int i = 0; i < 2; ++i) {
        // Two jobs, as many as the dispatcher was given, block until the condition is 1, which
        // only the third job sets. If that job had to wait for one of them to end, none would ever
        // end.
        dispatcher.PostToBackground([&] {
            gate.LockWhenCondition(1);
            ++passed;
            // Leaves the condition at 1 so that the other waiter can pass too.
            gate.UnlockWithCondition(1);
        });
    }
    std::this_thread::sleep_for(20ms);
    dispatcher.PostToBackground([&] {
        gate.Lock();
        gate.UnlockWithCondition(1);
    });
    EXPECT_TRUE(dispatcher.WaitForBackground(10000));
    EXPECT_EQ(passed.load(), 2);
}

TEST_F(PlrQtDispatcher, ManyBlockedJobsQueueWithoutLimit) {
    QtDispatcher dispatcher(2);
    PauseCounter pause;
    PauseToken token = pause.Pause();
    std::atomic<int> resumed{0};
    for (int i = 0; i < 20; ++i) {
        dispatcher.PostToBackground([&] {
            if (pause.WaitWhilePaused())
                ++resumed;
        });
    }
    std::this_thread::sleep_for(50ms);
    // This is the only token, so its release ends the pause for all 20 jobs. Each one counts
    // itself only if its wait returned true, which sets a resume apart from a stop.
    token.Release();
    EXPECT_TRUE(dispatcher.WaitForBackground(10000));
    EXPECT_EQ(resumed.load(), 20);
}

TEST(PlrInlineDispatcher, RunsEverythingAtOnce) {
    InlineDispatcher dispatcher;
    std::vector<int> order;
    dispatcher.PostToMain([&] { order.push_back(1); });
    dispatcher.SyncOnMain([&] { order.push_back(2); });
    dispatcher.PostToBackground([&] { order.push_back(3); });
    // Checked with no wait in between, so even the background post must have run its job before
    // returning.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A background executor's jobs run at the lowest priority; a normal one's keep the default.
TEST(PlrSerialExecutor, ABackgroundExecutorRunsItsJobsAtTheLowestPriority) {
    struct Case {
        SerialExecutor::Priority priority;
        int policy;
        int niceness;
    };
    // A normal executor's thread keeps the niceness the process runs at (a suite may run under nice).
    const int own = Platform::CurrentThreadPriority().nice;
    for (const Case& c : {Case{SerialExecutor::Priority::Normal, SCHED_OTHER, own},
                          Case{SerialExecutor::Priority::Background, SCHED_BATCH, 19}}) {
        // Neither value is a real policy or niceness (niceness runs from -20 to 19), so a job that
        // never ran fails both checks.
        Platform::ThreadPriority seen{-1, -100};
        {
            // The executor's end runs the job, so the result can be read after this scope without
            // a lock.
            SerialExecutor executor(c.priority);
            executor.Submit([&] { seen = Platform::CurrentThreadPriority(); });
        }
        EXPECT_EQ(seen.policy, c.policy);
        EXPECT_EQ(seen.nice, c.niceness);
    }
}

TEST(PlrSerialExecutor, KeepsOrderUnderConcurrentSubmitters) {
    std::vector<std::pair<int, int>> done;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    {
        SerialExecutor executor;
        std::vector<std::thread> submitters;
        for (int t = 0; t < 4; ++t) {
            submitters.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    // Jobs append to the vector without a lock and rely on the executor running
                    // one at a time. The counter tests that: a job running alone raises it to 1,
                    // while two at once would make it 2.
                    executor.Submit([&, t, i] {
                        if (++running > 1)
                            overlapped = true;
                        done.emplace_back(t, i);
                        --running;
                    });
                }
            });
        }
        for (auto& thread : submitters)
            thread.join();
    } // the destructor runs what is still queued
    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(done.size(), 800u);
    // Holds the next index expected from each submitter. Order is required only within one
    // submitter: (0,0), (2,0), (0,1) passes, but (0,1) before (0,0) fails because 1 is not 0.
    int next[4] = {0, 0, 0, 0};
    for (const auto& [t, i] : done) {
        ASSERT_EQ(i, next[t]);
        ++next[t];
    }
}

TEST(PlrConditionGate, UnlockedByAnotherThreadWakesConditionWaiter) {
    ConditionGate gate(0);
    gate.Lock();
    EXPECT_FALSE(gate.TryLock());
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        gate.LockWhenCondition(5);
        acquired = true;
        gate.Unlock();
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(acquired.load());
    // The gate was locked by the test's thread and is unlocked here by another, which a std::mutex
    // would not allow. The waiter needs both the free gate and condition 5, and its plain Unlock
    // leaves that condition in place.
    std::thread other([&] { gate.UnlockWithCondition(5); });
    other.join();
    EXPECT_TRUE(WaitUntil(acquired, 5s));
    waiter.join();
    EXPECT_EQ(gate.Condition(), 5);
}

TEST(PlrConditionGate, TryAndTimedForms) {
    ConditionGate gate(1);
    EXPECT_FALSE(gate.TryLockWhenCondition(2));
    EXPECT_TRUE(gate.TryLockWhenCondition(1));
    // The condition matches, but the gate is already held, so this fails, and the timed lock below
    // runs out for the same reason.
    EXPECT_FALSE(gate.TryLockWhenCondition(1));
    EXPECT_FALSE(gate.LockBefore(20ms));
    gate.UnlockWithCondition(3);
    // Now the gate is free but its condition is 3, so waiting for 1 times out without keeping the
    // gate.
    EXPECT_FALSE(gate.LockWhenConditionBefore(1, 20ms));
    EXPECT_TRUE(gate.LockWhenConditionBefore(3, 20ms));
    gate.Unlock();
    EXPECT_TRUE(gate.TryLock());
    gate.Unlock();
}

TEST(PlrPauseCounter, OwnerStaysPausedWhileAnyTokenLives) {
    PauseCounter pause;
    PauseToken first = pause.Pause();
    PauseToken second = pause.Pause();
    EXPECT_EQ(pause.Count(), 2);
    std::atomic<bool> resumed{false};
    std::thread owner([&] {
        if (pause.WaitWhilePaused())
            resumed = true;
    });
    first.Release();
    EXPECT_FALSE(first.Holds());
    EXPECT_FALSE(WaitUntil(resumed, 50ms));
    EXPECT_TRUE(pause.IsPaused());
    // A move hands the pause over without changing the count: the source holds nothing and the
    // count stays 1.
    PauseToken moved = std::move(second);
    EXPECT_FALSE(second.Holds());
    EXPECT_EQ(pause.Count(), 1);
    // Assigning an empty token gives up the pause held until now; the count drops to 0 and the
    // owner resumes.
    moved = PauseToken();
    EXPECT_TRUE(WaitUntil(resumed, 5s));
    owner.join();
    EXPECT_FALSE(pause.IsPaused());
}

TEST(PlrPauseCounter, StopWakesAPausedOwner) {
    PauseCounter pause;
    PauseToken token = pause.Pause();
    std::atomic<bool> finished{false};
    // Starts as true so that only a false return from the wait can satisfy the check. The token is
    // still held when Stop is called, so the owner wakes without the pause having ended.
    std::atomic<bool> result{true};
    std::thread owner([&] {
        result = pause.WaitWhilePaused();
        finished = true;
    });
    std::this_thread::sleep_for(20ms);
    pause.Stop();
    EXPECT_TRUE(WaitUntil(finished, 5s));
    owner.join();
    EXPECT_FALSE(result.load());
    EXPECT_TRUE(pause.IsStopped());
}

} // namespace threads_test
