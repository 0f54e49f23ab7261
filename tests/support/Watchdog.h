// A deadline over a stretch of test code. When the stretch has not ended by then, the process stops
// with a message and the stacks of all its threads (through gdb, when it is installed), so a
// deadlock fails the test with its evidence instead of hanging until the test runner gives up.
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : m_what(std::move(what)), m_thread([this, limit] { Guard(limit); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Guard(std::chrono::seconds limit) {
        {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, limit, [this] { return m_done; }))
                return;
        }
        std::fprintf(stderr, "\n*** WATCHDOG: %s did not finish within %lld s: a deadlock. Threads:\n",
                     m_what.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stderr);
        PrintAllStacks();
        std::abort();
    }

    // gdb attaches to this process and prints every thread's stack on stderr.
    static void PrintAllStacks() {
        const std::string pid = std::to_string(getpid());
        // Where attaching is restricted to ancestors, this process lets its child in.
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            execlp("gdb", "gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "thread apply all bt",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (child > 0)
            waitpid(child, nullptr, 0);
    }

    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    // Last: it starts once everything it reads exists.
    std::thread m_thread;
};

} // namespace testsupport
