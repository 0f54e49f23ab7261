/*
 * Checks a lock that one thread may enter repeatedly and that keeps the main thread's run loop
 * going while it waits. The tests go from plain nesting, to a counting pump, to the Qt pump with a
 * worker that calls back to the main thread while it holds the lock. In the last two, the worker
 * sets a flag once it is inside, and the main thread enters only after seeing it, so the wait is
 * certain to happen.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <thread>

#include "CriticalSection.h"
#include "Dispatcher.h"
#include "Platform/Platform.h"

namespace criticalsection_test {

namespace {

void WaitFor(const std::atomic<bool>& flag) {
    while (!flag.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TEST(PlrCriticalSection, RecursiveOnMainAndWorker) {
    ASSERT_TRUE(Platform::IsMainThread());
    CriticalSection cs;
    cs.Enter();
    cs.Enter();
    cs.Leave();
    cs.Leave();
    std::atomic<bool> entered{false};
    std::thread worker([&] {
        cs.Enter();
        cs.Enter();
        entered = true;
        cs.Leave();
        cs.Leave();
    });
    worker.join();
    EXPECT_TRUE(entered.load());
    cs.Enter(); // free again
    cs.Leave();
}

TEST(PlrCriticalSection, MainThreadRunsThePumpWhileAWorkerHoldsTheLock) {
    std::atomic<int> slices{0};
    Platform::SetRunLoopPump([&](double seconds) {
        ++slices;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    });
    CriticalSection cs;
    std::atomic<bool> held{false};
    std::atomic<bool> leaving{false};
    std::thread worker([&] {
        cs.Enter();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Set before Leave, so the main thread must see it true if Enter really waited for the
        // release.
        leaving = true;
        cs.Leave();
    });
    WaitFor(held);
    cs.Enter();
    EXPECT_TRUE(leaving.load());
    // The lock is held for about 100 ms, so three slices require the wait to be cut into short
    // pieces, not one long one.
    EXPECT_GE(slices.load(), 3);
    cs.Leave();
    worker.join();
    Platform::SetRunLoopPump({});
}

TEST(PlrCriticalSection, WorkerHoldingLockCanSyncOnMainWhileMainWaits) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    InstallQtRunLoopPump();
    QtDispatcher dispatcher(2);
    CriticalSection cs;
    std::atomic<bool> held{false};
    std::atomic<bool> ranOnMain{false};
    dispatcher.PostToBackground([&] {
        CriticalSectionLock lock(cs);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The worker blocks here until the main thread runs the job, while the main thread is
        // blocked in Enter. Without the pump neither could go on.
        dispatcher.SyncOnMain([&] { ranOnMain = Platform::IsMainThread(); });
    });
    WaitFor(held);
    cs.Enter();
    EXPECT_TRUE(ranOnMain.load());
    cs.Leave();
    EXPECT_TRUE(dispatcher.WaitForBackground(10000));
    RemoveQtRunLoopPump();
}

} // namespace criticalsection_test
