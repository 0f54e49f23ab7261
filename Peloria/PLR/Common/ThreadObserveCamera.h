// The camera connection monitor: one thread that opens and identifies the USB camera while none is
// connected, checks its battery while one is, and reports each change through the notification
// callback. Its connected flag tells the rest of the application whether camera work is possible.
#pragma once

#include <atomic>
#include <cstdint>

#include "NotifyCallback.h"
#include "PauseCounter.h"
#include "WinHandle.h"

struct PreferenceConfig;

class ThreadObserveCamera {
public:
    // Intervals used while no configuration is set (milliseconds).
    static constexpr int64_t kDefaultConnectionInterval = 1000;
    static constexpr int64_t kDefaultConnectedInterval = 3000;

    ThreadObserveCamera();
    // The thread must have been stopped before.
    ~ThreadObserveCamera();
    ThreadObserveCamera(const ThreadObserveCamera&) = delete;
    ThreadObserveCamera& operator=(const ThreadObserveCamera&) = delete;

    // The monitor that the running thread serves; null when none exists.
    static ThreadObserveCamera* GetInstance();

    // Read at every wait, so a changed configuration takes effect at the next wait.
    void setPreferenceConfig(PreferenceConfig* config);
    // A null callback silences the monitor: it then never touches the camera.
    void setCallback(NotifyCallback callback, void* userParam);
    // False when the thread cannot be created (or already runs).
    bool start();
    // Parks the thread at the start of its next pass; resume lets it go on. Not counted: one resume
    // undoes any number of pauses.
    void pause();
    void resume();
    // Counted pauses beside pause/resume: the thread stays parked while any token lives.
    PauseToken pauseToken();
    // Ends the thread and waits for it; an open camera is closed without notification.
    void stop();
    bool isConnected() const { return m_connected.load(); }

    // Thread-internal: true when the thread is to end, else blocks while paused.
    bool waitWhilePaused();

private:
    static void* ThreadProc(void* parameter);
    void Run();
    // Waits on the stop event; false when the loop is to end.
    bool WaitInterval(bool connected);
    void Notify(NotifyCode code, intptr_t arg1, intptr_t arg2, intptr_t arg3);

    std::atomic<PreferenceConfig*> m_config{nullptr};
    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent;
    HANDLE m_runEvent;
    std::atomic<uint8_t> m_stopFlag{1};
    std::atomic<uint8_t> m_connected{0};
    std::atomic<NotifyCallback> m_callback{nullptr};
    std::atomic<void*> m_userParam{nullptr};
    PauseCounter m_pauseTokens;

    static std::atomic<ThreadObserveCamera*> s_instance;
};
