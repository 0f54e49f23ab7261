// Counted pauses of a worker: every holder of a token keeps it paused; it resumes when the last
// token is gone. A stop wakes a waiting worker as well.
#pragma once

#include <condition_variable>
#include <mutex>

class PauseCounter;

// Move-only; releasing (or destroying) the token takes its pause back.
class PauseToken {
public:
    PauseToken() = default;
    ~PauseToken() { Release(); }
    PauseToken(PauseToken&& other) noexcept : m_owner(other.m_owner) { other.m_owner = nullptr; }
    PauseToken& operator=(PauseToken&& other) noexcept;
    PauseToken(const PauseToken&) = delete;
    PauseToken& operator=(const PauseToken&) = delete;

    void Release();
    bool Holds() const { return m_owner != nullptr; }

private:
    friend class PauseCounter;
    explicit PauseToken(PauseCounter* owner) : m_owner(owner) {}
    PauseCounter* m_owner = nullptr;
};

// Must outlive its tokens.
class PauseCounter {
public:
    PauseCounter() = default;
    PauseCounter(const PauseCounter&) = delete;
    PauseCounter& operator=(const PauseCounter&) = delete;

    PauseToken Pause();
    bool IsPaused() const;
    int Count() const;
    // Blocks while paused; true once the count is 0, false when stopped.
    bool WaitWhilePaused();
    void Stop();
    bool IsStopped() const;

private:
    friend class PauseToken;
    void Resume();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    bool m_stopped = false;
};
