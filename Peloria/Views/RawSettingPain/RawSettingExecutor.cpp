/*
 * Waits for queued work without freezing the application. drain submits a marker job behind the
 * earlier ones and polls the flag it sets, sleeping a millisecond between checks; on the main
 * thread each round also serves events.
 */
#include "RawSettingExecutor.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Dispatcher.h"
#include "Platform/Platform.h"

void WaitServingMainThread(const std::function<bool()>& done) {
    const bool mainThread = Platform::IsMainThread() && QCoreApplication::instance() != nullptr;
    while (!done()) {
        if (mainThread)
            ServeMainThreadEvents(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SerialRawSettingExecutor::drain() {
    auto reached = std::make_shared<std::atomic<bool>>(false);
    m_executor.Submit([reached] { reached->store(true); });
    WaitServingMainThread([&reached] { return reached->load(); });
}
