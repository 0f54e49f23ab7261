// A dispatcher for tests whose jobs run on threads of their own: the test's thread is the main
// thread and runs the main-thread jobs when it pumps; a synchronous call from another thread waits
// for that pump. Background jobs run on a thread each.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Dispatcher.h"

namespace testsupport {

class PumpedDispatcher : public Dispatcher {
public:
    PumpedDispatcher() : m_main(std::this_thread::get_id()) {}
    ~PumpedDispatcher() override {
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }
    void PostToMain(DispatchJob job) override {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_changed.notify_all();
    }
    void SyncOnMain(DispatchJob job) override {
        if (std::this_thread::get_id() == m_main) {
            job();
            return;
        }
        bool done = false;
        PostToMain([&] {
            job();
            std::lock_guard lock(m_mutex);
            done = true;
            m_changed.notify_all();
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return done; });
    }
    void PostToBackground(DispatchJob job) override {
        std::lock_guard lock(m_mutex);
        ++m_running;
        m_threads.emplace_back([this, job = std::move(job)] {
            job();
            std::lock_guard done(m_mutex);
            --m_running;
            m_changed.notify_all();
        });
    }
    // Runs the queued main-thread jobs until the condition holds; false when the limit passed first.
    bool PumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            RunPending();
            if (condition())
                return true;
            std::unique_lock lock(m_mutex);
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return !m_jobs.empty(); });
        }
    }
    void RunPending() {
        while (true) {
            DispatchJob job;
            {
                std::lock_guard lock(m_mutex);
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }
    // The number of main-thread jobs queued and not yet run.
    size_t Pending() {
        std::lock_guard lock(m_mutex);
        return m_jobs.size();
    }
    // Waits for the background jobs, pumping meanwhile; false when the limit passed first.
    bool JoinBackground(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return PumpUntil(
            [this] {
                std::lock_guard lock(m_mutex);
                return m_running == 0;
            },
            limit);
    }

private:
    std::thread::id m_main;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<DispatchJob> m_jobs;
    std::vector<std::thread> m_threads;
    int m_running = 0;
};

} // namespace testsupport
