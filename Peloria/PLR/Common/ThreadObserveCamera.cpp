/*
 * Runs one thread whose loop has two halves, chosen by the connected flag: without a camera it
 * opens and inquires, with one it reads the battery, and a failed reading closes the camera and
 * leads back to the first half. Each pass begins in waitWhilePaused, where stop and pause requests
 * from other threads take hold. The interval waits sleep on the stop event, so a stop cuts them
 * short. Results leave through Notify on the monitor's own thread.
 */
#include "ThreadObserveCamera.h"

#include <string>

#include "BatteryInfo.h"
#include "ConversionStatusMonitor.h"
#include "DebugLog.h"
#include "MainController.h"
#include "Platform/Platform.h"
#include "PreferenceConfig.h"
#include "RCNV.h"
#include "TestLogger.h"

namespace {

// Bounds how late a parked thread notices a stop or the release of the last token.
constexpr uint64_t kPausePollMs = 50;
// Slice of the main run loop while a stop waits for the thread on the main thread.
constexpr double kMainThreadSlice = 0.01;

void EnableConversionStatus(bool enable) {
    if (ConversionStatusMonitor* monitor = ConversionStatusMonitor::GetInstance())
        monitor->SetEnable(enable);
}

} // namespace

std::atomic<ThreadObserveCamera*> ThreadObserveCamera::s_instance{nullptr};

// Both events are manual-reset. The run event starts set, so a new monitor is not paused.
ThreadObserveCamera::ThreadObserveCamera()
    : m_stopEvent(CreateEvent(nullptr, true, false, nullptr)),
      m_runEvent(CreateEvent(nullptr, true, true, nullptr)) {
    s_instance.store(this);
}

ThreadObserveCamera::~ThreadObserveCamera() {
    stop();
    ThreadObserveCamera* self = this;
    // Clears the pointer only if it still names this monitor; one constructed later stays
    // registered.
    s_instance.compare_exchange_strong(self, nullptr);
    CloseHandle(m_stopEvent);
    CloseHandle(m_runEvent);
}

ThreadObserveCamera* ThreadObserveCamera::GetInstance() {
    return s_instance.load();
}

void ThreadObserveCamera::setPreferenceConfig(PreferenceConfig* config) {
    m_config.store(config);
}

void ThreadObserveCamera::setCallback(NotifyCallback callback, void* userParam) {
    // The parameter goes first, so a thread that finds the new callback also finds the parameter
    // stored with it.
    m_userParam.store(userParam);
    m_callback.store(callback);
}

bool ThreadObserveCamera::start() {
    // A second thread would outlive the handle that stops it.
    if (m_thread != nullptr)
        return false;
    m_stopFlag.store(0);
    m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (m_thread == nullptr)
        m_stopFlag.store(1);
    return m_thread != nullptr;
}

void ThreadObserveCamera::pause() {
    ResetEvent(m_runEvent);
}

void ThreadObserveCamera::resume() {
    SetEvent(m_runEvent);
}

PauseToken ThreadObserveCamera::pauseToken() {
    return m_pauseTokens.Pause();
}

void ThreadObserveCamera::stop() {
    // The flag ends the next waitWhilePaused at once, and the event wakes a thread sleeping in
    // WaitInterval.
    m_stopFlag.store(1);
    SetEvent(m_stopEvent);
    if (m_thread == nullptr)
        return;
    if (Platform::IsMainThread()) {
        // The thread may be waiting inside a callback for work on the main thread.
        while (WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT)
            Platform::RunFor(kMainThreadSlice);
    } else {
        WaitForSingleObject(m_thread, INFINITE);
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    // The thread resets the event when it ends; without a thread nobody else does.
    ResetEvent(m_stopEvent);
}

bool ThreadObserveCamera::waitWhilePaused() {
    if (m_stopFlag.load() != 0)
        return true;
    for (;;) {
        // The stop is tested on every turn, ahead of both kinds of pause, so a parked thread can
        // still be ended.
        if (WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0)
            return true;
        if (m_pauseTokens.IsPaused()) {
            Sleep(kPausePollMs);
            continue;
        }
        // The tokens are looked at again because one may have been taken during the wait for the
        // run event. The timeout brings the loop back to the stop test while pause() is in force.
        if (WaitForSingleObject(m_runEvent, kPausePollMs) != WAIT_TIMEOUT && !m_pauseTokens.IsPaused())
            return false;
    }
}

void* ThreadObserveCamera::ThreadProc(void* parameter) {
    static_cast<ThreadObserveCamera*>(parameter)->Run();
    return nullptr;
}

bool ThreadObserveCamera::WaitInterval(bool connected) {
    int64_t interval = connected ? kDefaultConnectedInterval : kDefaultConnectionInterval;
    if (PreferenceConfig* config = m_config.load())
        interval = connected ? config->CameraConnectedMonitoringInterval
                             : config->CameraConnectionMonitoringInterval;
    // A timeout means the whole interval passed without a stop, hence true. A negative setting
    // counts as 0: cast to unsigned, -1 would become the largest 64-bit value.
    return WaitForSingleObject(m_stopEvent, static_cast<uint64_t>(interval < 0 ? 0 : interval)) ==
           WAIT_TIMEOUT;
}

void ThreadObserveCamera::Notify(NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    // The callback runs to its end before the loop goes on, so a slow one delays the monitoring
    // and a stop.
    if (NotifyCallback callback = m_callback.load())
        callback(code, m_userParam.load(), arg1, arg2, arg3);
}

void ThreadObserveCamera::Run() {
    MainController& controller = MainController::GetInstance();
    std::string cameraName;
    tagBATTERY_INFO lastReported;
    for (;;) {
        if (waitWhilePaused())
            break;
        if (m_callback.load() == nullptr) {
            if (!WaitInterval(false))
                break;
            continue;
        }
        if (m_connected.load() == 0) {
            const int64_t opened = controller.OpenUSB();
            // RCNV_ERR_STATE is let through like success; the Inquire below then decides whether a
            // camera is there.
            if (opened != RCNV_OK && opened != RCNV_ERR_STATE) {
                Notify(NOTIFY_CAMERA_OPEN_FAILED, static_cast<intptr_t>(opened), 0, 0);
                if (!WaitInterval(false))
                    break;
                continue;
            }
            const int64_t inquired = controller.Inquire(cameraName);
            if (inquired == RCNV_OK) {
                // Set before the notification, so a callback that asks isConnected already gets
                // true.
                m_connected.store(1);
                tagBATTERY_INFO battery;
                const bool read = controller.CheckBatteryInfo(battery) == RCNV_OK;
                // Both pointers refer to locals of this loop: a receiver that needs the name or
                // battery after the callback returns must copy them. A failed battery reading is
                // passed as 0 and does not undo the connection.
                Notify(NOTIFY_CAMERA_CONNECTED, reinterpret_cast<intptr_t>(cameraName.c_str()),
                       read ? reinterpret_cast<intptr_t>(&battery) : 0, 0);
                EnableConversionStatus(true);
                // No interval here: the next pass goes straight to the battery check.
                continue;
            }
            if (TestLogger* logger = TestLogger::GetInstance())
                logger->LogCameraConnect(false, "", "", TestLogger::tagBatteryInfo());
            // Closed again after a failed inquiry, since the next pass starts over with OpenUSB.
            const int64_t closed = controller.Close();
            m_connected.store(0);
            Notify(NOTIFY_CAMERA_INQUIRE_FAILED, reinterpret_cast<intptr_t>(cameraName.c_str()),
                   static_cast<intptr_t>(inquired), static_cast<intptr_t>(closed));
            if (!WaitInterval(false))
                break;
            continue;
        }
        tagBATTERY_INFO battery;
        const int64_t checked = controller.CheckBatteryInfo(battery);
        if (checked == RCNV_OK) {
            // The reading sent with the connection is not stored in lastReported, so the first
            // check after it reports the battery again unless it equals the initial or reset
            // state.
            if (battery != lastReported) {
                lastReported.Copy(battery);
                Notify(NOTIFY_BATTERY_CHANGED, reinterpret_cast<intptr_t>(&lastReported), 0, 0);
            }
            if (!WaitInterval(true))
                break;
            continue;
        }
        // Any result other than RCNV_OK counts as a lost camera. The flag is cleared before the
        // notification, and the loop then tries to open again without waiting an interval.
        EnableConversionStatus(false);
        const int64_t closed = controller.Close();
        m_connected.store(0);
        lastReported.Reset();
        Notify(NOTIFY_CAMERA_DISCONNECTED, static_cast<intptr_t>(checked), static_cast<intptr_t>(closed), 0);
    }
    if (m_connected.load() != 0) {
        controller.Close();
        m_connected.store(0);
    }
    // Left set, the manual-reset event would end a thread started later in its first pass.
    ResetEvent(m_stopEvent);
}
