/*
 * Feeds a queue of jobs to one thread. Submit appends under the mutex and wakes the thread, which
 * takes the front job and runs it unlocked, so a job may itself call Submit.
 */
#include "SerialExecutor.h"

#include "Platform/Platform.h"

// The thread uses the mutex, queue and flag as soon as it starts, so m_thread must stay the last
// member declared.
SerialExecutor::SerialExecutor(Priority priority) : m_priority(priority), m_thread(&SerialExecutor::Run, this) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialExecutor::Submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialExecutor::Run() {
    if (m_priority == Priority::Background)
        Platform::RunAtBackgroundPriority();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Empty here means stopping. Testing the queue instead of the flag lets jobs queued
            // before the stop still run.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}
