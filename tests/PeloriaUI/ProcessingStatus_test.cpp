// The processing status setter's refusals and mappings, and the unlocked reads of batch threads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Controller/ProcessingStatus.h"

namespace ProcessingStatus_test {

TEST(ProcessingStatusTest, RefusalsAndMappings) {
    struct Case {
        int32_t current;
        int32_t requested;
        bool indicatorHidden;
        int32_t stored;
    };
    const Case cases[] = {
        // While converting: idle, preview and preview loading are refused; stop and other activities pass.
        {3, 1, true, 3},
        {3, 2, true, 3},
        {3, 5, true, 3},
        {3, 4, true, 1},
        {3, 7, true, 1},
        {3, 7, false, 2},
        {3, 16, true, 16},
        {3, 17, true, 1},
        // While a picker is open: only its own "closed" code or another activity leaves it.
        {14, 1, true, 14},
        {14, 2, true, 14},
        {14, 15, true, 1},
        {14, 5, true, 5},
        // While a profile job runs.
        {6, 1, true, 6},
        {6, 2, true, 6},
        {6, 7, true, 1},
        {6, 7, false, 2},
        {6, 13, true, 13},
        // Crop mode (and the second crop state, tested alike): no preview load.
        {21, 5, true, 21},
        {21, 1, true, 1},
        {22, 5, true, 22},
        {22, 2, true, 2},
        // The plain mappings.
        {1, 4, true, 1},
        {1, 15, true, 1},
        {1, 17, true, 1},
        {8, 17, true, 1},
        {1, 7, true, 1},
        {1, 7, false, 2},
        {1, 3, true, 3},
        {1, 21, true, 21},
        {0, 1, true, 1},
        {2, 5, true, 5},
        {5, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.current << " <- " << c.requested << " hidden " << c.indicatorHidden);
        ProcessingStatus status;
        status.setIndicatorHiddenQuery([&] { return c.indicatorHidden; });
        status.storeProcessingStatus(c.current);
        status.setProcessingStatus(c.requested);
        EXPECT_EQ(status.getProcessingStatus(), c.stored);
    }
}

TEST(ProcessingStatusTest, StartsAtZeroAndKnowsCropping) {
    ProcessingStatus status;
    EXPECT_EQ(status.getProcessingStatus(), 0);
    EXPECT_FALSE(status.isCroppingProcess());
    status.setProcessingStatus(ProcessingStatusCropMode);
    EXPECT_TRUE(status.isCroppingProcess());
    status.storeProcessingStatus(ProcessingStatusCropModeReserved);
    EXPECT_TRUE(status.isCroppingProcess());
    // Without a query a finished profile job leaves the application idle.
    status.storeProcessingStatus(ProcessingStatusProfileJob);
    status.setProcessingStatus(ProcessingStatusProfileJobDone);
    EXPECT_EQ(status.getProcessingStatus(), ProcessingStatusIdle);
}

// Each idle handler hears each turn to idle through the setter, mapped codes included, and nothing
// else: not a refused code, not idle set again, not a stored one; a removed one hears no more.
TEST(ProcessingStatusTest, TheIdleHandlersHearEachTurnToIdle) {
    ProcessingStatus status;
    int turns = 0;
    int otherTurns = 0;
    ProcessingStatus::IdleRegistration first = status.addIdleHandler([&] { ++turns; });
    ProcessingStatus::IdleRegistration second = status.addIdleHandler([&] { ++otherTurns; });
    status.storeProcessingStatus(ProcessingStatusUpdatingPreview);
    status.setProcessingStatus(ProcessingStatusIdle);
    EXPECT_EQ(turns, 1);
    status.setProcessingStatus(ProcessingStatusIdle);
    EXPECT_EQ(turns, 1);
    status.setProcessingStatus(ProcessingStatusConverting);
    status.setProcessingStatus(ProcessingStatusIdle);
    EXPECT_EQ(turns, 1) << "refused while converting";
    status.setProcessingStatus(ProcessingStatusConvertStopped);
    EXPECT_EQ(turns, 2);
    status.storeProcessingStatus(ProcessingStatusRating);
    status.storeProcessingStatus(ProcessingStatusIdle);
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(otherTurns, 2);
    first.reset();
    status.setProcessingStatus(ProcessingStatusRating);
    status.setProcessingStatus(ProcessingStatusRatingDone);
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(otherTurns, 3);
}

// A registration may outlive its status, as the main window outlives the application delegate. Its
// handler goes with the status and is never called again; dropping the registration afterwards
// removes nothing, not even from a status made later in the same place.
TEST(ProcessingStatusTest, AnIdleRegistrationMayOutliveItsStatus) {
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    const std::weak_ptr<int> heldByHandler = owner;
    std::optional<ProcessingStatus> status(std::in_place);
    ProcessingStatus::IdleRegistration kept =
        status->addIdleHandler([&calls, owner = std::move(owner)] { ++calls; });
    status->storeProcessingStatus(ProcessingStatusRating);
    status->setProcessingStatus(ProcessingStatusRatingDone);
    ASSERT_EQ(calls, 1);
    status.reset();
    EXPECT_TRUE(heldByHandler.expired()) << "the handler outlived its status";

    status.emplace();
    int laterCalls = 0;
    ProcessingStatus::IdleRegistration later = status->addIdleHandler([&] { ++laterCalls; });
    kept.reset();
    status->storeProcessingStatus(ProcessingStatusRating);
    status->setProcessingStatus(ProcessingStatusRatingDone);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(laterCalls, 1) << "the old registration removed the new status's handler";
}

TEST(ProcessingStatusTest, ReadersSeeOnlyStoredCodesWhileThreadsSetIt) {
    ProcessingStatus status;
    status.storeProcessingStatus(ProcessingStatusIdle);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&status, t] {
            for (int i = 0; i < 2000; ++i)
                status.setProcessingStatus(t % 2 == 0 ? ProcessingStatusRating : ProcessingStatusRatingDone);
        });
    for (int i = 0; i < 20000; ++i) {
        const int32_t seen = status.getProcessingStatus();
        ASSERT_TRUE(seen == ProcessingStatusIdle || seen == ProcessingStatusRating) << seen;
    }
    for (std::thread& writer : writers)
        writer.join();
}

} // namespace ProcessingStatus_test
