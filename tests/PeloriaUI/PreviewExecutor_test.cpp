// The preview executor's drain at window close: every job runs, one queued while it waits included,
// and a job that waits for the main thread ends because the drain serves it.
#include <gtest/gtest.h>

#include <atomic>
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

} // namespace

} // namespace PreviewExecutor_test
