// One thread that runs submitted jobs one at a time in submission order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SerialExecutor {
public:
    enum class Priority { Normal, Background };
    // A background executor's thread runs at the lowest scheduling priority: for work that only
    // decodes or analyses for display.
    explicit SerialExecutor(Priority priority = Priority::Normal);
    // Runs the jobs still queued, then joins the thread.
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void Submit(std::function<void()> job);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    Priority m_priority;
    std::thread m_thread;
};
