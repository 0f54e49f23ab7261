// The preview executor's drain at window close: every job runs, one queued while it waits included,
// and a job that waits for the main thread ends because the drain serves it. And what it and the
// dispatcher tell of the jobs in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <thread>
#include <vector>

#include "Controller/PreviewExecutor.h"
#include "Dispatcher.h"
#include "Platform/Platform.h"
#include "UiTestApp.h"

namespace PreviewExecutor_test {

namespace {

TEST(PeloriaPreviewExecutorTest, DrainRunsEveryJobAndServesTheMainThreadMeanwhile) {
    uitest::App();
    QtDispatcher dispatcher(1);
    PreviewExecutor executor;
    // Written by the executor's jobs only, read after the drain.
    std::vector<int> order;
    std::atomic<bool> servedOnMain{false};
    executor.Submit([&] { order.push_back(1); });
    executor.Submit([&] {
        dispatcher.SyncOnMain([&] {
            servedOnMain = Platform::IsMainThread();
            executor.Submit([&] { order.push_back(3); });
        });
        order.push_back(2);
    });
    executor.drain();
    EXPECT_TRUE(servedOnMain.load());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Nothing queued: the drain returns at once.
    executor.drain();
}

// What a window test reads to tell that nothing is in flight: a job counts on the executor until it
// has ended, and what it posted to the main thread counts from its posting until it begins there,
// so the two never both read as idle while the work moves from one to the other.
TEST(PeloriaPreviewExecutorTest, AJobCountsUntilItEndsAndWhatItPostsUntilItBeginsOnTheMainThread) {
    uitest::App();
    QtDispatcher dispatcher(1);
    PreviewExecutor executor;
    EXPECT_TRUE(executor.idle());
    const QtDispatcher::Activity before = dispatcher.CurrentActivity();
    EXPECT_EQ(before.mainWaiting, 0);
    std::binary_semaphore go(0);
    bool ranOnMain = false;
    executor.Submit([&] {
        go.acquire();
        dispatcher.PostToMain([&] { ranOnMain = true; });
    });
    EXPECT_FALSE(executor.idle());
    EXPECT_EQ(executor.submitted(), 1u);
    go.release();
    // The job needs nothing of the main thread, which does not turn meanwhile.
    while (!executor.idle())
        std::this_thread::yield();
    const QtDispatcher::Activity handed = dispatcher.CurrentActivity();
    EXPECT_EQ(handed.mainWaiting, 1);
    EXPECT_EQ(handed.handedOver, before.handedOver + 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(dispatcher.CurrentActivity().mainWaiting, 0);

    std::binary_semaphore hold(0);
    dispatcher.PostToBackground([&] { hold.acquire(); });
    EXPECT_EQ(dispatcher.CurrentActivity().background, 1);
    EXPECT_EQ(dispatcher.CurrentActivity().handedOver, before.handedOver + 2);
    hold.release();
    ASSERT_TRUE(dispatcher.WaitForBackground(20000));
    EXPECT_EQ(dispatcher.CurrentActivity().background, 0);
}

} // namespace

} // namespace PreviewExecutor_test
