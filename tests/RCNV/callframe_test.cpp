/*
 * Checks RCNVCallFrame, the wrapper that gives an export its lock, its entry and exit log lines
 * and its error handling. Small probe exports pass it lambdas for the entry line, the core call
 * and the exit line, and the tests compare the result code and the log with what the frame should
 * have done. The fixture prepares the settings and the log but no core, so a test creates the
 * RCNVClass instance itself when it needs one. The last tests use a second thread that holds the
 * lock, with promises and atomics fixing the order of events.
 */
#include "CDebugLogMac.h"
#include "Platform/Platform.h"
#include "RCNVCallFrame.h"
#include "RCNVSettingsClass.h"
#include "RCNVTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace callframe_test {

using namespace rcnvtest;
using namespace std::chrono_literals;

namespace {

// An export written the way the library's exports are: its lines, its core call.
RCNVResultCode Probe_Double(const char* pText, long lValue, long* plResult) {
    // The lambdas capture by reference, so the exit line, built after the core call, prints the
    // value that call has just stored.
    return RCNVCallFrame(
        [&] { return RCNVFrameLine("--> Double(), pText=%s, lValue=%ld", RCNVLogText(pText), lValue); },
        [&](RCNVClass&) -> RCNVResultCode {
            if (plResult == nullptr)
                return RCNV_ERR_PARAM;
            *plResult = 2 * lValue;
            return RCNV_OK;
        },
        [&](RCNVResultCode result) {
            // The exit line is built after a failed call too, so the null pointer refused above
            // must not be read here.
            return plResult != nullptr
                       ? RCNVFrameLine("<-- Double(), result=%08lXh, plResult=%ld", result, *plResult)
                       : RCNVFrameLine("<-- Double(), result=%08lXh", result);
        });
}

// Throws from inside the core call, after the lock is taken and the entry line written, so the
// frame has both an exit line and an unlock still to do.
RCNVResultCode Probe_Throw() {
    return RCNVCallFrame(
        [] { return RCNVFrameLine("--> Throw()"); },
        [](RCNVClass&) -> RCNVResultCode { throw std::runtime_error("core failure"); },
        [](RCNVResultCode result) { return RCNVFrameLine("<-- Throw(), result=%08lXh", result); });
}

// RCNVApiLock::None lets this probe answer without waiting for the lock. The pointer is used
// unchecked, so callers must pass a valid one.
RCNVResultCode Probe_Status(long* plConversion) {
    return RCNVCallFrame([] { return RCNVFrameLine("--> Status()"); },
                         [&](RCNVClass& core) -> RCNVResultCode {
                             *plConversion = core.GetRawDevelopingStatus();
                             return RCNV_OK;
                         },
                         [&](RCNVResultCode result) {
                             return RCNVFrameLine("<-- Status(), result=%08lXh, plConversion=%ld", result,
                                                  *plConversion);
                         },
                         RCNVApiLock::None);
}

// The messages the lock itself writes; in the log they enclose the lines of a locked call.
const char* const kEnter = "CToolCriticalSectionForMac::EnterCriticalSection";
const char* const kLeave = "CToolCriticalSectionForMac::LeaveCriticalSection";

// A library with its trace switch on and its log in a folder of its own.
class Frame : public ::testing::Test {
protected:
    TempDir resources;
    TempDir logs;
    // Declared after resources, whose path it needs, and so destroyed before that folder is
    // removed.
    ResourcesOverride override{resources.path};

    void SetUp() override {
        // The file must exist before ReadSettingsFile, which picks up the trace switch. The log is
        // started before any test creates the core, so the message written on creation is caught
        // as well.
        WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=1\n");
        RCNVSettingsClass::CreateInstance();
        ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
        DEBUG_StartLog(nullptr, logs.path.c_str());
    }
    void TearDown() override {
        // A pump may capture locals of the test that set it, so it must not stay installed for the
        // next test.
        Platform::SetRunLoopPump(nullptr);
        RCNVClass::DeleteInstance();
        RCNVSettingsClass::DeleteInstance();
        DEBUG_EndLog();
    }
    std::vector<std::string> Messages() const { return LogMessages(logs.path / "RCNVAPILog.txt"); }
};

} // namespace

// The log is already running here, so an empty one shows that the frame gave up before writing its
// entry line or entering the lock.
TEST_F(Frame, WithoutAnInstanceAnswersStateErrorAndWritesNothing) {
    long result = -1;
    EXPECT_EQ(Probe_Double("text", 4, &result), RCNV_ERR_STATE);
    EXPECT_EQ(result, -1) << "the core is not called";
    EXPECT_EQ(Probe_Status(&result), RCNV_ERR_STATE);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Frame, LocksLogsEntryCallsCoreLogsExitUnlocks) {
    RCNVClass::CreateInstance();
    long result = 0;
    // 5000000000 does not fit in 32 bits, so the doubled value and both log lines also show that
    // nothing is narrowed on the way.
    EXPECT_EQ(Probe_Double("text", 5000000000, &result), RCNV_OK);
    EXPECT_EQ(result, 10000000000);
    std::vector<std::string> expected = {
        "CToolCriticalSectionForMac",
        kEnter,
        "--> Double(), pText=text, lValue=5000000000",
        "<-- Double(), result=00000000h, plResult=10000000000",
        kLeave,
    };
    EXPECT_EQ(Messages(), expected);
}

TEST_F(Frame, NullArgumentsPrintEmptyAndTakeTheShortExitLine) {
    RCNVClass::CreateInstance();
    EXPECT_EQ(Probe_Double(nullptr, 1, nullptr), RCNV_ERR_PARAM);
    std::vector<std::string> messages = Messages();
    // The five are the message from creating the core, the lock entry, the entry line, the exit
    // line and the lock exit, so the frame's own lines are at 2 and 3.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[2], "--> Double(), pText=, lValue=1");
    EXPECT_EQ(messages[3], "<-- Double(), result=00001002h");
}

TEST_F(Frame, AnExceptionBecomesUnknownErrorAndTheLockIsLeft) {
    RCNVClass::CreateInstance();
    EXPECT_EQ(Probe_Throw(), RCNV_ERR_UNKNOWN);
    std::vector<std::string> messages = Messages();
    // One more than for a normal call: the error line comes between the entry line at 2 and the
    // exit line at 4.
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[3], "RCNVCallFrame-->,Unknown error");
    EXPECT_EQ(messages[4], "<-- Throw(), result=00009100h");
    EXPECT_EQ(messages[5], kLeave);

    // A worker blocks on a held lock, so it finishing shows the lock is free.
    auto worker = std::async(std::launch::async, [] {
        long result = 0;
        return Probe_Double("again", 1, &result);
    });
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready) << "the lock was not left";
    EXPECT_EQ(worker.get(), RCNV_OK);
}

TEST_F(Frame, NoLinesAreFormattedWhileTheTraceSwitchIsOff) {
    RCNVClass::CreateInstance();
    WriteText(resources.path / "rcnv_settings.ini", "[RCNV]\nRCNV_TRACE=0\n");
    // Rewriting the file is not enough; the switch changes when the settings are read again.
    ASSERT_EQ(RCNVSettingsClass::GetInstance()->ReadSettingsFile(), RCNV_OK);
    EXPECT_EQ(RCNVFrameLine("--> Anything(), lValue=%ld", 1L), "");
    // Creating the core has already logged a message, so only what follows this count belongs to
    // the call.
    size_t before = Messages().size();
    long result = 0;
    EXPECT_EQ(Probe_Double("text", 2, &result), RCNV_OK);
    EXPECT_EQ(result, 4);
    std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), before + 2) << "only the lock's own lines";
    EXPECT_EQ(messages[before], kEnter);
    EXPECT_EQ(messages[before + 1], kLeave);
}

TEST_F(Frame, TheUnlockedFrameAnswersWhileAnotherThreadHoldsTheLock) {
    RCNVClass::CreateInstance();
    RCNVClass* core = RCNVClass::GetInstance();
    std::promise<void> held, release;
    // The worker sets status 1, signals and keeps the lock until told to go on. Reading 1 rather
    // than 2 therefore proves that the probe answered in between; a frame that waited for the lock
    // would never return, as release is set only after it.
    std::thread worker([&] {
        core->EnterSection();
        core->SetRawDevelopingStatus(1);
        held.set_value();
        release.get_future().wait();
        core->SetRawDevelopingStatus(2);
        core->LeaveSection();
    });
    held.get_future().wait();
    long conversion = 0;
    EXPECT_EQ(Probe_Status(&conversion), RCNV_OK);
    EXPECT_EQ(conversion, 1);
    release.set_value();
    worker.join();

    std::vector<std::string> messages = Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "<-- Status(), result=00000000h, plConversion=1"),
              messages.end());
}

TEST_F(Frame, AMainThreadWaiterRunsThePumpUntilTheLockIsFree) {
    // The pump is for a waiter on the main thread, so the test means nothing on another one.
    ASSERT_TRUE(Platform::IsMainThread());
    RCNVClass::CreateInstance();
    RCNVClass* core = RCNVClass::GetInstance();

    std::atomic<bool> workerHolds{false};
    std::atomic<bool> released{false};
    std::atomic<int> pumped{0};
    std::atomic<int> pumpedWhileHeld{0};
    std::promise<void> held;
    std::thread worker([&] {
        core->EnterSection();
        workerHolds = true;
        held.set_value();
        // The worker leaves the lock only after five pump runs, so a waiter that blocked without
        // pumping would hang here.
        while (pumped < 5)
            std::this_thread::sleep_for(1ms);
        // Set before LeaveSection, so a core call that starts once the lock is free must see true.
        released = true;
        workerHolds = false;
        core->LeaveSection();
    });
    // Makes sure that the lock is taken before the call below tries to enter it.
    held.get_future().wait();

    Platform::SetRunLoopPump([&](double seconds) {
        // The frame asks for slices of 5 ms; this pump sleeps just 1 ms to keep the test short.
        EXPECT_DOUBLE_EQ(seconds, 0.005);
        ++pumped;
        if (workerHolds)
            ++pumpedWhileHeld;
        std::this_thread::sleep_for(1ms);
    });
    bool releasedWhenCalled = false;
    RCNVResultCode result =
        RCNVCallFrame([] { return RCNVFrameLine("--> Wait()"); },
                      [&](RCNVClass&) -> RCNVResultCode {
                          releasedWhenCalled = released;
                          return RCNV_OK;
                      },
                      [](RCNVResultCode r) { return RCNVFrameLine("<-- Wait(), result=%08lXh", r); });
    worker.join();
    EXPECT_EQ(result, RCNV_OK);
    EXPECT_TRUE(releasedWhenCalled) << "the core ran only after the worker left the lock";
    EXPECT_GE(pumpedWhileHeld, 5);
}

// Uses no fixture, so neither settings nor log have been set up, and the frame must still answer
// with the state error.
TEST(FrameWithoutLog, StateErrorWithoutAnySingleton) {
    long result = 0;
    EXPECT_EQ(Probe_Double("text", 1, &result), RCNV_ERR_STATE);
}

} // namespace callframe_test
