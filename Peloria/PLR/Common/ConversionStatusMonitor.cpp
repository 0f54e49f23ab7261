#include "ConversionStatusMonitor.h"

#include "Platform/Platform.h"
#include "RCNV.h"

namespace {

constexpr uint32_t kPeriodMs = 100;
// Slice of the main run loop while a stop waits for the thread on the main thread.
constexpr double kMonitorMainThreadSlice = 0.01;

std::atomic<ConversionStatusMonitor*> g_instance{nullptr};

} // namespace

ConversionStatusMonitor* ConversionStatusMonitor::CreateInstance(ConversionStatusCallback callback) {
    DeleteInstance();
    auto* monitor = new ConversionStatusMonitor(callback);
    g_instance.store(monitor);
    return monitor;
}

ConversionStatusMonitor* ConversionStatusMonitor::GetInstance() {
    return g_instance.load();
}

void ConversionStatusMonitor::DeleteInstance() {
    delete g_instance.exchange(nullptr);
}

ConversionStatusMonitor::ConversionStatusMonitor(ConversionStatusCallback callback)
    : m_stopEvent(CreateEvent(nullptr, false, false, nullptr)), m_callback(callback) {}

ConversionStatusMonitor::~ConversionStatusMonitor() {
    StopMonitorThread();
    CloseHandle(m_stopEvent);
}

bool ConversionStatusMonitor::StartMonitorThread() {
    // A second thread would outlive the handle that stops it.
    if (m_thread != nullptr)
        return true;
    ResetEvent(m_stopEvent);
    m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    return m_thread != nullptr;
}

bool ConversionStatusMonitor::StopMonitorThread() {
    if (m_thread == nullptr)
        return true;
    SetEvent(m_stopEvent);
    if (Platform::IsMainThread()) {
        // The thread may be waiting inside a callback for work on the main thread.
        while (WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT)
            Platform::RunFor(kMonitorMainThreadSlice);
    } else {
        WaitForSingleObject(m_thread, INFINITE);
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    return true;
}

void ConversionStatusMonitor::SetEnable(bool enable) {
    m_enabled.store(enable ? 1 : 0);
}

void ConversionStatusMonitor::SetBusy(bool busy) {
    if (busy) {
        m_busyCount.fetch_add(1);
        return;
    }
    int32_t count = m_busyCount.load();
    while (!m_busyCount.compare_exchange_weak(count, count > 0 ? count - 1 : 0)) {
    }
}

void* ConversionStatusMonitor::ThreadProc(void* parameter) {
    static_cast<ConversionStatusMonitor*>(parameter)->Run();
    return nullptr;
}

int ConversionStatusMonitor::NextState(int lastState, long& communication, long& conversion) const {
    const bool enabled = m_enabled.load() != 0;
    if (m_busyCount.load() >= 1) {
        // Our own camera work: never shown as busy, and the camera is left alone.
        if (!enabled)
            return CameraAccessNotQueried;
        return lastState == CameraAccessBusy ? CameraAccessIdle : lastState;
    }
    if (!enabled || RCNV_GetConversionStatus(&communication, &conversion) != RCNV_OK)
        return CameraAccessNotQueried;
    return communication == 1 || conversion == 1 ? CameraAccessBusy : CameraAccessIdle;
}

void ConversionStatusMonitor::Run() {
    if (WaitForSingleObject(m_stopEvent, kPeriodMs) == WAIT_OBJECT_0)
        return;
    int lastState = CameraAccessNotQueried;
    long communication = 2, conversion = 2; // the library's "idle"
    for (;;) {
        const uint32_t start = GetTickCount();
        const int state = NextState(lastState, communication, conversion);
        const ConversionStatusCallback callback = m_callback.load();
        if (callback != nullptr && state != lastState) {
            callback(state);
            lastState = state;
        }
        // The period runs from the start of each pass; a slow pass is followed by the next at once.
        const uint32_t elapsed = GetTickCount() - start;
        const uint32_t wait = elapsed < kPeriodMs ? kPeriodMs - elapsed : 0;
        if (WaitForSingleObject(m_stopEvent, wait) == WAIT_OBJECT_0)
            return;
    }
}
