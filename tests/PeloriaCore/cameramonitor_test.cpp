// The camera connection monitor over the simulated camera: which notifications each camera event
// gives, pausing and stopping.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <thread>

#include "MainControllerTestSupport.h"

namespace cameramonitor_test {

using namespace maincontrollertest;

namespace {

// The monitor reports from its own thread. Expected events are therefore awaited with WaitFor, and
// the absence of an event is checked after a short sleep.
class CameraMonitorTest : public ControllerTest {
protected:
    void StartMonitor() {
        // Configuration and callback are set before start, so the thread finds both on its first
        // pass. A failed assertion leaves this helper but not the test that called it.
        Monitor().setPreferenceConfig(controller.GetPreferenceController()->m_preferenceConfig);
        Monitor().setCallback(&Notifications::Callback, &notifications);
        ASSERT_TRUE(Monitor().start());
    }
    long SetBattery(long body, long bodyRatio) {
        auto* control = reinterpret_cast<CAMSIM_SetBatteryProc*>(Symbol("CAMSIM_SetBattery"));
        // Returns -1 when the control function is not found, so a caller that expects 0 fails
        // there instead of calling a null pointer.
        return control != nullptr ? control(0, body, 0, 0, bodyRatio, 0, 0, 0, 0) : -1;
    }
    long Plug(long attached) {
        auto* control = reinterpret_cast<CAMSIM_PlugCameraProc*>(Symbol("CAMSIM_PlugCamera"));
        return control != nullptr ? control(0, attached) : -1;
    }
    void* Symbol(const char* name) {
        // RTLD_NOLOAD gives a handle only if the library is already loaded. The call then reaches
        // the very simulator the controller uses, and not a fresh copy with its own state.
        void* handle = dlopen((folder.resources.path / "CAMLFAPI.bundle" / "libCAMLFAPI.so").c_str(),
                              RTLD_NOW | RTLD_NOLOAD);
        void* symbol = handle != nullptr ? dlsym(handle, name) : nullptr;
        if (handle != nullptr)
            dlclose(handle);
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    }
};

TEST_F(CameraMonitorTest, WithoutCallbackTheCameraIsNeverCalled) {
    Attach(rcnvtest::Px10Camera());
    // Counted after attaching, so that calls made during the set-up do not matter; the monitor
    // must add none to them.
    const long opensBefore = camera->CallCount("CAMKIT_OpenEx");
    const long detectsBefore = camera->CallCount("CAMKIT_Detect");
    Monitor().setPreferenceConfig(controller.GetPreferenceController()->m_preferenceConfig);
    ASSERT_TRUE(Monitor().start());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Monitor().stop();
    EXPECT_EQ(camera->CallCount("CAMKIT_OpenEx"), opensBefore);
    EXPECT_EQ(camera->CallCount("CAMKIT_Detect"), detectsBefore);
    EXPECT_FALSE(Monitor().isConnected());
    EXPECT_TRUE(notifications.Entries().empty());
}

TEST_F(CameraMonitorTest, PluggedBatteryChangesUnpluggedAndPluggedAgain) {
    Connect(rcnvtest::Px10Camera({{"BodyBatteryInfo", "1"}, {"BodyBatteryRatio", "80"}}));
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_BATTERY_CHANGED));
    // A snapshot in order of arrival: the connection comes first and already carries the battery
    // values, and the separate battery report follows.
    std::vector<Notification> entries = notifications.Entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].code, NOTIFY_CAMERA_CONNECTED);
    EXPECT_EQ(entries[0].text, "ORVANTIS PX 10    V2.00");
    ASSERT_TRUE(entries[0].hasBattery);
    EXPECT_EQ(entries[0].battery.bodyBatteryRatio, 80);
    EXPECT_EQ(entries[1].code, NOTIFY_BATTERY_CHANGED);
    EXPECT_EQ(entries[1].battery.bodyBatteryInfo, 1);
    EXPECT_EQ(entries[1].battery.bodyBatteryRatio, 80);

    // One report per change, none while the values stay.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(notifications.Count(NOTIFY_BATTERY_CHANGED), 1u);
    // Changes the ratio alone, from 80 to 50. The next call keeps 50 and changes the info from 1
    // to 13, so a change in either value has to give a report.
    ASSERT_EQ(SetBattery(1, 50), 0);
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_BATTERY_CHANGED, 2));
    ASSERT_EQ(SetBattery(13, 50), 0);
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_BATTERY_CHANGED, 3));
    // Leaves time for a surplus report to arrive before the exact count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    entries = notifications.Entries();
    EXPECT_EQ(notifications.Count(NOTIFY_BATTERY_CHANGED), 3u);
    EXPECT_EQ(entries.back().battery.bodyBatteryInfo, 13);

    ASSERT_EQ(Plug(0), 0);
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_DISCONNECTED));
    EXPECT_FALSE(Monitor().isConnected());
    for (const Notification& entry : notifications.Entries())
        if (entry.code == NOTIFY_CAMERA_DISCONNECTED) {
            EXPECT_EQ(entry.arg1, RCNV_ERR_NO_CAMERA);
            EXPECT_EQ(entry.arg2, 0);
        }
    // Cleared between the disconnection and the new plug, so the codes below belong to the second
    // connection.
    notifications.Clear();
    ASSERT_EQ(Plug(1), 0);
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_BATTERY_CHANGED));
    std::vector<NotifyCode> codes = notifications.Codes();
    // Open attempts may fail while the camera is away; the connection follows them.
    codes.erase(std::remove(codes.begin(), codes.end(), NOTIFY_CAMERA_OPEN_FAILED), codes.end());
    // The battery is reported again after reconnecting, although the test has not changed its
    // values since the last report.
    EXPECT_EQ(codes, (std::vector<NotifyCode>{NOTIFY_CAMERA_CONNECTED, NOTIFY_BATTERY_CHANGED}));
    EXPECT_TRUE(Monitor().isConnected());
}

TEST_F(CameraMonitorTest, ZeroBatteryGivesNoBatteryReport) {
    Connect(rcnvtest::Px10Camera({{"BodyBatteryInfo", "0"}, {"BodyBatteryRatio", "0"}}));
    // WaitFor cannot show that something does not happen, so the test gives a report time to
    // arrive and then expects the connection alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(notifications.Codes(), std::vector<NotifyCode>{NOTIFY_CAMERA_CONNECTED});
}

TEST_F(CameraMonitorTest, NoCameraReportsEachOpenFailure) {
    Attach(rcnvtest::Px10Camera({{"Attached", "0"}}));
    StartMonitor();
    // Waits for three, to show that repeated attempts are reported one by one and not just the
    // first.
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_OPEN_FAILED, 3));
    for (const Notification& entry : notifications.Entries()) {
        EXPECT_EQ(entry.code, NOTIFY_CAMERA_OPEN_FAILED);
        EXPECT_EQ(entry.arg1, RCNV_ERR_NO_CAMERA);
    }
    EXPECT_FALSE(Monitor().isConnected());
}

TEST_F(CameraMonitorTest, AnOpenCameraCountsAsOpened) {
    Attach(rcnvtest::Px10Camera());
    // Opened through the controller before the monitor starts. The monitor must take this as a
    // connection and not report a failed open.
    ASSERT_EQ(controller.OpenUSB(), 0);
    StartMonitor();
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_CONNECTED));
    EXPECT_EQ(notifications.Count(NOTIFY_CAMERA_OPEN_FAILED), 0u);
}

TEST_F(CameraMonitorTest, FailedInquiryLogsAndReportsAnEmptyName) {
    // The camera is open already, so only the inquiry reads the device information.
    Attach(rcnvtest::Px10Camera());
    ASSERT_EQ(controller.OpenUSB(), 0);
    ASSERT_EQ(camera->SetFailure("CAMKIT_GetDeviceInfo", 0x2002), 0);
    StartMonitor();
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_INQUIRE_FAILED));
    // Stopped before the results are read, so the monitor thread adds nothing while they are
    // checked.
    Monitor().stop();
    // Copied out, because the list returned by Entries is a temporary that ends with this
    // statement.
    const Notification entry = notifications.Entries().front();
    EXPECT_EQ(entry.code, NOTIFY_CAMERA_INQUIRE_FAILED);
    EXPECT_EQ(entry.text, "");
    EXPECT_NE(entry.arg2, 0);
    EXPECT_EQ(entry.arg3, 0);
    EXPECT_FALSE(Monitor().isConnected());
    EXPECT_TRUE(AnyContains(OperationLog(), "DSC_CONNECT", "NG"));
}

TEST_F(CameraMonitorTest, PauseParksAfterTheWaitAndTokensKeepItParked) {
    Attach(rcnvtest::Px10Camera({{"Attached", "0"}}));
    StartMonitor();
    ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_OPEN_FAILED));
    Monitor().pause();
    // A pause takes effect after the current wait, so one more attempt may still be reported. The
    // count is taken when this time has passed, and must then stand still.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t parked = notifications.Count(NOTIFY_CAMERA_OPEN_FAILED);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(notifications.Count(NOTIFY_CAMERA_OPEN_FAILED), parked);

    // A token keeps it parked across a resume; releasing it lets the thread go on.
    PauseToken token = Monitor().pauseToken();
    Monitor().resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(notifications.Count(NOTIFY_CAMERA_OPEN_FAILED), parked);
    token.Release();
    // One more failure than at the time of parking proves that attempts have started again.
    EXPECT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_OPEN_FAILED, parked + 1));

    // Stop while parked ends the thread.
    Monitor().pause();
    // Lets the thread park again first, since stopping a thread that is still running would not
    // test the case.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = std::chrono::steady_clock::now();
    Monitor().stop();
    // The bound shows that stop wakes a parked thread and does not wait for a resume.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST_F(CameraMonitorTest, StopWhileConnectedClosesWithoutDisconnection) {
    Connect();
    // Read after connecting, so the difference of one is the close made by stop. A requested stop
    // is no lost camera, hence no disconnection is reported.
    const long closes = camera->CallCount("CAMKIT_Close");
    Monitor().stop();
    EXPECT_EQ(camera->CallCount("CAMKIT_Close"), closes + 1);
    EXPECT_FALSE(Monitor().isConnected());
    EXPECT_EQ(notifications.Count(NOTIFY_CAMERA_DISCONNECTED), 0u);
    // The monitor starts again after a stop.
    notifications.Clear();
    ASSERT_TRUE(Monitor().start());
    EXPECT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_CONNECTED));
}

} // namespace

} // namespace cameramonitor_test
