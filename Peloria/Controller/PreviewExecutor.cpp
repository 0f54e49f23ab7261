#include "PreviewExecutor.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "Platform/Platform.h"

void PreviewExecutor::Submit(std::function<void()> job) {
    m_pending.fetch_add(1);
    m_executor.Submit([this, job = std::move(job)] {
        struct Done {
            std::atomic<int>& pending;
            ~Done() { pending.fetch_sub(1); }
        } done{m_pending};
        job();
    });
}

void PreviewExecutor::drain() {
    const bool mainThread = Platform::IsMainThread() && QCoreApplication::instance() != nullptr;
    while (m_pending.load() > 0) {
        if (mainThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
