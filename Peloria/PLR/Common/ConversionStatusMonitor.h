// Tells the user interface whether the connected camera is busy communicating or converting: one
// background thread asks the library for the camera's status every 100 ms and reports the state to
// one callback when it changes. The title pane animates its camera-access icon with it.
#pragma once

#include <atomic>
#include <cstdint>

#include "WinHandle.h"

enum CameraAccessState : int {
    CameraAccessNotQueried = 0, // disabled, or the status query failed
    CameraAccessBusy = 1,       // the camera reports communication or conversion activity
    CameraAccessIdle = 2,       // the camera reports neither
};

// Called on the monitor thread with the new CameraAccessState.
using ConversionStatusCallback = void (*)(int state);

class ConversionStatusMonitor {
public:
    // Replaces any existing monitor (its thread is stopped first); the new one is disabled, not busy and
    // not started.
    static ConversionStatusMonitor* CreateInstance(ConversionStatusCallback callback);
    static ConversionStatusMonitor* GetInstance();
    static void DeleteInstance();

    ~ConversionStatusMonitor();
    ConversionStatusMonitor(const ConversionStatusMonitor&) = delete;
    ConversionStatusMonitor& operator=(const ConversionStatusMonitor&) = delete;

    // False when the thread cannot be created; the monitor then never reports.
    bool StartMonitorThread();
    // Returns once the thread has ended. On the main thread the run loop keeps turning meanwhile, so a
    // callback that waits for the main thread completes.
    bool StopMonitorThread();

    // Seen by the thread at its next pass.
    void SetEnable(bool enable);
    // Counts the application's own camera work; while it is above 0 the camera is not queried and the
    // state is never "busy". Releases never take the count below 0.
    void SetBusy(bool busy);

private:
    explicit ConversionStatusMonitor(ConversionStatusCallback callback);

    static void* ThreadProc(void* parameter);
    void Run();
    int NextState(int lastState, long& communication, long& conversion) const;

    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent;
    std::atomic<ConversionStatusCallback> m_callback;
    // Changed from the main thread and background queues at once: every change is one atomic step.
    std::atomic<int32_t> m_busyCount{0};
    std::atomic<uint8_t> m_enabled{0};
};
