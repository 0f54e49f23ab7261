// The conversion-status monitor against the real library and the simulated camera: what it reports,
// when it leaves the camera alone, and how it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <latch>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ConversionStatusMonitor.h"
#include "Platform/Platform.h"
#include "CameraLibrarySession.h"

namespace conversionstatusmonitor_test {

using namespace rcnvtest;
using namespace std::chrono_literals;

namespace {

// What the monitor reported, in order.
class Reports {
public:
    // Runs on the monitor's thread through the callback, while the test thread reads, so the list
    // is touched only under the mutex.
    void Add(int state) {
        std::lock_guard lock(m_mutex);
        m_states.push_back(state);
        m_changed.notify_all();
    }
    std::vector<int> States() {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    // Waits until there are at least count reports; the reports then.
    std::vector<int> WaitFor(std::size_t count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(m_mutex);
        // On timeout this returns whatever has arrived instead of failing. The caller's comparison
        // with the full expected list then fails, and so it does when more than count reports came
        // in.
        m_changed.wait_for(lock, limit, [&] { return m_states.size() >= count; });
        return m_states;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_states.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_states;
};

// Global because the monitor's callback is a plain function that receives only the state, so it
// has no other way to reach the test's storage.
Reports g_reports;

void Record(int state) {
    g_reports.Add(state);
}

// A few periods of the monitor: long enough for any pass to have seen a change.
constexpr auto kSettle = 400ms;

// Fixture that ties the simulated camera, the single monitor instance and the global report list
// together. Tests open a camera or send an image first, then call Start and SetEnable, and read
// the results from g_reports.
class StatusMonitor : public CameraLibraryBase {
protected:
    TempDir photos;
    TempDir output;

    void SetUp() override {
        CameraLibraryBase::SetUp();
        // The list outlives each test, so reports left by the previous one would shift every
        // expected sequence.
        g_reports.Clear();
    }
    void TearDown() override {
        // The monitor goes first, so that it no longer exists when the base fixture takes down the
        // library and camera it queries.
        ConversionStatusMonitor::DeleteInstance();
        CameraLibraryBase::TearDown();
    }

    // The monitor returned is running but disabled: it reports nothing until the test calls
    // SetEnable(true). Calling Start again replaces the instance, so an earlier reference must not
    // be used after that.
    static ConversionStatusMonitor& Start() {
        ConversionStatusMonitor* monitor = ConversionStatusMonitor::CreateInstance(Record);
        EXPECT_TRUE(monitor->StartMonitorThread());
        return *monitor;
    }
    void SendPx10() {
        Open(Px10Camera());
        // The path is kept in a local string because RCNV_SendImage takes a pointer to writable
        // characters, which must stay valid for the whole call.
        std::string path = WriteRaw(photos.path / "P1010001.ORW", Px10File()).string();
        ASSERT_EQ(RCNV_SendImage(path.data()), RCNV_OK);
    }
    // Counts the camera's logged status calls since the log began. The number only has meaning as
    // a difference: tests take one reading, wait for kSettle and compare it with a second.
    std::size_t StatusQueries() const {
        std::size_t count = 0;
        for (const std::string& message : folder.Messages())
            if (message == "--> GetConversionStatus()")
                ++count;
        return count;
    }
    // A conversion on its own thread, held inside the camera until Release.
    void StartHeldConversion() {
        // The hold is armed before the thread starts, otherwise the conversion could pass through
        // the camera before anything stopped it.
        ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
        m_converting = std::thread([this] {
            std::string folderPath = output.path.string();
            char name[1024] = {};
            m_conversionResult = RCNV_ConvertImage(folderPath.data(), name);
        });
        // Returning only once the call is inside the camera guarantees that a monitor started next
        // finds a conversion already running.
        ASSERT_EQ(camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 10000), 0);
    }
    // The call is released before the join, which would otherwise wait for a thread that cannot
    // finish. The result is read after the join, so it needs no lock.
    void ReleaseConversion() {
        camera->ReleaseCall("CAMKIT_ConvertRAWImage");
        m_converting.join();
        EXPECT_EQ(m_conversionResult, RCNV_OK);
    }

private:
    // Each StartHeldConversion needs its ReleaseConversion before the fixture is destroyed,
    // because destroying a std::thread that is still joinable terminates the program.
    std::thread m_converting;
    RCNVResultCode m_conversionResult = -1;
};

} // namespace

TEST_F(StatusMonitor, NeverEnabledNeverReports) {
    Open(Px10Camera());
    Start();
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(g_reports.States(), std::vector<int>{});
    // No reports alone would not show that the camera was left alone, so the logged queries are
    // checked as well.
    EXPECT_EQ(StatusQueries(), 0u);
}

TEST_F(StatusMonitor, AnIdleCameraIsReportedOnce) {
    Open(Px10Camera());
    Start().SetEnable(true);
    EXPECT_EQ(g_reports.WaitFor(1), std::vector<int>{CameraAccessIdle});
    // Further passes in this time see the same state. The list must stay at one entry because only
    // changes are reported, not each pass.
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(g_reports.States(), std::vector<int>{CameraAccessIdle});
}

TEST_F(StatusMonitor, ARunningConversionIsBusyUntilItEnds) {
    SendPx10();
    // The conversion is held before the monitor starts, so the first report is busy with no idle
    // entry ahead of it.
    StartHeldConversion();
    Start().SetEnable(true);
    EXPECT_EQ(g_reports.WaitFor(1), std::vector<int>{CameraAccessBusy});
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(g_reports.States(), std::vector<int>{CameraAccessBusy});
    ReleaseConversion();
    EXPECT_EQ(g_reports.WaitFor(2), (std::vector<int>{CameraAccessBusy, CameraAccessIdle}));
}

TEST_F(StatusMonitor, BusyShowsIdleAndLeavesTheCameraAloneUntilReleased) {
    SendPx10();
    StartHeldConversion();
    ConversionStatusMonitor& monitor = Start();
    monitor.SetEnable(true);
    ASSERT_EQ(g_reports.WaitFor(1), std::vector<int>{CameraAccessBusy});

    monitor.SetBusy(true);
    EXPECT_EQ(g_reports.WaitFor(2), (std::vector<int>{CameraAccessBusy, CameraAccessIdle}));
    // The baseline is read after the idle report has arrived, so queries made before the busy mark
    // took effect do not count as new ones.
    const std::size_t queries = StatusQueries();
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(StatusQueries(), queries);

    // Released twice: the count stays at 0, so one busy mark is enough to stop the queries again.
    monitor.SetBusy(false);
    monitor.SetBusy(false);
    // The conversion is still held in the camera, so once queries resume the state goes back to
    // busy. If the extra release had taken the count to -1, the next single mark would only bring
    // it to 0 and the queries would go on.
    EXPECT_EQ(g_reports.WaitFor(3), (std::vector<int>{CameraAccessBusy, CameraAccessIdle, CameraAccessBusy}));
    EXPECT_GT(StatusQueries(), queries);
    monitor.SetBusy(true);
    EXPECT_EQ(g_reports.WaitFor(4),
              (std::vector<int>{CameraAccessBusy, CameraAccessIdle, CameraAccessBusy, CameraAccessIdle}));
    const std::size_t stopped = StatusQueries();
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(StatusQueries(), stopped);
    monitor.SetBusy(false);
    ReleaseConversion();
}

TEST_F(StatusMonitor, DisabledWhileBusyReportsNotQueried) {
    Open(Px10Camera());
    ConversionStatusMonitor& monitor = Start();
    monitor.SetEnable(true);
    ASSERT_EQ(g_reports.WaitFor(1), std::vector<int>{CameraAccessIdle});
    // The busy mark shows as idle, which is already the last state, so it adds no report.
    // Disabling then has to win over the mark, which gives exactly two entries.
    monitor.SetBusy(true);
    monitor.SetEnable(false);
    EXPECT_EQ(g_reports.WaitFor(2), (std::vector<int>{CameraAccessIdle, CameraAccessNotQueried}));
}

TEST_F(StatusMonitor, AFailingQueryReportsNotQueried) {
    Open(Px10Camera());
    Start().SetEnable(true);
    ASSERT_EQ(g_reports.WaitFor(1), std::vector<int>{CameraAccessIdle});
    // Closing the library makes the next status query fail while the monitor is still enabled. The
    // failure shows up as a state of its own and does not leave the old idle value standing.
    ASSERT_EQ(RCNV_Exit(), RCNV_OK);
    EXPECT_EQ(g_reports.WaitFor(2), (std::vector<int>{CameraAccessIdle, CameraAccessNotQueried}));
}

TEST_F(StatusMonitor, CreatingAgainReplacesTheMonitor) {
    // Deleting when this test has not yet created a monitor must be harmless, and GetInstance must
    // then give null.
    ConversionStatusMonitor::DeleteInstance();
    EXPECT_EQ(ConversionStatusMonitor::GetInstance(), nullptr);
    ConversionStatusMonitor& first = Start();
    first.SetEnable(true);
    ASSERT_EQ(g_reports.WaitFor(1), std::vector<int>{CameraAccessIdle});
    ConversionStatusMonitor& second = Start();
    EXPECT_EQ(ConversionStatusMonitor::GetInstance(), &second);
    // The new one starts disabled and reports nothing until enabled.
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(g_reports.States(), std::vector<int>{CameraAccessIdle});
    ConversionStatusMonitor::DeleteInstance();
    EXPECT_EQ(ConversionStatusMonitor::GetInstance(), nullptr);
    // A repeated delete must also do nothing. TearDown relies on this too, since it deletes once
    // more after this test.
    ConversionStatusMonitor::DeleteInstance();
}

TEST_F(StatusMonitor, BalancedBusyMarksFromManyThreadsEndAtZero) {
    Open(Px10Camera());
    ConversionStatusMonitor& monitor = Start();
    monitor.SetEnable(true);
    ASSERT_EQ(g_reports.WaitFor(1), std::vector<int>{CameraAccessIdle});
    // The main thread and a background queue both mark; here four threads start at once.
    std::latch start(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&monitor, &start] {
            start.arrive_and_wait();
            // Four threads make 800000 pairs in all, so that marks overlap often. If one decrement
            // were lost, the count would stay above 0 and the queries would stop for good.
            for (int n = 0; n < 200000; ++n) {
                monitor.SetBusy(true);
                monitor.SetBusy(false);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The first wait lets the monitor pass the marked period, and the second must show new
    // queries, which happens only with the count back at 0.
    std::this_thread::sleep_for(kSettle);
    const std::size_t queries = StatusQueries();
    std::this_thread::sleep_for(kSettle);
    EXPECT_GT(StatusQueries(), queries);
}

namespace {

// Work posted to the main thread, run by the run-loop pump while the main thread waits.
std::mutex g_mainMutex;
std::deque<std::function<void()>> g_mainQueue;
// Set on the monitor's thread and polled by the test, which uses it to know that a delivery is
// under way before it begins the stop.
std::atomic<bool> g_inDelivery{false};
std::atomic<bool> g_delivered{false};

void RunMainQueue(double seconds) {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(g_mainMutex);
        // The jobs are taken out under the lock and run after it is released, so a job may post
        // further work without blocking on the same mutex.
        work.swap(g_mainQueue);
    }
    for (auto& job : work)
        job();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Runs the change on the main thread and waits for it there, as the title pane does.
void DeliverOnMainThread(int state) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        std::lock_guard lock(g_mainMutex);
        g_mainQueue.push_back([&done, state] {
            g_reports.Add(state);
            done.set_value();
        });
    }
    // Set after the job is queued, so a main thread that sees the flag is sure to find the job in
    // the queue.
    g_inDelivery = true;
    // The 20 s limit is longer than the 10 s the test allows for the stop. A stop that blocked
    // without running the pump would therefore fail both checks, the time and g_delivered.
    g_delivered = finished.wait_for(20s) == std::future_status::ready;
}

} // namespace

TEST_F(StatusMonitor, AStopOnTheMainThreadLetsADeliveryToTheMainThreadFinish) {
    ASSERT_TRUE(Platform::IsMainThread());
    Platform::SetRunLoopPump(RunMainQueue);
    ConversionStatusMonitor* monitor = ConversionStatusMonitor::CreateInstance(DeliverOnMainThread);
    ASSERT_TRUE(monitor->StartMonitorThread());
    monitor->SetEnable(true);
    // Wait without serving the main thread, so the delivery is held up when the stop begins.
    for (int n = 0; n < 1000 && !g_inDelivery; ++n)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(g_inDelivery);
    const auto start = std::chrono::steady_clock::now();
    // The monitor's thread is waiting for the main thread, and the main thread now waits for the
    // monitor's thread. The stop can end only because it runs the pump while waiting, which
    // executes the queued job and frees the delivery.
    EXPECT_TRUE(monitor->StopMonitorThread());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(g_delivered);
    EXPECT_EQ(g_reports.States(), std::vector<int>{CameraAccessIdle});
    ConversionStatusMonitor::DeleteInstance();
    // The pump is removed last, after the stop and the delete have had the chance to use it.
    Platform::SetRunLoopPump(nullptr);
}

} // namespace conversionstatusmonitor_test
