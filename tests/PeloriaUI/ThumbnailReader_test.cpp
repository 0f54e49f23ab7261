// The thumbnail reader: the newest-first queue of at most 20 requests, one waiting request per file
// and per requester, the cache of the last 100 (+1) stored thumbnails, vanished requesters, and
// stopping with requests waiting and reads under way; the budget of the whole-file bytes reads hold.
#include <sched.h>

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Platform.h"
#include "QtHandOff.h"
#include "ThumbnailFakes.h"
#include "Views/ThumbnailPain/ThumbnailReader.h"

namespace ThumbnailReader_test {

namespace {

using namespace std::chrono_literals;

ThumbnailImage Picture(int width = 4, int height = 3) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return ThumbnailImage{image, QSizeF(width, height)};
}

std::string FileName(int i) {
    return "file" + std::to_string(i);
}

// Records every read; a read can be held until the test lets it go.
class RecordingRequester : public ThumbnailReaderDelegate {
public:
    ThumbnailImage readThumbnailImage(const std::string& fileID, const ThumbnailImage& cacheImage,
                                      const std::atomic<bool>&) override {
        std::unique_lock<std::mutex> lock(m_lock);
        m_reads.push_back(fileID);
        m_sawCache.push_back(!cacheImage.isNull());
        m_priorities.push_back(Platform::CurrentThreadPriority());
        m_changed.notify_all();
        m_changed.wait_for(lock, 5s, [this] { return !m_hold; });
        return m_answer;
    }
    void Hold(bool hold) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hold = hold;
        m_changed.notify_all();
    }
    // Bounded: false when fewer reads came within the time.
    bool WaitForReads(size_t count, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return m_reads.size() >= count; });
    }
    std::vector<std::string> Reads() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_reads;
    }
    std::vector<bool> SawCache() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sawCache;
    }
    std::vector<Platform::ThreadPriority> Priorities() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_priorities;
    }

    ThumbnailImage m_answer = Picture();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_reads;
    std::vector<bool> m_sawCache;
    std::vector<Platform::ThreadPriority> m_priorities;
    bool m_hold = false;
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(ThumbReaderQueue, KeepsTheNewestTwentyAndServesThemNewestFirst) {
    ThumbnailQueue queue(20);
    std::vector<std::shared_ptr<RecordingRequester>> cells;
    for (int i = 1; i <= 25; ++i) {
        cells.push_back(std::make_shared<RecordingRequester>());
        queue.addRequest(FileName(i), cells.back());
    }
    EXPECT_EQ(queue.count(), 20);
    for (int i = 25; i >= 6; --i) {
        auto request = queue.getRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->fileID, FileName(i));
        EXPECT_EQ(request->target.lock(), cells[static_cast<size_t>(i - 1)]);
    }
    EXPECT_EQ(queue.count(), 0);
}

TEST(ThumbReaderQueue, OneWaitingRequestPerFileAndPerRequester) {
    ThumbnailQueue queue(20);
    auto first = std::make_shared<RecordingRequester>();
    auto second = std::make_shared<RecordingRequester>();
    auto other = std::make_shared<RecordingRequester>();
    queue.addRequest("A", first);
    queue.addRequest("X", other);
    queue.addRequest("A", second); // same file from another cell
    EXPECT_EQ(queue.count(), 2);
    queue.addRequest("B", other); // the cell was refilled with another file
    ASSERT_EQ(queue.count(), 2);
    auto newest = queue.getRequest();
    EXPECT_EQ(newest->fileID, "B");
    EXPECT_EQ(newest->target.lock(), other);
    auto older = queue.getRequest();
    EXPECT_EQ(older->fileID, "A");
    EXPECT_EQ(older->target.lock(), second);
}

TEST(ThumbReaderQueue, CloseWakesWaitersAndDropsLaterRequests) {
    ThumbnailQueue queue(20);
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        if (!queue.getRequest())
            ++woken;
    });
    std::this_thread::sleep_for(20ms);
    queue.close();
    waiter.join();
    EXPECT_EQ(woken.load(), 1);
    queue.addRequest("A", std::make_shared<RecordingRequester>());
    EXPECT_EQ(queue.count(), 0);
    EXPECT_FALSE(queue.getRequest());
}

TEST(ThumbReaderCache, EvictsTheLeastRecentlyStored) {
    ThumbnailReader reader(20, 0);
    for (int i = 1; i <= 101; ++i)
        reader.registerCacheImage(Picture(), FileName(i));
    EXPECT_EQ(reader.cacheCount(), 101);
    reader.registerCacheImage(Picture(), FileName(102));
    EXPECT_EQ(reader.cacheCount(), 101);
    EXPECT_TRUE(reader.findCacheImage(FileName(1)).isNull());
    EXPECT_FALSE(reader.findCacheImage(FileName(2)).isNull());

    // Storing a file again moves it to the newest end; looking it up does not.
    reader.registerCacheImage(Picture(), FileName(2));
    EXPECT_FALSE(reader.findCacheImage(FileName(3)).isNull());
    reader.registerCacheImage(Picture(), FileName(103));
    EXPECT_FALSE(reader.findCacheImage(FileName(2)).isNull());
    EXPECT_TRUE(reader.findCacheImage(FileName(3)).isNull());

    // An entry without an image counts as not cached.
    reader.registerCacheImage(ThumbnailImage{}, FileName(2));
    EXPECT_TRUE(reader.findCacheImage(FileName(2)).isNull());
    EXPECT_EQ(reader.cacheCount(), 101);
}

TEST(ThumbReaderCache, ManyThreadsStoringTheSameFilesStayWithinTheLimit) {
    ThumbnailReader reader(20, 0);
    std::atomic<bool> overflow{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 150; ++i) {
                    reader.registerCacheImage(Picture(), FileName((i + t * 7) % 150));
                    if (reader.cacheCount() > 101)
                        overflow = true;
                    reader.findCacheImage(FileName(i));
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overflow.load());
    EXPECT_EQ(reader.cacheCount(), 101);
}

TEST(ThumbReaderThreads, ReadsThroughTheRequesterAndCachesItsAnswer) {
    const Platform::ThreadPriority own = Platform::CurrentThreadPriority();
    ThumbnailReader reader(20, 2);
    auto cell = std::make_shared<RecordingRequester>();
    reader.requestImageFile("A", cell);
    ASSERT_TRUE(cell->WaitForReads(1));
    ASSERT_TRUE(WaitUntil([&] { return !reader.findCacheImage("A").isNull(); }));
    reader.requestImageFile("A", cell);
    ASSERT_TRUE(cell->WaitForReads(2));
    EXPECT_EQ(cell->SawCache(), (std::vector<bool>{false, true}));
    // Decoding runs at the lowest priority, the caller's thread stays as it was.
    for (const Platform::ThreadPriority& priority : cell->Priorities()) {
        EXPECT_EQ(priority.policy, SCHED_BATCH);
        EXPECT_EQ(priority.nice, 19);
    }
    EXPECT_EQ(Platform::CurrentThreadPriority().policy, own.policy);
    EXPECT_EQ(Platform::CurrentThreadPriority().nice, own.nice);
}

TEST(ThumbReaderThreads, AVanishedRequesterGetsNoCallAndLeavesAnImagelessEntry) {
    ThumbnailReader reader(20, 1);
    auto busy = std::make_shared<RecordingRequester>();
    busy->Hold(true);
    reader.requestImageFile("busy", busy);
    ASSERT_TRUE(busy->WaitForReads(1));

    auto gone = std::make_shared<RecordingRequester>();
    std::weak_ptr<RecordingRequester> watch = gone;
    reader.requestImageFile("gone", gone);
    gone.reset();
    EXPECT_TRUE(watch.expired());
    busy->Hold(false);
    ASSERT_TRUE(WaitUntil([&] { return reader.cacheCount() == 2; }));
    EXPECT_TRUE(reader.findCacheImage("gone").isNull());
}

TEST(ThumbReaderThreads, StopsWithRequestsWaitingAndReadsUnderWay) {
    auto cell = std::make_shared<RecordingRequester>();
    cell->Hold(true);
    std::vector<std::shared_ptr<RecordingRequester>> waiting;
    {
        ThumbnailReader reader(20, 5);
        reader.requestImageFile("held", cell);
        ASSERT_TRUE(cell->WaitForReads(1));
        for (int i = 0; i < 30; ++i) {
            waiting.push_back(std::make_shared<RecordingRequester>());
            reader.requestImageFile(FileName(i), waiting.back());
        }
        std::thread release([&] {
            std::this_thread::sleep_for(50ms);
            cell->Hold(false);
        });
        release.join();
    } // joins every reader thread
    EXPECT_EQ(cell->Reads().size(), 1u);
}

// Qt splits a large smooth scaling into jobs on its global pool and waits for them, unless it
// runs on a thread of that pool, where it does the work inline. A read must never queue behind what
// that pool already does (the main thread's painting hands its fills to it too).
TEST(ThumbReaderThreads, ImageWorkOfAReadNeverWaitsForQtsPool) {
    class ScalingRequester : public ThumbnailReaderDelegate {
    public:
        ThumbnailImage readThumbnailImage(const std::string&, const ThumbnailImage&,
                                          const std::atomic<bool>&) override {
            QImage large(2400, 1600, QImage::Format_RGB32);
            large.fill(Qt::darkCyan);
            const QImage scaled = large.scaled(1200, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            done = true;
            return ThumbnailImage{scaled, QSizeF(scaled.size())};
        }
        std::atomic<bool> done{false};
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int maxThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    std::binary_semaphore busy(0);
    std::binary_semaphore ended(0);
    // The pool's only place is taken. The job says itself when it ends: Qt's own hand-back is
    // invisible to the thread checker.
    StartInPool(*pool, [&busy, &ended] {
        busy.acquire();
        ended.release();
    });
    bool scaled = false;
    {
        ThumbnailReader reader(20, 1);
        auto cell = std::make_shared<ScalingRequester>();
        reader.requestImageFile("large", cell);
        scaled = WaitUntil([&] { return cell->done.load(); }, 60s);
        busy.release();
        ended.acquire();
    }
    pool->waitForDone();
    pool->setMaxThreadCount(maxThreads);
    EXPECT_TRUE(scaled);
}

TEST(ThumbReaderThreads, TheProcessWideReaderShutsDownOnce) {
    ThumbnailReader* reader = ThumbnailReader::GetInstance();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ThumbnailReader::GetInstance(), reader);
    EXPECT_EQ(reader->requestQue().maxQueuingNum(), 20);
    auto cell = std::make_shared<RecordingRequester>();
    cell->Hold(true);
    reader->requestImageFile("A", cell);
    ASSERT_TRUE(cell->WaitForReads(1));
    for (int i = 0; i < 10; ++i)
        reader->requestImageFile(FileName(i), std::make_shared<RecordingRequester>());
    cell->Hold(false);
    ThumbnailReader::Shutdown();
    EXPECT_EQ(ThumbnailReader::GetInstance(), nullptr);
    ThumbnailReader::Shutdown();
}

class ThumbReadBudget : public ::testing::Test {
protected:
    using Step = ThumbnailReadBudget::Step;

    // A read taking its bytes on a thread of its own.
    std::future<bool> TakeLater(uint64_t bytes, const std::atomic<bool>& stop = kNever) {
        return std::async(std::launch::async, [this, bytes, &stop] { return m_budget.take(bytes, stop); });
    }
    static bool Ended(std::future<bool>& read) { return read.wait_for(60s) == std::future_status::ready; }
    // The read still waits, and takes its bytes once those given back make room.
    void ExpectInOnceGiven(std::future<bool>& read, uint64_t given) {
        EXPECT_EQ(read.wait_for(0s), std::future_status::timeout);
        m_budget.give(given);
        ASSERT_TRUE(Ended(read));
        EXPECT_TRUE(read.get());
    }

    static inline const std::atomic<bool> kNever{false};
    thumbtest::ReadBudgetLog m_log;
    ThumbnailReadBudget m_budget{100};
};

TEST_F(ThumbReadBudget, ReadsThatFitGoInAtOnceAndAGiveBackWakesTheOneThatDidNot) {
    EXPECT_TRUE(m_budget.take(40, kNever));
    EXPECT_TRUE(m_budget.take(60, kNever));
    EXPECT_EQ(m_log.count(Step::Waiting), 0u);
    EXPECT_EQ(m_log.last(), std::make_pair(Step::Taken, uint64_t{100}));

    std::future<bool> waiting = TakeLater(30);
    ASSERT_TRUE(m_log.waitFor(Step::Waiting, 1));
    ExpectInOnceGiven(waiting, 40);
    EXPECT_EQ(m_log.last(), std::make_pair(Step::Taken, uint64_t{90}));
    m_budget.give(60);
    m_budget.give(30);
    EXPECT_EQ(m_log.last(), std::make_pair(Step::Given, uint64_t{0}));
}

// Every file is read: one larger than the whole budget goes in alone, once the others are done,
// and the smaller ones that came after it wait their turn rather than keep it out.
TEST_F(ThumbReadBudget, AReadLargerThanTheBudgetGoesInOnlyAloneAndInTurn) {
    EXPECT_TRUE(m_budget.take(250, kNever)); // alone: at once
    std::future<bool> next = TakeLater(30);
    ASSERT_TRUE(m_log.waitFor(Step::Waiting, 1));
    ExpectInOnceGiven(next, 250);

    std::future<bool> large = TakeLater(250);
    ASSERT_TRUE(m_log.waitFor(Step::Waiting, 2));
    std::future<bool> after = TakeLater(35); // fits beside the 30 held, but comes second
    ASSERT_TRUE(m_log.waitFor(Step::Waiting, 3));
    EXPECT_EQ(after.wait_for(0s), std::future_status::timeout);
    ExpectInOnceGiven(large, 30);
    ExpectInOnceGiven(after, 250);
    EXPECT_EQ(m_log.last(), std::make_pair(Step::Taken, uint64_t{35}));
    m_budget.give(35);
}

// A small read (a RAW file's preview, a camera JPEG) never waits for a large file's read and decode:
// small reads share half the limit of their own and keep no turn.
TEST_F(ThumbReadBudget, SmallReadsGoInBesideALargeOneWithinAShareOfTheirOwn) {
    EXPECT_TRUE(m_budget.take(250, kNever)); // alone
    std::future<bool> large = TakeLater(30); // waits for the 250
    ASSERT_TRUE(m_log.waitFor(Step::Waiting, 1));
    for (int i = 0; i < 2; ++i) {
        std::future<bool> beside = TakeLater(25);
        ASSERT_TRUE(Ended(beside));
        EXPECT_TRUE(beside.get());
    }
    EXPECT_EQ(m_log.last(), std::make_pair(Step::Taken, uint64_t{300}));
    std::future<bool> past = TakeLater(1); // past the small reads' share
    ASSERT_TRUE(m_log.waitFor(Step::Waiting, 2));
    ExpectInOnceGiven(past, 25);
    EXPECT_EQ(large.wait_for(0s), std::future_status::timeout);
    ExpectInOnceGiven(large, 250);
    m_budget.give(30);
    m_budget.give(25);
    m_budget.give(1);
    EXPECT_EQ(m_log.last(), std::make_pair(Step::Given, uint64_t{0}));
}

// A stop ends the wait while the bytes ahead are still held, takes nothing and lets the read behind
// it have its turn; a read stopped before it asks takes nothing either.
TEST_F(ThumbReadBudget, AStopEndsTheWaitAtOnceWithNothingTaken) {
    EXPECT_TRUE(m_budget.take(70, kNever));
    std::atomic<bool> stop{false};
    std::future<bool> stopped = TakeLater(50, stop);
    ASSERT_TRUE(m_log.waitFor(Step::Waiting, 1));
    std::future<bool> behind = TakeLater(30);
    ASSERT_TRUE(m_log.waitFor(Step::Waiting, 2));
    stop = true;
    ASSERT_TRUE(Ended(stopped));
    EXPECT_FALSE(stopped.get());
    EXPECT_EQ(m_log.count(Step::GaveUp), 1u);
    ASSERT_TRUE(Ended(behind));
    EXPECT_TRUE(behind.get());
    EXPECT_EQ(m_log.last(), std::make_pair(Step::Taken, uint64_t{100}));

    EXPECT_FALSE(m_budget.take(1, stop));
    m_budget.give(70);
    m_budget.give(30);
    EXPECT_EQ(m_log.last(), std::make_pair(Step::Given, uint64_t{0}));
}

} // namespace

} // namespace ThumbnailReader_test
